// What every model's readings and frames say across stream modes: until the
// program sets a depth each mode gives the depth an init in that mode gives,
// a depth it set holds through mode changes and a new init, and the
// readings (chip info, CONTROL_BITSMODE, CONTROL_OUTPUTBITS) describe the
// next frame; after a bin change the effective area is the region in force
// in binned pixels, and a depth change keeps it.
#include <string>
#include <vector>

#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

// A frame's samples, and what the readings say of it.
struct Depth {
    Usb2Fixture::Samples samples;
    uint32_t bpp, significant;
};
const Depth EIGHT{Usb2Fixture::Samples::Eight, 8, 8};
const Depth TWELVE{Usb2Fixture::Samples::Twelve, 16, 12};
const Depth WIDENED{Usb2Fixture::Samples::Widened, 16, 8};

struct DepthRow {
    ModelOrigin model;
    Depth single, live;  // no depth set: what an init in the mode gives
    bool offers16;
    Depth single16;  // 16 bits set, in single-frame mode (guide mode widens)
};

void PrintTo(const DepthRow& r, std::ostream* os) { *os << r.model.type; }

// In the order of USB2_MODELS. The models in guide mode take 16 bits in
// single-frame mode as 8-bit samples widened; the small cooled ones default
// to 16 bits; the 2048 x 1536 camera widens every single frame.
const DepthRow DEPTH_ROWS[] = {
    {USB2_MODELS[0], EIGHT, EIGHT, false, EIGHT},     {USB2_MODELS[1], EIGHT, EIGHT, true, WIDENED},
    {USB2_MODELS[2], EIGHT, EIGHT, true, WIDENED},    {USB2_MODELS[3], EIGHT, EIGHT, true, WIDENED},
    {USB2_MODELS[4], WIDENED, TWELVE, true, WIDENED}, {USB2_MODELS[5], WIDENED, TWELVE, true, WIDENED},
    {USB2_MODELS[6], EIGHT, EIGHT, true, WIDENED},    {USB2_MODELS[7], EIGHT, EIGHT, true, WIDENED},
    {USB2_MODELS[8], TWELVE, TWELVE, true, TWELVE},   {USB2_MODELS[9], EIGHT, EIGHT, true, WIDENED},
    {USB2_MODELS[10], WIDENED, EIGHT, false, EIGHT},  {USB2_MODELS[11], EIGHT, EIGHT, false, EIGHT},
};

constexpr Region DEPTH_REGION{16, 8, 64, 48};

class Usb2DepthAcrossModes : public Usb2Fixture, public testing::WithParamInterface<DepthRow> {
protected:
    // Open (or opened again) and initialised in the mode, 1 ms frames of a
    // small region.
    void initIn(uint8_t mode) {
        if (h == nullptr) {
            ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().model.type));
        } else {
            ASSERT_EQ(CloseZORVEX(h), 0u);
            h = OpenZORVEX(id);
            ASSERT_NE(h, nullptr);
        }
        platform::clock::setScale(20);
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, DEPTH_REGION.x, DEPTH_REGION.y, DEPTH_REGION.xsize, DEPTH_REGION.ysize), 0u);
    }

    // The readings, then the next frame of the mode: both the depth given.
    // Where the start switches the mode (`startSwitches`) the readings are
    // taken once it has begun.
    void expectDepth(uint8_t mode, const Depth& d, bool startSwitches = false) {
        SCOPED_TRACE(mode == ZORVEX_STREAM_SINGLE ? "single" : "live");
        if (!startSwitches) expectReadings(d);
        Picture p;
        if (mode == ZORVEX_STREAM_SINGLE) {
            ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
            if (startSwitches) expectReadings(d);
            ASSERT_EQ(readSingle(&p), 0u);
        } else {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            if (startSwitches) expectReadings(d);
            const uint32_t read = readLive(&p);
            EXPECT_EQ(StopZORVEXLive(h), 0u);
            ASSERT_EQ(read, 0u);
        }
        ASSERT_EQ(p.bpp, d.bpp);
        EXPECT_GE(frameShown(p, d.samples, 1, GetParam().model.originX + DEPTH_REGION.x, GetParam().model.originY + DEPTH_REGION.y),
                  0)
            << "the frame's samples are not " << d.bpp << " bits with " << d.significant << " significant";
    }

    void expectReadings(const Depth& d) {
        uint32_t bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &bpp), 0u);
        EXPECT_EQ(bpp, d.bpp) << "GetZORVEXChipInfo";
        if (IsZORVEXControlAvailable(h, CONTROL_BITSMODE) == 0) {
            EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), d.bpp) << "CONTROL_BITSMODE";
        }
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_OUTPUTBITS), d.significant) << "CONTROL_OUTPUTBITS";
    }

    void switchTo(uint8_t mode) { ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u); }
};

TEST_P(Usb2DepthAcrossModes, EachModeItsOwnDepthUntilOneIsSet) {
    const DepthRow& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, r.live));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single));

    // Framing in live video first, then single frames.
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, r.live));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single));
    if (!r.offers16) return;

    // A depth set holds through mode changes and a new init.
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single16));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, TWELVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_BITSMODE, 8), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, EIGHT));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, EIGHT));
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, DEPTH_REGION.x, DEPTH_REGION.y, DEPTH_REGION.xsize, DEPTH_REGION.ysize), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, EIGHT));
}

// An exposure in live mode and a live start in single-frame mode switch the
// mode as SetZORVEXStreamMode would: the readings taken once the start has
// begun, and the frame, are those of the mode switched to, with the depth
// set holding through each switch.
TEST_P(Usb2DepthAcrossModes, StartsInTheOtherModeSwitchToIt) {
    const DepthRow& r = GetParam();
    constexpr bool SWITCHES = true;
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, r.live, SWITCHES));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single, SWITCHES));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single, SWITCHES));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, r.live, SWITCHES));
    if (!r.offers16) return;

    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, TWELVE, SWITCHES));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, r.single16, SWITCHES));
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_LIVE, EIGHT, SWITCHES));
    ASSERT_NO_FATAL_FAILURE(expectDepth(ZORVEX_STREAM_SINGLE, EIGHT, SWITCHES));
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2DepthAcrossModes, testing::ValuesIn(DEPTH_ROWS),
                         [](const testing::TestParamInfo<DepthRow>& info) { return std::to_string(info.param.model.type); });

class Usb2EffectiveArea : public Usb2DepthAcrossModes {
protected:
    void expectArea(const Region& expected) {
        Region a{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
                  std::vector<uint32_t>({expected.x, expected.y, expected.xsize, expected.ysize}));
    }

    // The next frame of the mode: the area's size, binned from its start.
    void expectFrameOf(const Region& area, uint32_t bin, uint8_t mode) {
        Picture p;
        if (mode == ZORVEX_STREAM_SINGLE) {
            ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
            ASSERT_EQ(readSingle(&p), 0u);
        } else {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            const uint32_t read = readLive(&p);
            EXPECT_EQ(StopZORVEXLive(h), 0u);
            ASSERT_EQ(read, 0u);
        }
        ASSERT_EQ(p.width, area.xsize);
        ASSERT_EQ(p.height, area.ysize);
        EXPECT_GE(anyFrameShown(p, bin, GetParam().model.originX + area.x * bin, GetParam().model.originY + area.y * bin), 0)
            << "the frame is not the area's";
    }
};

// In either stream mode, a region, then bin 2 with no new region: the area
// is the same part of the image in binned pixels, frames show it, and a
// depth set then keeps it; bin 1 again gives the region back. The whole
// image at bin 2 takes a depth as well.
TEST_P(Usb2EffectiveArea, RegionInForceAfterABinChange) {
    const Region region{100, 80, 320, 240}, binned{50, 40, 160, 120};
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        SCOPED_TRACE(mode == ZORVEX_STREAM_SINGLE ? "single" : "live");
        ASSERT_NO_FATAL_FAILURE(initIn(mode));
        ASSERT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(expectArea(region));
        ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
        ASSERT_NO_FATAL_FAILURE(expectArea(binned));
        ASSERT_NO_FATAL_FAILURE(expectFrameOf(binned, 2, mode));
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        ASSERT_NO_FATAL_FAILURE(expectArea(binned));
        ASSERT_NO_FATAL_FAILURE(expectFrameOf(binned, 2, mode));
        ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        ASSERT_NO_FATAL_FAILURE(expectArea(region));
        ASSERT_NO_FATAL_FAILURE(expectFrameOf(region, 1, mode));
    }

    uint32_t width = 0, height = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, &width, &height, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, width, height), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(expectArea({0, 0, width / 2, height / 2}));
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_NO_FATAL_FAILURE(expectArea({0, 0, width / 2, height / 2}));
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2EffectiveArea, testing::ValuesIn(DEPTH_ROWS),
                         [](const testing::TestParamInfo<DepthRow>& info) { return std::to_string(info.param.model.type); });

}  // namespace
