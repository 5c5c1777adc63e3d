// Accessory exports: cooler, guide port, filter wheel, shutter, status and
// environment sensors, focus window, trigger, debayer, fine tone, PID
// coefficients, type code and reading progress.
#include <cmath>
#include <cstring>

#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "sdk/OfferedValues.h"
#include "zorvex.h"

namespace {
// A character for a log line: the first byte when the buffer holds one.
char firstByte(const char* text, uint32_t length) { return text != nullptr && length > 0 ? text[0] : ' '; }

constexpr uint32_t LAST_GUIDE_DIRECTION = 3;
// The outputs' sizes the header gives. The camera writes into scratch space
// larger than any class writes; the caller receives no more than its size,
// and keeps its own bytes where the camera wrote none.
constexpr size_t CAMERA_STATUS_BYTES = 64;
constexpr size_t CFW_STATUS_BYTES = 1;

template <class T, class Read>
uint32_t readBounded(const char* exportName, void* handle, T* out, size_t size, Read read) {
    return standardGuard(handle, [&](uint32_t index) {
        if (out == nullptr) {
            ZLOG("ZORVEX|ZORVEX|%s|null pointer refused", exportName);
            return ZORVEX_ERROR;
        }
        T scratch[OUTPUT_SCRATCH_BYTES] = {};
        std::memcpy(scratch, out, size);
        const uint32_t result = read(cameraOf(index), scratch);
        std::memcpy(out, scratch, size);
        return result;
    });
}
}  // namespace

// One regulation step per call. A target that is not finite is refused
// before any request: the step would drive the cooler at full power; so is
// one outside the cooler's reported range, which it would never reach.
extern "C" ZORVEX_API uint32_t ControlZORVEXTemp(zorvex_handle* handle, double target) {
    return standardGuard(handle, [&](uint32_t index) {
        if (!std::isfinite(target) || !InsideReportedRange(cameraOf(index), CONTROL_COOLER, target)) {
            ZLOG("ZORVEX|ZORVEX|ControlZORVEXTemp|target %f refused", target);
            return ZORVEX_ERROR;
        }
        return cameraOf(index).AutoTempControl(handle, target);
    });
}

extern "C" ZORVEX_API uint32_t ControlZORVEXGuide(zorvex_handle* handle, uint32_t direction, uint16_t duration) {
    ZLOG("ZORVEX|ZORVEX|ControlZORVEXGuide|direction,duration %d %d", direction, duration);
    // An unknown direction pulses no line: refused before the pause.
    return standardGuard(handle, [&](uint32_t index) {
        if (direction > LAST_GUIDE_DIRECTION) {
            ZLOG("ZORVEX|ZORVEX|ControlZORVEXGuide|direction %u refused", direction);
            return ZORVEX_ERROR;
        }
        return cameraOf(index).Send2GuiderPort(handle, direction, duration);
    });
}

extern "C" ZORVEX_API uint32_t GetZORVEXCFWStatus(zorvex_handle* handle, char* status) {
    const uint32_t result = readBounded("GetZORVEXCFWStatus", handle, status, CFW_STATUS_BYTES,
                                        [&](ZRVBASE& camera, char* out) { return camera.GetCFWStatus(handle, out); });
    ZLOG("ZORVEX|ZORVEX|GetZORVEXCFWStatus|status[0] %c", firstByte(status, 1));
    return result;
}

extern "C" ZORVEX_API uint32_t IsZORVEXCFWPlugged(zorvex_handle* handle) {
    const uint32_t result = forwardCall(handle, &ZRVBASE::IsCFWPlugged);
    ZLOG("ZORVEX|ZORVEX|IsZORVEXCFWPlugged|ret %d", result);
    return result;
}

extern "C" ZORVEX_API uint32_t SendOrder2ZORVEXCFW(zorvex_handle* handle, char* order, uint32_t length) {
    const uint32_t result = forwardWatched("SendOrder2ZORVEXCFW", handle, &ZRVBASE::SendOrder2CFW, order, length);
    ZLOG("ZORVEX|ZORVEX|SendOrder2ZORVEXCFW|order[0] %c length %d", firstByte(order, length), length);
    return result;
}

extern "C" ZORVEX_API uint32_t GetZORVEXCameraStatus(zorvex_handle* handle, uint8_t* status) {
    return readBounded("GetZORVEXCameraStatus", handle, status, CAMERA_STATUS_BYTES,
                       [&](ZRVBASE& camera, uint8_t* out) { return camera.GetCameraStatus(handle, out); });
}

extern "C" ZORVEX_API uint32_t GetZORVEXShutterStatus(zorvex_handle* handle) {
    return forwardCall(handle, &ZRVBASE::GetShutterStatus);
}

extern "C" ZORVEX_API uint32_t ControlZORVEXShutter(zorvex_handle* handle, uint8_t state) {
    return forwardCall(handle, &ZRVBASE::ControlShutter, state);
}

extern "C" ZORVEX_API uint32_t GetZORVEXHumidity(zorvex_handle* handle, double* humidity) {
    return forwardOutputs("GetZORVEXHumidity", handle, &ZRVBASE::GetChipHumidity, humidity);
}

extern "C" ZORVEX_API uint32_t GetZORVEXPressure(zorvex_handle* handle, double* pressure) {
    return forwardOutputs("GetZORVEXPressure", handle, &ZRVBASE::GetChipPressure, pressure);
}

// The strip is the frames' geometry, set as a region is. It is always a
// change: on some cameras each call trims the exposure again.
extern "C" ZORVEX_API uint32_t SetZORVEXFocusSetting(zorvex_handle* handle, uint32_t x, uint32_t y) {
    return standardGuard(handle, [&](uint32_t index) {
        return changeSetting(index, [&](ZRVBASE& camera) {
            const uint32_t result = camera.SetFocusSetting(handle, x, y);
            if (result == 0) camera.held.ForgetGeometry();
            return result;
        });
    });
}

extern "C" ZORVEX_API double GetZORVEXReadingProgress(zorvex_handle* handle) {
    return exportGuard<double>(handle, 0.0, answer(0.0), answer(0.0),
                               [&](uint32_t index) { return cameraOf(index).GetReadingProgress(handle); });
}

extern "C" ZORVEX_API uint16_t TestZORVEXPIDParas(zorvex_handle* handle, double p, double i, double d) {
    return forwardLowWord(handle, &ZRVBASE::TestPIDParas, p, i, d);
}

extern "C" ZORVEX_API uint16_t SetZORVEXTrigerFunction(zorvex_handle* handle, uint8_t on) {
    return forwardLowWord(handle, &ZRVBASE::SetTrigerFunction, on);
}

// The type code the factory built the camera object for: asking the camera
// again would send a USB request through whatever the handle is, also a
// PCIe camera's.
extern "C" ZORVEX_API uint16_t GetZORVEXType(zorvex_handle* handle) {
    return lowWordGuard(handle, [&](uint32_t index) { return static_cast<uint32_t>(cameraOf(index).camtype); });
}

extern "C" ZORVEX_API uint16_t SetZORVEXDebayerOnOff(zorvex_handle* handle, uint8_t on) {
    ZLOG("ZORVEX|ZORVEX|SetZORVEXDebayerOnOff|   SetZORVEXDebayerOnOff   START");
    return lowWordGuard(handle, [&](uint32_t index) {
        return underStreamLock(index, [&] { return cameraOf(index).SetDebayerOnOff(on); });
    });
}

extern "C" ZORVEX_API uint16_t SetZORVEXFineTone(zorvex_handle* handle, uint8_t a, uint8_t b, uint8_t c,
                                                 uint8_t d) {
    return forwardLowWord(handle, &ZRVBASE::SetFineTone, a, b, c, d);
}
