#include "cameras/cooled/LaneOrder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "cameras/cooled/CooledOverlay.h"
#include "core/Log.h"

namespace cooled {
namespace {

constexpr uint32_t PAIR_WIDTH = 2112, PAIR_GROUPS = 528, PAIR_LANES = 8;
constexpr uint32_t LANE_WIDTH = 512;
constexpr size_t GPS_AT = 4, GPS_BYTES = 512;
constexpr int OSD_X = 8, OSD_Y = 12;

std::unique_ptr<uint8_t[]> Scratch(size_t bytes, const char* name) {
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[bytes]);
    if (area == nullptr) ZLOG("ZORVEX|cooled|%s|no scratch of %d bytes, frame left as it came", name, int(bytes));
    return area;
}

size_t SampleBytes(uint32_t bits) { return bits == 8 ? 1 : 2; }

// The frame number in raw bytes 0..3 (big-endian), saved for its restore.
uint32_t FrameNumber(const uint8_t* raw, uint8_t (&saved)[NUMBER_BYTES], const char* name) {
    std::memcpy(saved, raw, NUMBER_BYTES);
    ZLOG("ZORVEX|%s|GetLiveFrame|Frame Number  %d %d %d %d", name, saved[0], saved[1], saved[2], saved[3]);
    return uint32_t(saved[0]) << 24 | uint32_t(saved[1]) << 16 | uint32_t(saved[2]) << 8 | saved[3];
}

void DrawNumber(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, int32_t osdmode, uint32_t number) {
    if (osdmode != 1) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
    DrawFrameText(raw, width, rows, bits, text, OSD_X, OSD_Y);
}

// The whole step of the three lane classes (lanes 0: nothing moves).
void LaneStep(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, uint32_t lanes, const uint8_t* gps,
              int32_t osdmode, const char* name) {
    uint8_t saved[NUMBER_BYTES];
    const uint32_t number = FrameNumber(raw, saved, name);
    if (lanes != 0) LaneDeinterleave(raw, width, rows, bits, lanes);
    std::memcpy(raw, saved, NUMBER_BYTES);
    if (gps != nullptr) std::memcpy(raw, gps, GPS_BYTES);
    DrawNumber(raw, width, rows, bits, osdmode, number);
}

bool FrameHolds(uint32_t width, uint32_t rows, uint32_t bits, size_t bytes) {
    return uint64_t(width) * rows * SampleBytes(bits) >= bytes;
}

}  // namespace

bool LaneDeinterleave(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, uint32_t lanes) {
    const uint32_t moved = LANE_WIDTH * lanes;
    if (raw == nullptr || lanes == 0 || width < moved) return false;
    const size_t sample = SampleBytes(bits);
    const size_t rowBytes = size_t(width) * sample;
    const std::unique_ptr<uint8_t[]> scratch = Scratch(2 * size_t(moved) * sample, "LaneDeinterleave");
    if (scratch == nullptr) return false;
    uint8_t* in = scratch.get();
    uint8_t* out = in + size_t(moved) * sample;
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* row = raw + r * rowBytes;
        std::memcpy(in, row, size_t(moved) * sample);
        for (uint32_t n = 0; n < LANE_WIDTH; ++n) {
            for (uint32_t j = 0; j < lanes; ++j) {
                std::memcpy(out + (size_t(j) * LANE_WIDTH + n) * sample, in + (size_t(lanes) * n + j) * sample, sample);
            }
        }
        std::memcpy(row, out, size_t(moved) * sample);
    }
    return true;
}

void ZRVK93PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, int32_t osdmode) {
    if (raw == nullptr || !FrameHolds(width, rows, bits, NUMBER_BYTES)) return;
    LaneStep(raw, width, rows, bits, 8, nullptr, osdmode, "ZRVK93");
}

void ZRVK93PROPixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, uint8_t gpson,
                               int32_t osdmode) {
    if (raw == nullptr || !FrameHolds(width, rows, bits, GPS_AT + GPS_BYTES)) return;
    uint8_t header[GPS_BYTES];
    const bool gps = gpson == 1;
    if (gps) {
        std::memcpy(header, raw + GPS_AT, GPS_BYTES);
        ZLOG("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|seqNumber:%d",
             int(uint32_t(raw[4]) << 24 | uint32_t(raw[5]) << 16 | uint32_t(raw[6]) << 8 | raw[7]));
        ZLOG("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|tempNumber:%d", raw[8]);
        ZLOG("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|width:%d", raw[9] << 8 | raw[10]);
        ZLOG("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|height:%d", raw[11] << 8 | raw[12]);
    }
    LaneStep(raw, width, rows, bits, 8, gps ? header : nullptr, osdmode, "ZRVK93PRO");
}

void ZRVK39PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, int32_t readmode,
                            int32_t osdmode) {
    if (raw == nullptr || !FrameHolds(width, rows, bits, NUMBER_BYTES)) return;
    const uint32_t lanes = readmode == 0 ? 8 : (readmode == 1 || readmode == 2) ? 4 : 0;
    LaneStep(raw, width, rows, bits, lanes, nullptr, osdmode, "ZRVK39");
}

void ZRVK36PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits) {
    if (raw == nullptr || width != PAIR_WIDTH) return;
    const size_t sample = bits == 8 ? 1 : 2;
    const size_t pairBytes = 2 * size_t(width) * sample;
    uint8_t scratch[2 * PAIR_WIDTH * 2];  // a row pair at 16 bits
    for (uint32_t pair = 0; pair < height / 2; ++pair) {
        uint8_t* rows = raw + pair * pairBytes;
        std::memcpy(scratch, rows, pairBytes);
        for (uint32_t n = 0; n < PAIR_GROUPS; ++n) {
            for (uint32_t j = 0; j < PAIR_LANES; ++j) {
                const size_t out = (j % 2) * size_t(width) + (j / 2) * PAIR_GROUPS + n;
                std::memcpy(rows + out * sample, scratch + (size_t(n) * PAIR_LANES + j) * sample, sample);
            }
        }
    }
}

}  // namespace cooled
