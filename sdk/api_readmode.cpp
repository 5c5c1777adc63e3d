// Read modes. Each export logs its start and, on every path, what the
// caller's variables hold afterwards. A null output is refused (the low word
// of ZORVEX_ERROR) before the camera is asked.
#include <cstring>

#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "zorvex.h"

extern "C" ZORVEX_API uint16_t GetZORVEXNumberOfReadModes(zorvex_handle* handle, uint32_t* count) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|START");
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        if (refusesNull("GetZORVEXNumberOfReadModes", count)) return ZORVEX_ERROR;
        return underSettingsLock(index, [&] { return cameraOf(index).GetZORVEXNumberOfReadModes(handle, count); });
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXNumberOfReadModes|numModes:%d", valueAt(count));
    return result;
}

extern "C" ZORVEX_API uint16_t GetZORVEXReadModeResolution(zorvex_handle* handle, uint32_t mode, uint32_t* width,
                                                           uint32_t* height) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeResolution|START");
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        if (refusesNull("GetZORVEXReadModeResolution", width, height)) return ZORVEX_ERROR;
        return underSettingsLock(
            index, [&] { return cameraOf(index).GetZORVEXReadModeResolution(handle, mode, width, height); });
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeResolution|modeNumber:%d width:%d height:%d", mode, valueAt(width),
         valueAt(height));
    return result;
}

namespace {
constexpr size_t READ_MODE_NAME_BYTES = 32;  // the size the header gives, the zero included
}  // namespace

// The name is shown only when the camera wrote it: the caller's buffer need
// not hold a terminated text before. The caller receives at most the
// documented size, always terminated.
extern "C" ZORVEX_API uint16_t GetZORVEXReadModeName(zorvex_handle* handle, uint32_t mode, char* name) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeName|START");
    bool written = false;
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        if (refusesNull("GetZORVEXReadModeName", name)) return ZORVEX_ERROR;
        char scratch[OUTPUT_SCRATCH_BYTES] = {};
        const uint32_t r =
            underSettingsLock(index, [&] { return cameraOf(index).GetZORVEXReadModeName(handle, mode, scratch); });
        const size_t length = strnlen(scratch, READ_MODE_NAME_BYTES - 1);
        std::memcpy(name, scratch, length);
        name[length] = '\0';
        written = true;
        return r;
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadModeName|modeNumber:%d name:%s", mode, written ? name : "");
    return result;
}

namespace {

// The mode the camera reads back, with whether it read one.
FrameState readModeOf(ZRVBASE& camera, void* handle) {
    uint32_t mode = 0;
    const bool read = camera.GetZORVEXReadMode(handle, &mode) == 0;
    return {read ? mode : 0, read ? 1u : 0u};
}

}  // namespace

// The mode the camera reads back is no change.
extern "C" ZORVEX_API uint16_t SetZORVEXReadMode(zorvex_handle* handle, uint32_t mode) {
    ZLOG("ZORVEX|ZORVEX|SetZORVEXReadMode|START");
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        return changeSettingUnlessHeld(
            index,
            [&](ZRVBASE& camera) {
                const FrameState now = readModeOf(camera, handle);
                return now == FrameState{mode, 1} || camera.held.Held(HeldSetter::ReadMode, {mode}, now);
            },
            [&](ZRVBASE& camera) {
                const uint32_t set = camera.SetZORVEXReadMode(handle, mode);
                if (set == 0) camera.held.Note(HeldSetter::ReadMode, {mode}, readModeOf(camera, handle));
                return set;
            });
    });
    ZLOG("ZORVEX|ZORVEX|SetZORVEXReadMode|numModes:%d", mode);
    return result;
}

extern "C" ZORVEX_API uint16_t GetZORVEXReadMode(zorvex_handle* handle, uint32_t* mode) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadMode|START");
    const uint16_t result = lowWordGuard(handle, [&](uint32_t index) {
        if (refusesNull("GetZORVEXReadMode", mode)) return ZORVEX_ERROR;
        return underSettingsLock(index, [&] { return cameraOf(index).GetZORVEXReadMode(handle, mode); });
    });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXReadMode|numModes:%d", valueAt(mode));
    return result;
}
