// Burst mode, raw FPGA and sensor register writes, advanced commands and the
// on-screen display.
#include "sdk/AccessoryForward.h"
#include "zorvex.h"

// Both ends are sent; the answer is the second's.
extern "C" ZORVEX_API uint32_t SetZORVEXBurstModeStartEnd(zorvex_handle* handle, uint16_t start, uint16_t end) {
    return standardGuard(handle, [&](uint32_t index) {
        cameraOf(index).BurstModeStart(handle, start);
        return cameraOf(index).BurstModeEnd(handle, end);
    });
}

extern "C" ZORVEX_API uint32_t EnableZORVEXBurstCountFun(zorvex_handle* handle, uint8_t on) {
    return forwardCall(handle, &ZRVBASE::EnableBurstCountFun, on);
}

extern "C" ZORVEX_API uint32_t EnableZORVEXBurstMode(zorvex_handle* handle, uint8_t on) {
    return forwardCall(handle, &ZRVBASE::EnableBurstMode, on);
}

extern "C" ZORVEX_API uint32_t ResetZORVEXFrameCounter(zorvex_handle* handle) {
    return forwardCall(handle, &ZRVBASE::ResetFrameCounter);
}

extern "C" ZORVEX_API uint32_t SetZORVEXBurstIDLE(zorvex_handle* handle) {
    return forwardCall(handle, &ZRVBASE::SetBurstIDLE);
}

extern "C" ZORVEX_API uint32_t ReleaseZORVEXBurstIDLE(zorvex_handle* handle) {
    return forwardCall(handle, &ZRVBASE::ReleaseBurstIDLE);
}

extern "C" ZORVEX_API uint32_t SetZORVEXBurstModePatchNumber(zorvex_handle* handle, uint32_t value) {
    return forwardCall(handle, &ZRVBASE::SetBurstModePatchNumber, value);
}

extern "C" ZORVEX_API uint32_t SetZORVEXEnableLiveModeAntiRBI(zorvex_handle* handle, uint32_t value) {
    return forwardCall(handle, &ZRVBASE::SetEnableLiveModeAntiRBI, value);
}

extern "C" ZORVEX_API uint32_t SetZORVEXWriteFPGA(zorvex_handle* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return forwardCall(handle, &ZRVBASE::SetWriteFPGA, fpga, reg, value);
}

extern "C" ZORVEX_API uint32_t SetZORVEXWriteCMOS(zorvex_handle* handle, uint8_t sensor, uint16_t reg,
                                                  uint16_t value) {
    return forwardCall(handle, &ZRVBASE::SetWriteCMOS, sensor, reg, value);
}

extern "C" ZORVEX_API uint32_t SetZORVEXAdvancedCommand(zorvex_handle* handle, uint32_t command, uint64_t a,
                                                        uint64_t b, uint64_t c) {
    return forwardCall(handle, &ZRVBASE::SetZORVEXAdvancedCommand, command, a, b, c);
}

extern "C" ZORVEX_API uint32_t EnableZORVEXImageOSD(zorvex_handle* handle, uint32_t on) {
    return forwardCall(handle, &ZRVBASE::EnableImageOSD, on);
}
