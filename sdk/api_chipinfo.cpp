// The chip description exports. Their closing lines are written on every
// path and show what the caller's variables hold (0 for a missing one).
// They read under the settings lock: a region or bin set on another thread
// is seen whole or not at all; while a start programs the camera, as it was
// before the start.
#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "sdk/StartReadings.h"
#include "zorvex.h"

namespace {
template <class T>
void giveReading(T* out, T value) {
    if (out != nullptr) *out = value;
}

// An area's four values into the caller's variables.
uint32_t giveArea(const uint32_t (&area)[4], uint32_t* startx, uint32_t* starty, uint32_t* sizex, uint32_t* sizey) {
    giveReading(startx, area[0]);
    giveReading(starty, area[1]);
    giveReading(sizex, area[2]);
    giveReading(sizey, area[3]);
    return 0;
}
}  // namespace

extern "C" ZORVEX_API uint32_t GetZORVEXChipInfo(zorvex_handle* handle, double* chipw, double* chiph,
                                                 uint32_t* imagew, uint32_t* imageh, double* pixelw, double* pixelh,
                                                 uint32_t* bpp) {
    const uint32_t result = standardGuard(handle, [&](uint32_t index) {
        return ReadingOf(
            index, [&] { return cameraOf(index).GetChipInfo(chipw, chiph, imagew, imageh, pixelw, pixelh, bpp); },
            [&](const FrameReadings& r) {
                giveReading(chipw, r.chipw);
                giveReading(chiph, r.chiph);
                giveReading(imagew, r.imagew);
                giveReading(imageh, r.imageh);
                giveReading(pixelw, r.pixelw);
                giveReading(pixelh, r.pixelh);
                giveReading(bpp, r.bpp);
                return 0u;
            });
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXChipInfo|   GetZORVEXChipInfo   chipw,chiph,imagew,imageh,pixelw,pixelh,bpp "
         "%f,%f,%d,%d,%f,%f,%d",
         valueAt(chipw), valueAt(chiph), valueAt(imagew), valueAt(imageh), valueAt(pixelw), valueAt(pixelh),
         valueAt(bpp));
    return result;
}

extern "C" ZORVEX_API uint32_t GetZORVEXEffectiveArea(zorvex_handle* handle, uint32_t* startx, uint32_t* starty,
                                                      uint32_t* sizex, uint32_t* sizey) {
    const uint32_t result = standardGuard(
        handle, [&](uint32_t index) {
            return ReadingOf(
                index, [&] { return cameraOf(index).GetEffectiveArea(startx, starty, sizex, sizey); },
                [&](const FrameReadings& r) { return giveArea(r.area, startx, starty, sizex, sizey); });
        });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXEffectiveArea|   GetEffectiveArea startx starty sizex sizey %d %d %d %d",
         valueAt(startx), valueAt(starty), valueAt(sizex), valueAt(sizey));
    return result;
}

extern "C" ZORVEX_API uint32_t GetZORVEXOverScanArea(zorvex_handle* handle, uint32_t* startx, uint32_t* starty,
                                                     uint32_t* sizex, uint32_t* sizey) {
    const uint32_t result = standardGuard(
        handle, [&](uint32_t index) {
            return ReadingOf(
                index, [&] { return cameraOf(index).GetOverScanArea(startx, starty, sizex, sizey); },
                [&](const FrameReadings& r) { return giveArea(r.overscan, startx, starty, sizex, sizey); });
        });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXOverScanArea|    GetOverscanArea startx starty sizex sizey %d %d %d %d",
         valueAt(startx), valueAt(starty), valueAt(sizex), valueAt(sizey));
    return result;
}
