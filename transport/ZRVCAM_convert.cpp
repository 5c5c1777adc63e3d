// The pure helpers of ZRVCAM: no camera, no lock, any thread.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/Log.h"
#include "transport/ZRVCAM.h"

namespace {

// Steinhart-Hart coefficients of the coolers' thermistor (resistance in kilo-ohms).
constexpr double SH_A = 0.002679;
constexpr double SH_B = 0.000291;
constexpr double SH_C = 4.28e-7;
constexpr double KELVIN = 273.15;
// (B / C)^3 / 27, the cubic's discriminant term.
constexpr double SH_P3_27 = 11640828.628056321;

// Samples of a width x height frame, without 32-bit wrap-around.
uint64_t sampleCount(uint32_t width, uint32_t height) { return static_cast<uint64_t>(width) * height; }

// Each 2-byte sample [b0 b1] becomes [(b1 << shift) & 0xFF, b0]. Four
// samples at a time (shift below 8): a large sensor's frame is tens of
// millions of them.
void shiftSwap(uint8_t* buffer, uint64_t samples, int shift) {
    if (buffer == nullptr) return;
    constexpr uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull;
    uint64_t i = 0;
    const bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    for (; littleEndian && shift < 8 && i + 4 <= samples; i += 4) {
        uint64_t four;
        std::memcpy(&four, buffer + 2 * i, sizeof four);
        const uint64_t first = four >> 8 & LOW_BYTES, second = four & LOW_BYTES;
        // In memory order per sample: first byte from b1, second from b0.
        four = (first << shift & LOW_BYTES) | second << 8;
        std::memcpy(buffer + 2 * i, &four, sizeof four);
    }
    for (; i < samples; ++i) {
        uint8_t* s = buffer + 2 * i;
        const uint8_t first = s[0];
        s[0] = static_cast<uint8_t>(s[1] << shift);
        s[1] = first;
    }
}

constexpr uint32_t NOISE_ROW = 1312;     // the only sensor width the row filter knows
constexpr uint32_t NOISE_LEFT = 15;      // reference bytes 0..14 ...
constexpr uint32_t NOISE_RIGHT = 1304;   // ... and 1304..1311
constexpr uint32_t NOISE_REFERENCES = NOISE_LEFT + NOISE_ROW - NOISE_RIGHT;

}  // namespace

uint8_t ZRVCAM::MSB(uint32_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t ZRVCAM::LSB(uint32_t value) { return static_cast<uint8_t>(value); }
uint8_t ZRVCAM::Byte3Of32(uint32_t value) { return static_cast<uint8_t>(value >> 24); }
uint8_t ZRVCAM::Byte2Of32(uint32_t value) { return static_cast<uint8_t>(value >> 16); }
uint8_t ZRVCAM::Byte1Of32(uint32_t value) { return static_cast<uint8_t>(value >> 8); }

double ZRVCAM::RToDegree(double kiloOhm) {
    if (kiloOhm > 400) kiloOhm = 400;
    if (kiloOhm < 1) kiloOhm = 1;
    const double l = std::log(kiloOhm);
    return 1.0 / (SH_C * l * l * l + SH_B * l + SH_A) - KELVIN;
}

double ZRVCAM::mVToDegree(double millivolt) { return RToDegree(33.0 / (millivolt / 1000.0 + 1.625) - 10.0); }

// Closed-form (Cardano) inverse of RToDegree's cubic in ln R.
double ZRVCAM::DegreeToR(double degree) {
    if (degree > 50) degree = 50;
    if (degree < -50) degree = -50;
    const double q = (SH_A - 1.0 / (degree + KELVIN)) / SH_C;
    const double s = std::sqrt(q * q * 0.25 + SH_P3_27);
    const double h = q * 0.5;
    const double x = std::exp(std::log(s - h) / 3.0) - std::exp(std::log(h + s) / 3.0);
    return std::exp(x);
}

double ZRVCAM::degreeToMV(double degree) { return 33000.0 / (DegreeToR(degree) + 10.0) - 1625.0; }

uint32_t ZRVCAM::getExpSetting(double exposureMs, uint32_t* count, int32_t* rowValue, double baseMs,
                               double overheadMs, double rows, double rowTimeMs) {
    OutputDebugPrintf(4, "ZORVEX|ZRVCAM|getExpSetting");
    const double limit = rows * rowTimeMs + baseMs;
    double longCount = 0;
    double value;
    if (exposureMs <= limit) {
        value = std::trunc(rows - (exposureMs - baseMs) / rowTimeMs);
    } else {
        const double frame = limit + overheadMs - baseMs;
        const double d = exposureMs - frame;
        longCount = d > 0 ? std::trunc(d) + 1 : 1;
        exposureMs -= longCount;
        value = std::trunc((exposureMs - frame) / -rowTimeMs);
    }
    if (value > rows) value = std::trunc(rows);
    // Also catches NaN from a zero row time; the bounds keep the casts defined.
    if (!(value >= 0)) value = 0;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (longCount > std::numeric_limits<uint32_t>::max()) longCount = std::numeric_limits<uint32_t>::max();
    if (count != nullptr) *count = static_cast<uint32_t>(longCount);
    if (rowValue != nullptr) *rowValue = static_cast<int32_t>(value);
    return 0;
}

void ZRVCAM::SWIFT_MSBLSB16BITS(uint8_t* buffer, uint32_t count, uint32_t lines) {
    shiftSwap(buffer, sampleCount(count, lines), 0);
}

void ZRVCAM::SWIFT_MSBLSB(uint8_t* buffer, uint32_t width, uint32_t height) {
    shiftSwap(buffer, sampleCount(width, height), 0);
}

void ZRVCAM::SWIFT_MSBLSB12BITS(uint8_t* buffer, uint32_t width, uint32_t height) {
    shiftSwap(buffer, sampleCount(width, height), 4);
}

void ZRVCAM::SWIFT_MSBLSB14BITS(uint8_t* buffer, uint32_t width, uint32_t height) {
    shiftSwap(buffer, sampleCount(width, height), 2);
}

// Walks from the end so that the same buffer can be both source and
// destination: sample i lands at 2i and 2i+1, never below byte i.
void ZRVCAM::Bit8To16(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height) {
    if (destination == nullptr || source == nullptr) return;
    for (uint64_t i = sampleCount(width, height); i-- > 0;) {
        const uint8_t v = source[i];
        destination[2 * i] = 0;
        destination[2 * i + 1] = v;
    }
}

void ZRVCAM::FilterRowNoise(uint8_t* buffer, uint32_t width, uint32_t height, double gain) {
    const int ceiling = gain * 10 > 800 ? 200 : 245;
    if (width != NOISE_ROW || buffer == nullptr) return;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = buffer + static_cast<uint64_t>(y) * NOISE_ROW;
        uint16_t sum = 0;
        for (uint32_t x = 0; x < NOISE_LEFT; ++x) sum = static_cast<uint16_t>(sum + row[x]);
        for (uint32_t x = NOISE_RIGHT; x < NOISE_ROW; ++x) sum = static_cast<uint16_t>(sum + row[x]);
        const int mean = sum / static_cast<int>(NOISE_REFERENCES);
        for (uint32_t x = NOISE_LEFT; x < NOISE_ROW; ++x) {
            const int v = row[x] - mean + 10;
            row[x] = static_cast<uint8_t>(v > ceiling ? 255 : (v < 0 ? 0 : v));
        }
    }
}
