// The frame-window registers, the exposure arithmetic and the mirrored
// sensor writes of the large-sensor bases below ZRVG3COOLBASE.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "core/Log.h"

namespace {

constexpr double INT64_LIMIT = 9223372036854775808.0;  // 2^63

uint8_t high(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t low(uint32_t v) { return static_cast<uint8_t>(v); }

// The quotient's integer part as a 64-bit value, kept to its low 32 bits;
// a quotient that is not a finite count (a zero line or frame) is 0.
uint32_t lowBitsOfTruncated(double q) {
    if (!std::isfinite(q) || q < 0) return 0;
    if (q >= INT64_LIMIT) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<uint64_t>(q));
}

}  // namespace

LargeSensorExposure ComputeLargeSensorExposure(double t, uint32_t vmax, uint32_t hmax, double pllratio,
                                               int32_t lowerBound) {
    LargeSensorExposure e{};
    const double lines = t / double(hmax) / pllratio;
    e.shr = usb3shared::Truncate(double(vmax) - lines);
    e.sleepframes = lowBitsOfTruncated(t / (double(vmax * hmax) * pllratio));
    e.isLong = e.shr < lowerBound || e.shr > static_cast<int32_t>(vmax);
    return e;
}

LargeSensorFrame FrameForExposure(double t, uint32_t vmaxRef, uint32_t hmax, double pllratio, int32_t lowerBound) {
    const LargeSensorExposure e = ComputeLargeSensorExposure(t, vmaxRef, hmax, pllratio, lowerBound);
    if (!e.isLong) return {false, e.shr, 1, vmaxRef};
    const double lines = t / (double(hmax) * pllratio);
    // No exposure to fit (an empty line or frame): the shortest long one.
    if (!(lines > 0) || !std::isfinite(lines) || vmaxRef == 0) {
        return {true, e.shr, LONG_EXPOSURE_MIN_SLEEPFRAMES, vmaxRef};
    }
    const double frames = lines / vmaxRef;
    if (frames < LONG_EXPOSURE_MIN_SLEEPFRAMES) {
        const uint32_t vmax = static_cast<uint32_t>(std::ceil(lines)) + static_cast<uint32_t>(lowerBound);
        return {false, usb3shared::Truncate(vmax - lines), 1, vmax};
    }
    const uint32_t n = static_cast<uint32_t>(std::min(frames, double(LONG_EXPOSURE_MAX_SLEEPFRAMES)));
    const double stretched = std::min(std::round(lines / n), double(UINT32_MAX));
    const uint32_t vmax = std::max(vmaxRef, static_cast<uint32_t>(stretched));
    return {true, e.shr, n, vmax};
}

uint32_t ZRVG3COOLBASE::SetFPGAFrameSize(void* handle, uint32_t rowLength, uint32_t rows) {
    WriteFPGAReg(handle, 45, high(rows));
    WriteFPGAReg(handle, 46, low(rows));
    WriteFPGAReg(handle, 47, high(rowLength));
    return WriteFPGAReg(handle, 48, low(rowLength));
}

uint32_t ZRVG3COOLBASE::SetFPGARegs50And51(void* handle, uint16_t value) {
    WriteFPGAReg(handle, 50, high(value));
    return WriteFPGAReg(handle, 51, low(value));
}

uint32_t ZRVG3COOLBASE::SetFPGARegs52And53(void* handle, uint16_t value) {
    WriteFPGAReg(handle, 52, high(value));
    return WriteFPGAReg(handle, 53, low(value));
}

uint32_t ZRVG3COOLBASE::SetFPGASleepFrames(void* handle, uint16_t value) {
    WriteFPGAReg(handle, 56, high(value));
    return WriteFPGAReg(handle, 57, low(value));
}

// The sensor first (low byte, then high byte), then the mirror pairs in the
// same order, each pair register number first.
uint32_t ZRVG3COOLBASE::WriteSensorMirrored(void* handle, const SensorMirrorSlot& slot, uint32_t value) {
    const int bytes = slot.bytes == 2 ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
        uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        vendTXD_Ex(handle, REQ_SENSOR_WRITE, slot.wValue, static_cast<uint16_t>(slot.sensorReg + i), &byte, 1);
    }
    uint32_t result = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint16_t pair = static_cast<uint16_t>(slot.mirrorReg + 2 * i);
        WriteFPGAReg(handle, pair, static_cast<uint16_t>(slot.sensorReg + i));
        result = WriteFPGAReg(handle, static_cast<uint16_t>(pair + 1), static_cast<uint8_t>(value >> (8 * i)));
    }
    return result;
}

bool ZRVG3COOLBASE::PrepareDDRPicture(const char* name, uint32_t* pW, uint32_t* pH, uint32_t* pBpp,
                                      uint32_t* pChannels, const uint8_t* data, uint64_t* rawBytes, bool clear) {
    if (!RegionFits()) {
        ZLOG("ZORVEX|%s|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + roiysize) > "
             "chipoutputsizey) %d %d %d %d %d %d",
             name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
        return false;
    }
    camchannels = debayeronoff == 1 ? 3 : 1;
    const auto put = [](uint32_t* destination, uint32_t value) {
        if (destination != nullptr) *destination = value;
    };
    put(pW, camxbin != 0 ? roixsize / camxbin : roixsize);
    put(pH, camybin != 0 ? roiysize / camybin : roiysize);
    put(pBpp, cambits);
    put(pChannels, camchannels);
    badframenum = AnyChangeFlag() ? skipframes.load() : 0;
    *rawBytes = uint64_t(chipoutputsizex) * chipoutputsizey * ((chipoutputbits + 7) & ~7u) / 8;
    if (data == nullptr || !BuffersHold(*rawBytes)) return false;
    if (clear) std::memset(rawarray, 0, *rawBytes);
    return true;
}
