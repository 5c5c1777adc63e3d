// The lane de-interleave of the 4096-column cooled cameras against vectors:
// 8 and 4 lanes, two-byte samples moved whole, the frame number kept, the
// GPS header moved, read modes that move nothing, and the number drawn.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/cooled/LaneOrder.h"

namespace {

constexpr uint32_t LANE_ROW = 4096;

std::vector<uint8_t> countingBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t k = 0; k < n; ++k) v[k] = uint8_t(k % 256);
    return v;
}

// Column 512 j + n holds (L n + j) mod 256, on every row.
TEST(LaneDeinterleave, EightAndFourLaneVectors) {
    for (uint32_t lanes : {8u, 4u}) {
        SCOPED_TRACE(lanes);
        const uint32_t width = 512 * lanes, rows = 3;
        std::vector<uint8_t> raw(size_t(width) * rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t k = 0; k < width; ++k) raw[size_t(r) * width + k] = uint8_t(k % 256);
        ASSERT_TRUE(cooled::LaneDeinterleave(raw.data(), width, rows, 8, lanes));
        uint64_t wrong = 0;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t j = 0; j < lanes; ++j)
                for (uint32_t n = 0; n < 512; ++n)
                    wrong += raw[size_t(r) * width + 512 * j + n] != uint8_t((lanes * n + j) % 256) ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
    }
}

// Two-byte samples move as a unit, their byte order unchanged.
TEST(LaneDeinterleave, SixteenBitSamplesMoveWhole) {
    std::vector<uint8_t> raw(size_t(LANE_ROW) * 2);
    for (uint32_t k = 0; k < LANE_ROW; ++k) {
        raw[2 * k] = uint8_t(k >> 8);
        raw[2 * k + 1] = uint8_t(k);
    }
    ASSERT_TRUE(cooled::LaneDeinterleave(raw.data(), LANE_ROW, 1, 16, 8));
    uint64_t wrong = 0;
    for (uint32_t j = 0; j < 8; ++j) {
        for (uint32_t n = 0; n < 512; ++n) {
            const uint32_t k = 8 * n + j, at = 2 * (512 * j + n);
            wrong += raw[at] != uint8_t(k >> 8) || raw[at + 1] != uint8_t(k) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// The frame number survives in bytes 0..3; with GPS on the PRO puts the
// header (raw 4..515) over bytes 0..511; the rest is de-interleaved.
TEST(LaneDeinterleave, FrameNumberAndGpsHead) {
    const std::vector<uint8_t> in = countingBytes(size_t(LANE_ROW) * 2);
    std::vector<uint8_t> raw = in;
    cooled::ZRVK93PixelReAlignment(raw.data(), LANE_ROW, 2, 8, 0);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 4, raw.begin()));
    EXPECT_EQ(raw[512], 1);  // lane 1, group 0
    EXPECT_EQ(raw[4], uint8_t(32));

    raw = in;
    cooled::ZRVK93PROPixelReAlignment(raw.data(), LANE_ROW, 2, 8, 1, 0);
    EXPECT_TRUE(std::equal(in.begin() + 4, in.begin() + 516, raw.begin()));
    EXPECT_EQ(raw[512], 1);

    raw = in;
    cooled::ZRVK93PROPixelReAlignment(raw.data(), LANE_ROW, 2, 8, 0, 0);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 4, raw.begin()));
    EXPECT_EQ(raw[8], uint8_t(64));
}

// ZRVK39: 8 lanes of 4096 in mode 0, 4 of 2048 in modes 1 and 2, none in
// any other mode (the frame number is still written back).
TEST(LaneDeinterleave, ZRVK39ByReadMode) {
    struct Mode {
        int32_t mode;
        uint32_t width, lanes;
    };
    for (const Mode m : {Mode{0, 4096, 8}, Mode{1, 2048, 4}, Mode{2, 2048, 4}, Mode{3, 2048, 0}}) {
        SCOPED_TRACE(m.mode);
        const std::vector<uint8_t> in = countingBytes(m.width);
        std::vector<uint8_t> raw = in;
        cooled::ZRVK39PixelReAlignment(raw.data(), m.width, 1, 8, m.mode, 0);
        if (m.lanes == 0) {
            EXPECT_EQ(raw, in);
        } else {
            EXPECT_TRUE(std::equal(in.begin(), in.begin() + 4, raw.begin()));
            EXPECT_EQ(raw[512 + 3], uint8_t(m.lanes * 3 + 1));
        }
    }
}

// OSD 1 draws the number in 255 near the origin only; 0 and 2 draw nothing.
TEST(LaneDeinterleave, FrameNumberOverlay) {
    const uint32_t rows = 40;
    for (int32_t osd : {0, 1, 2}) {
        SCOPED_TRACE(osd);
        std::vector<uint8_t> raw(size_t(LANE_ROW) * rows, 0);
        raw[3] = 7;
        cooled::ZRVK93PixelReAlignment(raw.data(), LANE_ROW, rows, 8, osd);
        uint32_t lit = 0, far = 0;
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < LANE_ROW; ++x) {
                if (raw[size_t(y) * LANE_ROW + x] != 255) continue;
                ++lit;
                far += x >= 40 || y >= 20 ? 1 : 0;
            }
        }
        EXPECT_EQ(lit > 0, osd == 1);
        EXPECT_EQ(far, 0u);
    }
}

}  // namespace
