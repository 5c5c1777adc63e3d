// The frame number drawn into a raw frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "cameras/usb3/ZRVG3COMMON.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t GUARD = 0x5C;

// A raw frame of width x height samples between guard bytes, starting with
// the frame number 00 00 01 02 (258).
struct GuardedFrame {
    GuardedFrame(uint32_t w, uint32_t h, uint32_t b) : width(w), height(h), bits(b), bytes(size_t(w) * h * b / 8) {
        buffer.assign(bytes + 2 * GUARD_BYTES, GUARD);
        std::fill(frame(), frame() + bytes, 0);
        frame()[2] = 1;
        frame()[3] = 2;
    }
    uint8_t* frame() { return buffer.data() + GUARD_BYTES; }
    bool guardsKept() const {
        for (size_t i = 0; i < GUARD_BYTES; ++i) {
            if (buffer[i] != GUARD || buffer[GUARD_BYTES + bytes + i] != GUARD) return false;
        }
        return true;
    }
    uint32_t sample(uint32_t x, uint32_t y) {
        const size_t i = size_t(y) * width + x;
        return bits == 8 ? frame()[i] : uint32_t(frame()[2 * i] | frame()[2 * i + 1] << 8);
    }

    static constexpr size_t GUARD_BYTES = 4096;
    uint32_t width, height, bits;
    size_t bytes;
    Bytes buffer;
};

TEST(DrawFrameNumber, TextOfTheNumberAt50And82) {
    int baseline = 0;
    const cv::Size text = cv::getTextSize("258", cv::FONT_HERSHEY_COMPLEX, 0.5, 1, &baseline);
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        GuardedFrame f(160, 100, bits);
        DrawFrameNumber(f.frame(), f.width, f.height, bits);
        EXPECT_TRUE(f.guardsKept());
        uint32_t left = UINT32_MAX, right = 0, top = UINT32_MAX, bottom = 0;
        for (uint32_t y = 0; y < f.height; ++y) {
            for (uint32_t x = 0; x < f.width; ++x) {
                if (y == 0 && x * bits < 32) continue;
                const uint32_t v = f.sample(x, y);
                if (v == 0) continue;
                EXPECT_EQ(v, 255u) << "the text's colour, in host byte order";
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_NEAR(left, 50.0, 2);
        EXPECT_NEAR(right - left + 1, double(text.width), 3);
        EXPECT_NEAR(bottom, 82.0, 2);
        EXPECT_NEAR(bottom - top + 1, double(text.height), 3);
    }
}

// A frame that cannot hold the text's box is left as it is.
TEST(DrawFrameNumber, SmallFramesAreLeftAlone) {
    for (uint32_t bits : {8u, 16u}) {
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{40, 40}, {200, 60}, {60, 200}, {1, 1}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            GuardedFrame f(w, h, bits);
            const Bytes before = f.buffer;
            DrawFrameNumber(f.frame(), w, h, bits);
            EXPECT_EQ(f.buffer, before);
        }
    }
    GuardedFrame f(160, 100, 16);
    const Bytes before = f.buffer;
    DrawFrameNumber(f.frame(), f.width, f.height, 12);
    DrawFrameNumber(nullptr, f.width, f.height, 16);
    EXPECT_EQ(f.buffer, before);
}

}  // namespace
