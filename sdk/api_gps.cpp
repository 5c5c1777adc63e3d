// GPS settings: payloads sent with ZORVEXVendRequestWrite (its lookup, log
// line and 16-bit result). Multi-byte values are big-endian.
#include <cstdint>

#include "zorvex.h"

namespace {

constexpr uint8_t REQ_GPS_MASTER_SLAVE = 0xD8;
constexpr uint8_t REQ_GPS_LED_CAL_MODE = 0xD9;
constexpr uint8_t REQ_GPS_LED_CAL = 0xDA;
constexpr uint8_t REQ_GPS_SLAVE_EXPOSURE = 0xDB;
constexpr uint8_t REQ_GPS_SLAVE_TIMES = 0xDC;
constexpr uint8_t REQ_GPS_VCOX = 0xDD;
// Led calibration modes a position A or B selects by the camera's role.
constexpr uint16_t LED_MODE_1 = 1;
constexpr uint16_t LED_MODE_2 = 2;
constexpr uint8_t SLAVE_EXPOSURE_MARK = 100;

void put32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

void put24(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 16);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v);
}

// The one-byte form of the mode requests: the mode in wValue, a zero byte.
uint16_t sendMode(zorvex_handle* handle, uint8_t request, uint16_t mode) {
    uint8_t zero = 0;
    return ZORVEXVendRequestWrite(handle, request, mode, 0, 1, &zero);
}

// isslave 1 or 0 picks one of the two led modes, then the position is set;
// any other value sends nothing.
void setPosition(zorvex_handle* handle, uint8_t isslave, uint32_t position, uint8_t width, uint16_t slaveMode,
                 uint16_t masterMode) {
    if (isslave > 1) return;
    sendMode(handle, REQ_GPS_LED_CAL_MODE, isslave == 1 ? slaveMode : masterMode);
    SetZORVEXGPSLedCal(handle, position, width);
}

}  // namespace

extern "C" ZORVEX_API uint16_t SetZORVEXGPSVCOXFreq(zorvex_handle* handle, uint16_t freq) {
    const uint16_t f = freq & 0x0FFF;
    uint8_t data[2] = {uint8_t(f >> 8), uint8_t(f & 0xFF)};
    return ZORVEXVendRequestWrite(handle, REQ_GPS_VCOX, 0, 0, sizeof data, data);
}

extern "C" ZORVEX_API uint16_t SetZORVEXGPSLedCalMode(zorvex_handle* handle, uint8_t mode) {
    return sendMode(handle, REQ_GPS_LED_CAL_MODE, mode);
}

extern "C" ZORVEX_API uint16_t SetZORVEXGPSLedCal(zorvex_handle* handle, uint32_t position, uint8_t width) {
    uint8_t data[8] = {};
    put32(data + 4, position);
    return ZORVEXVendRequestWrite(handle, REQ_GPS_LED_CAL, width, 0, sizeof data, data);
}

extern "C" ZORVEX_API void SetZORVEXGPSPOSA(zorvex_handle* handle, uint8_t isslave, uint32_t position,
                                            uint8_t width) {
    setPosition(handle, isslave, position, width, LED_MODE_1, LED_MODE_2);
}

extern "C" ZORVEX_API void SetZORVEXGPSPOSB(zorvex_handle* handle, uint8_t isslave, uint32_t position,
                                            uint8_t width) {
    setPosition(handle, isslave, position, width, LED_MODE_2, LED_MODE_1);
}

extern "C" ZORVEX_API uint16_t SetZORVEXGPSMasterSlave(zorvex_handle* handle, uint8_t mode) {
    return sendMode(handle, REQ_GPS_MASTER_SLAVE, mode);
}

// The four times (t1 whole, t2..t4 their low 24 bits), then the exposure.
extern "C" ZORVEX_API uint16_t SetZORVEXGPSSlaveModeParameter(zorvex_handle* handle, uint32_t t1, uint32_t t2,
                                                              uint32_t t3, uint32_t t4, uint32_t exposure) {
    uint8_t times[13];
    put32(times, t1);
    put24(times + 4, t2);
    put24(times + 7, t3);
    put24(times + 10, t4);
    ZORVEXVendRequestWrite(handle, REQ_GPS_SLAVE_TIMES, 0, 0, sizeof times, times);
    uint8_t exposureBlock[8] = {0, 0, 0, SLAVE_EXPOSURE_MARK};
    put32(exposureBlock + 4, exposure);
    return ZORVEXVendRequestWrite(handle, REQ_GPS_SLAVE_EXPOSURE, 0, 0, sizeof exposureBlock, exposureBlock);
}
