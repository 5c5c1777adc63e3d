// What the generic camera's delivered frames hold: the coordinate pattern
// of frame n with 16 significant bits (tests/support/FramePattern.h), except
// for its first four bytes (the frame number) and the frame number's text at
// (50, 82).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "tests/support/FramePattern.h"

namespace commontest {

using test::Picture;

constexpr uint32_t SIGNIFICANT = 16;

// Raw pixels the frame number may change: its first four bytes and a box
// around the text at (50, 82).
inline bool touched(uint32_t x, uint32_t y, uint32_t bits) {
    const bool counter = y == 0 && x < 32 / bits;
    const bool text = x >= 45 && x < 200 && y >= 60 && y < 92;
    return counter || text;
}

// The samples of a picture binned bin x bin that a raw pixel the frame number
// may change went into.
inline test::Overwritten numberOverwrites(uint32_t bits, uint32_t bin) {
    return [=](uint32_t x, uint32_t y) {
        for (uint32_t b = 0; b < bin; ++b)
            for (uint32_t a = 0; a < bin; ++a)
                if (touched(x * bin + a, y * bin + b, bits)) return true;
        return false;
    };
}

// The frame number's text in an unbinned picture of frame n: the pixels it
// changed lie in its box at (50, 82). Drawn before the byte order is fixed,
// 255 arrives as 0xFF00 in 16-bit frames.
inline void expectTextOf(const Picture& p, uint32_t n, uint32_t bits) {
    int baseline = 0;
    const cv::Size text = cv::getTextSize(std::to_string(n), cv::FONT_HERSHEY_COMPLEX, 0.5, 1, &baseline);
    const uint32_t colour = bits == 8 ? 0xFF : 0xFF00;
    uint32_t changed = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            if (y == 0 && x < 32 / bits) continue;  // the counter bytes
            if (p.sample(x, y) == test::sensorSample(x, y, n, bits, SIGNIFICANT)) continue;
            ++changed;
            EXPECT_EQ(p.sample(x, y), colour) << "at (" << x << ", " << y << ")";
            EXPECT_GE(x, 49u);
            EXPECT_LE(x, 51u + text.width);
            EXPECT_GE(y + 1, 82u - text.height);
            EXPECT_LE(y, 83u + baseline);
        }
    }
    EXPECT_GT(changed, 10u);
}

// The number of the frame made so far (of `made`) whose pixels the picture
// shows wherever the frame number left them alone; -1 for none.
inline int64_t frameNumberOf(const Picture& p, uint32_t bits, uint32_t bin, uint32_t made) {
    return test::frameOf(p, made, test::binnedSensor(bits, SIGNIFICANT, bin, 0, 0), numberOverwrites(bits, bin));
}

// The number an unbinned picture carries in its first four bytes (big-endian)
// when its pixels are that frame's, -1 otherwise. 8-bit pixels repeat every
// 256 frames, so the pixels alone do not tell a late-read frame from a newer
// one.
inline int64_t counterShown(const Picture& p, uint32_t bits, uint32_t made) {
    const uint32_t counter = bits == 8 ? p.sample(0, 0) << 24 | p.sample(1, 0) << 16 | p.sample(2, 0) << 8 | p.sample(3, 0)
                                       : p.sample(0, 0) << 16 | p.sample(1, 0);
    if (counter >= made || frameNumberOf(p, bits, 1, counter + 1) != int64_t(counter)) return -1;
    return counter;
}

}  // namespace commontest
