// The family as imaging programs use it: framing with whole frames, then a
// region or bin to focus on, each next single frame delivering it, or set
// while live video runs, the next live frames; 16-bit colour pictures that
// fit the memory the camera reports.
#include <string>

#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

using SubFrameRow = ModelOrigin;

class Usb2SubFrame : public Usb2Fixture, public testing::WithParamInterface<SubFrameRow> {
protected:
    // One single frame at 1 ms: a picture of the size, from sensor (x, y) on.
    void expectSingle(uint32_t bin, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        SCOPED_TRACE(testing::Message() << "bin " << bin << " at " << x << ", " << y);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, width);
        EXPECT_EQ(p.height, height);
        expectSensor(p, bin, GetParam().originX + x, GetParam().originY + y);
    }
};

// A new read-out reaches the stream at the next exposure, without a stop.
TEST_P(Usb2SubFrame, RegionAndBinAfterAWholeFrameReachTheNextSingleFrame) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(5);
    significantBits = 8;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, &width, &height, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 0, 0, width, height));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(2, 0, 0, width / 2, height / 2));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 80, 320, 240), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 100, 80, 320, 240));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 20, 12, 160, 120), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(2, 40, 24, 160, 120));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, width, height), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 0, 0, width, height));
}

// The classes that take frames through the family's single-exposure start.
INSTANTIATE_TEST_SUITE_P(Models, Usb2SubFrame,
                         testing::Values(SubFrameRow{3001, 16, 8}, SubFrameRow{3008, 4, 4}, SubFrameRow{3011, 16, 54},
                                         SubFrameRow{3012, 0, 0}, SubFrameRow{3014, 16, 54}));

class Usb2LiveChanges : public Usb2Fixture, public testing::WithParamInterface<SubFrameRow> {
protected:
    // The next live frame: bits deep, binned bin x bin from image pixel
    // (x, y) on, of the size.
    void expectLive(uint32_t bits, uint32_t bin, const Region& shown) {
        SCOPED_TRACE(testing::Message() << bits << " bits, bin " << bin << ", " << shown.x << ", " << shown.y << ", "
                                        << shown.xsize << " x " << shown.ysize);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, shown.xsize);
        ASSERT_EQ(p.height, shown.ysize);
        ASSERT_EQ(p.bpp, bits);
        significantBits = 12;
        expectSensor(p, bin, GetParam().originX + shown.x, GetParam().originY + shown.y);
    }
};

// Framing on the whole image, then a centred 256 x 256 region, 16 bits where
// the camera offers them, and bin 2, each set while live video runs, reach
// the next frames without a stop.
TEST_P(Usb2LiveChanges, RegionDepthAndBinSetWhileLiveReachTheNextFrames) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(10);
    uint32_t width = 0, height = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, &width, &height, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, width, height}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLive(8, 1, {0, 0, width, height}));

    const Region centre{(width - 256) / 2, (height - 256) / 2, 256, 256};
    ASSERT_EQ(SetZORVEXResolution(h, centre.x, centre.y, centre.xsize, centre.ysize), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLive(8, 1, centre));

    uint32_t bits = 8;
    if (IsZORVEXControlAvailable(h, CAM_BITS16) == 0) {
        bits = 16;
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_NO_FATAL_FAILURE(expectLive(bits, 1, centre));
    }

    // The region stays on the sensor, binned on the host.
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLive(bits, 2, {centre.x, centre.y, 128, 128}));
    // A region of the binned image.
    ASSERT_EQ(SetZORVEXResolution(h, 20, 12, 100, 80), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLive(bits, 2, {40, 24, 100, 80}));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The cameras whose region setter writes the sensor at once, and one with
// the register shadow (3002), whose frame getters program it. The stream
// restarts in the family's base: one row stands for the threaded path.
INSTANTIATE_TEST_SUITE_P(Models, Usb2LiveChanges,
                         testing::Values(SubFrameRow{3008, 4, 4}, SubFrameRow{3011, 16, 54}, SubFrameRow{3012, 0, 0},
                                         SubFrameRow{3014, 16, 54}, SubFrameRow{3015, 28, 20},
                                         SubFrameRow{3002, 4, 4}),
                         [](const testing::TestParamInfo<SubFrameRow>& info) {
                             return std::to_string(info.param.type) + (info.param.type == 3012 ? "Threaded" : "");
                         });

class Usb2ColourDepth : public Usb2Fixture, public testing::WithParamInterface<uint32_t> {};

// 16 bits debayered: three 16-bit samples a pixel, inside the memory length.
// Live frames carry the camera's 16 bits; single frames in guide mode the
// camera's 8 bits in the high byte of every sample of every channel.
TEST_P(Usb2ColourDepth, SixteenBitColourPicturesFitTheMemoryLength) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    platform::clock::setScale(20);
    uint32_t width = 0, height = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, &width, &height, nullptr, nullptr, nullptr), 0u);
    EXPECT_GE(GetZORVEXMemLength(h), uint64_t(width) * height * 6);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXDebayerOnOff(h, 1), 0u);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, width, height}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.channels, 3u);
    EXPECT_EQ(p.bpp, 16u);
    EXPECT_EQ(p.width, width);
    ASSERT_EQ(StopZORVEXLive(h), 0u);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, width, height}));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.channels, 3u);
    ASSERT_EQ(p.bpp, 16u);
    ASSERT_EQ(p.data.size(), size_t(width) * height * 6);
    size_t lowBytesSet = 0, highBytesSet = 0;
    for (size_t i = 0; i < p.data.size(); i += 2) {
        lowBytesSet += p.data[i] != 0 ? 1 : 0;
        highBytesSet += p.data[i + 1] != 0 ? 1 : 0;
    }
    EXPECT_EQ(lowBytesSet, 0u);
    EXPECT_GT(highBytesSet, p.data.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2ColourDepth, testing::Values(3003u, 3008u, 3010u, 3011u, 3012u));

}  // namespace
