/* Demo: loads the library, prints its version and what the simulated bus holds. */
#include <stdio.h>

#include "zorvex.h"
#include "zorvex_sim.h"

int main(void) {
    uint32_t year = 0, month = 0, day = 0, subday = 0;
    GetZORVEXSDKVersion(&year, &month, &day, &subday);
    printf("ZORVEX SDK %u.%u.%u.%u  (%s UTC)\n", year, month, day, subday, GetTimeStamp());

    uint32_t count = ZSIM_DeviceCount();
    printf("%u simulated device(s) on the bus\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        char text[512];
        if (ZSIM_DeviceDescription(i, text, sizeof text) == 0) printf("  %u: %s\n", i, text);
    }
    if (count == 0) printf("  (set ZORVEX_SIM=TYPE[:SERIAL],... to plug simulated cameras)\n");
    return 0;
}
