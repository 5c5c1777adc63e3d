// The 2048 x 2048 camera's column interleave: where single arrival samples
// land, and whole frames the simulated camera interleaved put back in
// picture order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cameras/usb3/GK30MPixelOrder.h"
#include "sim/usb3/CooledFamilies.h"
#include "tests/support/FramePattern.h"

namespace {

struct Landing {
    uint32_t sample, row8, col8, row16, col16;
};

const Landing LANDINGS[] = {
    {0, 1, 1024, 1, 512},     {1, 1, 1280, 1, 768},       {7, 1, 768, 1, 256},
    {8, 0, 1024, 0, 512},     {15, 0, 768, 0, 256},       {16, 1, 1025, 1, 513},
    {4095, 0, 1023, 0, 511},  {4096, 3, 1024, 3, 512},    {4194303, 2046, 1023, 2046, 511},
};

TEST(GK30MPixelOrder, SamplesLandInTheirRowAndColumn) {
    for (const Landing& l : LANDINGS) {
        SCOPED_TRACE(l.sample);
        const GK30MPosition p8 = GK30MSamplePosition(l.sample, 8);
        const GK30MPosition p16 = GK30MSamplePosition(l.sample, 16);
        EXPECT_EQ(p8.row, l.row8);
        EXPECT_EQ(p8.col, l.col8);
        EXPECT_EQ(p16.row, l.row16);
        EXPECT_EQ(p16.col, l.col16);
    }
}

// A picture of the coordinate pattern, interleaved as the simulated camera
// sends it, comes back as the picture; a 16-bit sample keeps its two bytes
// in arrival order.
TEST(GK30MPixelOrder, InterleavedFramesComeBackInPictureOrder) {
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        const size_t bytes = bits / 8;
        std::vector<uint8_t> picture(size_t(GK30M_SIDE) * GK30M_SIDE * bytes);
        for (uint32_t y = 0; y < GK30M_SIDE; ++y) {
            for (uint32_t x = 0; x < GK30M_SIDE; ++x) {
                uint8_t* p = picture.data() + (size_t(y) * GK30M_SIDE + x) * bytes;
                if (bits == 8) {
                    *p = test::pixel8(x, y, 3);
                } else {
                    const uint16_t v = test::pixel16(x, y, 3);
                    p[0] = static_cast<uint8_t>(v >> 8);
                    p[1] = static_cast<uint8_t>(v);
                }
            }
        }
        std::vector<uint8_t> wire(picture.size());
        for (uint32_t s = 0; s < GK30M_SIDE * GK30M_SIDE; ++s) {
            const sim::SamplePlace at = sim::gk30mSamplePlace(s, bits);
            std::memcpy(wire.data() + size_t(s) * bytes, picture.data() + (size_t(at.row) * GK30M_SIDE + at.col) * bytes,
                        bytes);
        }
        ASSERT_NE(wire, picture);
        std::vector<uint8_t> scratch;
        ZRVG3GK30MPixelReAlignment(wire.data(), bits, scratch);
        EXPECT_TRUE(wire == picture);
    }
}

TEST(GK30MPixelOrder, OtherDepthsStayAsTheyAre) {
    std::vector<uint8_t> frame(size_t(GK30M_SIDE) * GK30M_SIDE * 2);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> before = frame;
    std::vector<uint8_t> scratch;
    ZRVG3GK30MPixelReAlignment(frame.data(), 12, scratch);
    EXPECT_TRUE(frame == before);
}

}  // namespace
