// Every USB3 camera through the C API: the depth across changes of stream
// mode, by SetZORVEXStreamMode and by the switch an exposure or a live start
// in the other mode makes. Until the program sets a depth, each mode gives
// the depth a plain init in that mode gives; a depth the program set holds
// through every mode change and init. Before each frame (after its start,
// where the start switches) the readings (GetZORVEXChipInfo's bpp,
// CONTROL_BITSMODE, CONTROL_OUTPUTBITS) describe that frame.
#include <string>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

// The depth a plain init gives in each stream mode.
struct InitDepths {
    uint32_t single, live;
};

InitDepths initDepths(uint32_t type) {
    switch (type) {
        case 4036: return {8, 8};
        // These keep the depth they were built with (16) at an init.
        case 4041: case 4043: case 4048: case 4051: case 4053: case 4068: case 4074: return {16, 16};
        default: return {16, 8};
    }
}

class DepthAcrossModes : public RegionTable {
protected:
    const Region r_{200, 160, 64, 48};

    // When the readings are taken: before the frame's start, in the mode in
    // force, or after it, where the start switches the mode.
    enum class Readings { BeforeStart, AfterStart };

    // The readings agree with `bits` and with the next frame of `live`'s
    // mode, whose pixels are checked where the table's rule for that mode
    // holds: the region is given in the image it describes.
    void expectFrameOf(const char* step, bool live, uint32_t bits, Readings when = Readings::BeforeStart) {
        SCOPED_TRACE(step);
        if (when == Readings::BeforeStart) {
            ASSERT_NO_FATAL_FAILURE(expectReadings(live, bits));
        }
        Picture p;
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            if (when == Readings::AfterStart) {
                EXPECT_NO_FATAL_FAILURE(expectReadings(live, bits));
            }
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_EQ(StopZORVEXLive(h), 0u);
        } else {
            platform::clock::setScale(row().singleClockScale != 1 ? row().singleClockScale : row().clockScale);
            const uint32_t begins = exposeSingle();
            EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
            if (when == Readings::AfterStart) {
                EXPECT_NO_FATAL_FAILURE(expectReadings(live, bits));
            }
            const uint32_t read = readSingle(&p);
            platform::clock::setScale(row().clockScale);
            ASSERT_EQ(read, 0u);
        }
        EXPECT_EQ(p.bpp, bits);
        const bool tableImage =
            row().liveWidth == 0 || (row().initOnStreamMode ? live == initLive_ : !initLive_);
        if (tableImage) {
            const Region shown = picture(1, r_, live);
            ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
            EXPECT_GE(frameShown(p, bits, 1, shown, live), 0) << NO_MATCH;
        }
    }

    void expectReadings(bool live, uint32_t bits) {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t width = 0, height = 0, bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bpp), 0u);
        EXPECT_EQ(bpp, bits);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), double(bits));
        const uint32_t significant =
            bits == 8 ? 8 : live && row().liveSignificant != 0 ? row().liveSignificant : row().significant;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_OUTPUTBITS), double(significant));
    }

    // SetZORVEXStreamMode, and InitZORVEX after it when `init`; the region
    // set again after an init.
    void switchTo(uint8_t mode, bool init) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        if (!init) return;
        ASSERT_EQ(InitZORVEX(h), 0u);
        initLive_ = mode == ZORVEX_STREAM_LIVE;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, row().exposureUs), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r_.x, r_.y, r_.xsize, r_.ysize), 0u);
    }

    bool initLive_ = false;
};

TEST_P(DepthAcrossModes, EachModeItsOwnUntilTheProgramSetsOne) {
    const InitDepths depths = initDepths(row().type);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE, true));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("init in live mode", true, depths.live));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE, false));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("single-frame mode after a stop", false, depths.single));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE, false));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("live mode again", true, depths.live));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE, true));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("init in single-frame mode", false, depths.single));
    // The starts in the other mode switch it, as the mode setter would.
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("the switch a live start makes", true, depths.live, Readings::AfterStart));
    ASSERT_NO_FATAL_FAILURE(
        expectFrameOf("the switch an exposure makes", false, depths.single, Readings::AfterStart));

    // A depth the program set: the other one of the mode in force.
    const uint32_t set = depths.single == 8 ? 16 : 8;
    ASSERT_EQ(SetZORVEXBitsMode(h, set), 0u);
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("depth set", false, set));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("the switch a live start makes with the depth set", true, set,
                                          Readings::AfterStart));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE, false));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE, false));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("live mode with the depth set", true, set));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_LIVE, true));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("init in live mode with the depth set", true, set));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("the switch an exposure makes with the depth set", false, set,
                                          Readings::AfterStart));
    ASSERT_NO_FATAL_FAILURE(switchTo(ZORVEX_STREAM_SINGLE, true));
    ASSERT_NO_FATAL_FAILURE(expectFrameOf("init in single-frame mode with the depth set", false, set));
}

INSTANTIATE_TEST_SUITE_P(Usb3, DepthAcrossModes, ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)), usb3RowName);

}  // namespace
