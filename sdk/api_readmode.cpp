// Read modes. Each export logs its start and, on every path, what the
// caller's variables hold afterwards.
#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "zorvex.h"

extern "C" ZORVEX_API uint16_t GetZORVEXNumberOfReadModes(zorvex_handle* handle, uint32_t* count) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|START");
    const uint16_t result = forwardLowWord(handle, &ZRVBASE::GetZORVEXNumberOfReadModes, count);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|numModes:%d", valueAt(count));
    return result;
}

extern "C" ZORVEX_API uint16_t GetZORVEXReadModeResolution(zorvex_handle* handle, uint32_t mode, uint32_t* width,
                                                           uint32_t* height) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeResolution|START");
    const uint16_t result = forwardLowWord(handle, &ZRVBASE::GetZORVEXReadModeResolution, mode, width, height);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeResolution|modeNumber:%d width:%d height:%d", mode, valueAt(width),
         valueAt(height));
    return result;
}

// The name is shown only when the camera wrote it: the caller's buffer has
// no known size and need not hold a terminated text before.
extern "C" ZORVEX_API uint16_t GetZORVEXReadModeName(zorvex_handle* handle, uint32_t mode, char* name) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeName|START");
    bool written = false;
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        written = name != nullptr;
        return cameraOf(index).GetZORVEXReadModeName(handle, mode, name);
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeName|modeNumber:%d name:%s", mode, written ? name : "");
    return result;
}

extern "C" ZORVEX_API uint16_t SetZORVEXReadMode(zorvex_handle* handle, uint32_t mode) {
    ZLOG("ZORVEX|ZORVEX|SetZORVEXReadMode|START");
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        return underStreamLock(index, [&] { return cameraOf(index).SetZORVEXReadMode(handle, mode); });
    });
    ZLOG("ZORVEX|ZORVEX|SetZORVEXReadMode|numModes:%d", mode);
    return result;
}

extern "C" ZORVEX_API uint16_t GetZORVEXReadMode(zorvex_handle* handle, uint32_t* mode) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadMode|START");
    const uint16_t result = forwardLowWord(handle, &ZRVBASE::GetZORVEXReadMode, mode);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadMode|numModes:%d", valueAt(mode));
    return result;
}
