/* Demo: loads the library, prints its version and what the simulated bus
 * holds, then lists the cameras a scan finds, by id and model. */
#include <stdio.h>
#include <string.h>

#include "zorvex.h"
#include "zorvex_sim.h"

/* The model is the id up to its last '-' (the serial follows it). */
static void modelOf(const char* id, char* model, size_t size) {
    const char* dash = strrchr(id, '-');
    size_t n = dash != NULL ? (size_t)(dash - id) : strlen(id);
    if (n >= size) n = size - 1;
    memcpy(model, id, n);
    model[n] = '\0';
}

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

    if (InitZORVEXResource() != 0) {
        fprintf(stderr, "InitZORVEXResource failed\n");
        return 1;
    }
    uint32_t found = ScanZORVEX();
    printf("%u camera(s) found by the scan\n", found);
    for (int32_t i = 0; i < 8; ++i) {
        char id[32];
        char model[32];
        if (GetZORVEXId(i, id) != 0) break;
        modelOf(id, model, sizeof model);
        printf("  %d: id %-32s model %s\n", i, id, model);
    }
    if (found < count) printf("  (devices whose model class is not part of this build are left out)\n");
    ReleaseZORVEXResource();
    return 0;
}
