// Accessory exports: cooler, guide port, filter wheel, shutter, status and
// environment sensors, focus window, trigger, debayer, fine tone, PID
// coefficients, type code and reading progress.
#include <cmath>

#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "zorvex.h"

namespace {
// A character for a log line: the first byte when the buffer holds one.
char firstByte(const char* text, uint32_t length) { return text != nullptr && length > 0 ? text[0] : ' '; }
}  // namespace

// One regulation step per call. A target that is not finite is refused
// before any request: the step would drive the cooler at full power.
extern "C" ZORVEX_API uint32_t ControlZORVEXTemp(zorvex_handle* handle, double target) {
    return standardGuard(handle, [&](uint32_t index) {
        if (!std::isfinite(target)) {
            ZLOG("ZORVEX|ZORVEX|ControlZORVEXTemp|target %f refused", target);
            return ZORVEX_ERROR;
        }
        return cameraOf(index).AutoTempControl(handle, target);
    });
}

extern "C" ZORVEX_API uint32_t ControlZORVEXGuide(zorvex_handle* handle, uint32_t direction, uint16_t duration) {
    ZLOG("ZORVEX|ZORVEX|ControlZORVEXGuide|direction,duration %d %d", direction, duration);
    return forwardCall(handle, &ZRVBASE::Send2GuiderPort, direction, duration);
}

extern "C" ZORVEX_API uint32_t GetZORVEXCFWStatus(zorvex_handle* handle, char* status) {
    const uint32_t result = forwardCall(handle, &ZRVBASE::GetCFWStatus, status);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXCFWStatus|status[0] %c", firstByte(status, 1));
    return result;
}

extern "C" ZORVEX_API uint32_t IsZORVEXCFWPlugged(zorvex_handle* handle) {
    const uint32_t result = forwardCall(handle, &ZRVBASE::IsCFWPlugged);
    ZLOG("ZORVEX|ZORVEX|IsZORVEXCFWPlugged|ret %d", result);
    return result;
}

extern "C" ZORVEX_API uint32_t SendOrder2ZORVEXCFW(zorvex_handle* handle, char* order, uint32_t length) {
    const uint32_t result = forwardCall(handle, &ZRVBASE::SendOrder2CFW, order, length);
    ZLOG("ZORVEX|ZORVEX|SendOrder2ZORVEXCFW|order[0] %c length %d", firstByte(order, length), length);
    return result;
}

extern "C" ZORVEX_API uint32_t GetZORVEXCameraStatus(zorvex_handle* handle, uint8_t* status) {
    return forwardCall(handle, &ZRVBASE::GetCameraStatus, status);
}

extern "C" ZORVEX_API uint32_t GetZORVEXShutterStatus(zorvex_handle* handle) {
    return forwardCall(handle, &ZRVBASE::GetShutterStatus);
}

extern "C" ZORVEX_API uint32_t ControlZORVEXShutter(zorvex_handle* handle, uint8_t state) {
    return forwardCall(handle, &ZRVBASE::ControlShutter, state);
}

extern "C" ZORVEX_API uint32_t GetZORVEXHumidity(zorvex_handle* handle, double* humidity) {
    return forwardCall(handle, &ZRVBASE::GetChipHumidity, humidity);
}

extern "C" ZORVEX_API uint32_t GetZORVEXPressure(zorvex_handle* handle, double* pressure) {
    return forwardCall(handle, &ZRVBASE::GetChipPressure, pressure);
}

extern "C" ZORVEX_API uint32_t SetZORVEXFocusSetting(zorvex_handle* handle, uint32_t x, uint32_t y) {
    return forwardCall(handle, &ZRVBASE::SetFocusSetting, x, y);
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
