/* Demo: loads the library, prints its version and what the simulated bus
 * holds, lists the cameras a scan finds, by id and model, then takes one
 * single frame and a few live frames from the first camera. */
#include <stdio.h>
#include <stdlib.h>

#include "zorvex.h"
#include "zorvex_sim.h"

/* One exposure and three live frames of a small region, 8 bits. */
static int capture(const char* id) {
    zorvex_handle* camera = OpenZORVEX(id);
    if (camera == NULL) {
        fprintf(stderr, "OpenZORVEX(%s) failed\n", id);
        return 1;
    }
    InitZORVEX(camera);
    uint8_t* frame = malloc(GetZORVEXMemLength(camera));
    if (frame == NULL) {
        CloseZORVEX(camera);
        return 1;
    }
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    SetZORVEXStreamMode(camera, ZORVEX_STREAM_SINGLE);
    SetZORVEXBitsMode(camera, 8);
    SetZORVEXResolution(camera, 0, 0, 320, 240);
    SetZORVEXParam(camera, CONTROL_EXPOSETIME, 2000);
    ExpZORVEXSingleFrame(camera);
    if (GetZORVEXSingleFrame(camera, &width, &height, &bpp, &channels, frame) == 0) {
        printf("single frame: %u x %u, %u bits, %u channel(s), first sample %u\n", width, height, bpp, channels,
               frame[0]);
    }
    SetZORVEXStreamMode(camera, ZORVEX_STREAM_LIVE);
    BeginZORVEXLive(camera);
    for (int frames = 0, tries = 0; frames < 3 && tries < 100000; ++tries) {
        if (GetZORVEXLiveFrame(camera, &width, &height, &bpp, &channels, frame) == 0) {
            printf("live frame %d: %u x %u, first sample %u\n", ++frames, width, height, frame[0]);
        }
    }
    StopZORVEXLive(camera);
    CloseZORVEX(camera);
    free(frame);
    return 0;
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
    char first[ZORVEX_ID_LENGTH] = "";
    for (int32_t i = 0; i < 8; ++i) {
        char id[ZORVEX_ID_LENGTH];
        char model[ZORVEX_ID_LENGTH] = "?";
        if (GetZORVEXId(i, id) != 0) break;
        GetZORVEXModel(id, model);
        printf("  %d: id %-32s model %s\n", i, id, model);
        if (i == 0) snprintf(first, sizeof first, "%s", id);
    }
    if (found < count) printf("  (devices whose model class is not part of this build are left out)\n");
    int result = first[0] != '\0' ? capture(first) : 0;
    ReleaseZORVEXResource();
    return result;
}
