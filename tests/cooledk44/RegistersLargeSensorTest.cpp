// What the 4041 camera's class sends, against the simulated camera's
// request log: the sensor table, the live and single timing with their
// worked examples, the colour gain and offset limits, the region fields of
// both modes, and the refused regions.
#include "K44Fixture.h"

namespace {

using namespace k44test;

constexpr uint16_t BANK = 0x81;

class K44RegistersLargeSensor : public K44Test {
protected:
    void* handle() const { return record().handle.load(); }

    // Sensor writes of (register, byte) pairs with their wValue checked.
    Writes sensorWritesIn(uint16_t bank) const {
        Writes out;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            EXPECT_EQ(e.value, bank) << "register " << e.index;
            EXPECT_EQ(e.data.size(), 1u) << "register " << e.index;
            out.emplace_back(e.index, e.data.empty() ? 0 : e.data[0]);
        }
        return out;
    }
};

// A 16-bit quantity to the sensor (low byte first), then its mirror pairs.
struct Mirrored {
    uint16_t sensorReg, mirrorReg;
    uint32_t value;
};
Writes sensorPart(const Mirrored& m) { return {{m.sensorReg, m.value & 0xFF}, {m.sensorReg + 1, m.value >> 8}}; }
Writes mirrorPart(const Mirrored& m) {
    return {{m.mirrorReg, m.sensorReg}, {m.mirrorReg + 1, m.value & 0xFF}, {m.mirrorReg + 2, m.sensorReg + 1},
            {m.mirrorReg + 3, m.value >> 8}};
}
bool contains(const Writes& all, const Writes& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

// The image goes to registers 0..255 in order, then 62 pairs; rows the
// table is known by stand at their places.
TEST_F(K44RegistersLargeSensor, SensorTableCountOrderAndKnownRows) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K44_TYPE));
    device->log().clear();
    ASSERT_EQ(InitZORVEX(h), 0u);
    const Writes all = sensorWritesIn(BANK);
    size_t start = 0;
    while (start < all.size() && !(all[start].first == 0 && start + 1 < all.size() && all[start + 1].first == 1 &&
                                   all[start + 1].second == 0x80)) {
        ++start;
    }
    ASSERT_LE(start + 256 + 62, all.size());
    for (uint16_t r = 0; r < 256; ++r) ASSERT_EQ(all[start + r].first, r) << "image byte " << r;
    const Writes imageHead(all.begin() + long(start), all.begin() + long(start) + 7);
    EXPECT_EQ(imageHead, (Writes{{0, 0x00}, {1, 0x80}, {2, 0x00}, {3, 0x00}, {4, 0x00}, {5, 0x01}, {6, 0xC0}}));
    const Writes pairs(all.begin() + long(start) + 256, all.begin() + long(start) + 256 + 62);
    EXPECT_EQ(Writes(pairs.begin(), pairs.begin() + 7),
              (Writes{{6, 0x00}, {7, 0x00}, {8, 0x20}, {9, 0x00}, {10, 0x02}, {35, 0xFF}, {36, 0x03}}));
    EXPECT_NE(std::find(pairs.begin() + 7, pairs.end() - 10, std::make_pair<uint16_t, uint16_t>(0, 0x0C)),
              pairs.end() - 10);
    EXPECT_NE(std::find(pairs.begin() + 7, pairs.end() - 10, std::make_pair<uint16_t, uint16_t>(1, 0x54)),
              pairs.end() - 10);
    EXPECT_EQ(Writes(pairs.end() - 10, pairs.end()), (Writes{{50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0},
                                                             {56, 0}, {57, 0}, {58, 0}, {1, 0x02}}));
}

// Live, 8 bits, traffic 0, the full height: lines of 720 counts of 0.04 us,
// frames of 3408 lines. Every exposure change programs the camera at once.
TEST_F(K44RegistersLargeSensor, LiveExposureShortAndLong) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(camera().is_superspeed, 1);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, LIVE_W, LIVE_H}));
    EXPECT_EQ(camera().hmax, 720u);
    EXPECT_EQ(camera().vmax_ref, 3408u);
    struct Row {
        double us;
        int32_t shr;
        int sleepFrames, longFlag;
    };
    for (const Row& r : {Row{10000, 3060, 1, 0}, Row{1000000, 1, 10, 1}}) {
        SCOPED_TRACE(r.us);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_EQ(camera().shr, r.shr);
        const Writes fpga = fpgaWrites();
        EXPECT_TRUE(contains(sensorWritesIn(BANK), sensorPart({5, 186, uint32_t(r.shr)})));
        EXPECT_TRUE(contains(fpga, mirrorPart({5, 186, uint32_t(r.shr)})));
        EXPECT_TRUE(contains(fpga, {{56, 0}, {57, uint16_t(r.sleepFrames)}}));
        EXPECT_EQ(lastFpga(54), r.longFlag);
        EXPECT_EQ(lastFpga(8), r.longFlag);
        EXPECT_EQ(lastFpga(35), 1) << "the run starts again";
        // The window: rows from 0, the region's rows and 60 more.
        EXPECT_TRUE(contains(fpga, mirrorPart({11, 190, 0})));
        EXPECT_TRUE(contains(fpga, mirrorPart({13, 194, LIVE_H + 60})));
    }
}

// Single mode, traffic 0: frames of 3500 lines at 1/16.67 us; a long
// exposure's whole frame periods (6 for 1 s) stretch to 3859 lines, so that
// they last the exposure. The frame counts go to 37/38 at the start; an
// unchanged exposure sends only the run, clock, HMAX, VMAX and pulse
// sequence.
TEST_F(K44RegistersLargeSensor, SingleExposureStartsAndTheUnchangedSecondStart) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    EXPECT_EQ(camera().vmax_ref, 3500u);
    struct Row {
        double us;
        int32_t shr;
        uint16_t frameCount;  // 37/38
        int longFlag;
        uint8_t vmaxHigh, vmaxLow;
    };
    for (const Row& r : {Row{10000, 3268, 2, 0, 0x0D, 0xAC}, Row{1000000, 1, 7, 1, 0x0F, 0x13}}) {
        SCOPED_TRACE(r.us);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        device->log().clear();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        EXPECT_EQ(camera().shr, r.shr);
        EXPECT_DOUBLE_EQ(camera().pllratio, 0.05998800239952009);
        const Writes fpga = fpgaWrites();
        EXPECT_TRUE(contains(fpga, {{37, 0}, {38, r.frameCount}, {36, 1}, {55, 2}}));
        EXPECT_EQ(lastFpga(54), r.longFlag);
        EXPECT_EQ(lastFpga(8), r.longFlag);
        EXPECT_TRUE(contains(sensorWritesIn(BANK), sensorPart({5, 186, uint32_t(r.shr)})));

        device->log().clear();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        EXPECT_TRUE(sensorWrites().empty());
        const Writes again = {{11, 3}, {35, 1}, {35, 0}, {26, 0}, {27, 0}, {28, 0x02}, {29, 0xD0}, {22, 0},
                              {23, 0}, {24, r.vmaxHigh}, {25, r.vmaxLow}, {1, 1}, {1, 0}, {35, 1}};
        EXPECT_EQ(fpgaWrites(), again);
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    }
}

// In single mode the gain is the sensor's colour gain (limited to 4095) and
// the FPGA's gain stays 1; the offset is limited to 2047.
TEST_F(K44RegistersLargeSensor, SingleModeGainAndOffsetLimits) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    ZRVG3K44BASE& cam = camera();
    for (const auto& r : {std::make_pair(3000.0, 3000u), std::make_pair(5000.0, 4095u)}) {
        SCOPED_TRACE(r.first);
        device->log().clear();
        ASSERT_EQ(cam.SetChipGain(handle(), r.first), 0u);
        const uint32_t v = r.second;
        EXPECT_EQ(sensorWritesIn(BANK), (Writes{{50, v & 0xFF}, {51, v >> 8}, {52, v & 0xFF}, {53, v >> 8},
                                                {56, v & 0xFF}, {57, v >> 8}, {54, v & 0xFF}, {55, v >> 8}}));
        EXPECT_EQ(lastFpga(18), 1);
        EXPECT_EQ(cam.camred2green, r.first);
        EXPECT_EQ(cam.camgreen, r.first);
        EXPECT_EQ(cam.camblue2green, r.first);
        EXPECT_EQ(cam.camgain, r.first);
    }
    device->log().clear();
    ASSERT_EQ(cam.SetChipOffset(handle(), 3000), 0u);
    EXPECT_EQ(sensorWritesIn(BANK), (Writes{{35, 0xFF}, {36, 0x07}}));
    EXPECT_TRUE(contains(fpgaWrites(), mirrorPart({35, 166, 2047})));
    EXPECT_EQ(cam.camoffset, 3000.0);
}

// Ranges and answers that differ by mode, and the depth rule: 16 bits carry
// 12 significant ones; 12 is no depth of the camera's.
TEST_F(K44RegistersLargeSensor, LimitsTargetAndDepth) {
    struct Row {
        uint8_t mode;
        double gainMax;
    };
    for (const Row& r : {Row{ZORVEX_STREAM_SINGLE, 4020}, Row{ZORVEX_STREAM_LIVE, 255}}) {
        SCOPED_TRACE(int(r.mode));
        ASSERT_NO_FATAL_FAILURE(openIn(r.mode));
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        EXPECT_EQ(max, r.gainMax);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDRLIMIT), 10000.0);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 20), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_USBTRAFFIC), 20.0) << "kept in either mode";
        EXPECT_EQ(camera().IsChipHasFunction(CAM_BAYERTYPE), 4u);
        EXPECT_EQ(camera().IsChipHasFunction(CONTROL_CFWORDER), ZORVEX_ERROR);
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
        EXPECT_EQ(camera().cambits, 8u);
        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        EXPECT_EQ(camera().cambits, 16u);
        EXPECT_EQ(camera().chipoutputbits, 12u);
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        sim::SimBus::instance().unplugAll();
    }
}

// Where a region is cut from the frame in each mode, and the regions that
// do not lie on the image once unbinned: refused, the region in force kept.
// After an init for single frames regions are on the whole sensor in both
// modes (on the live image with the overscan left out); live mode reads the
// part on the live image, and refuses a region with none.
TEST_F(K44RegistersLargeSensor, RegionFieldsAndRefusedRegions) {
    struct Row {
        uint8_t mode;
        uint8_t ignoreOverscan;
        uint32_t roixstart, roiystart, outputRows;
    };
    const Row rows[] = {
        {ZORVEX_STREAM_SINGLE, 1, 4, 82, 3378},
        {ZORVEX_STREAM_SINGLE, 0, 0, 0, 3378},
        {ZORVEX_STREAM_LIVE, 0, 4, 82, 82 + 10 + 18},  // rows 82..99 of the region
    };
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << int(r.mode) << ", overscan left out " << int(r.ignoreOverscan));
        ASSERT_EQ(SetZORVEXStreamMode(h, r.mode), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.ignoreOverscan), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 100, 100), 0u);
        const ZRVG3K44BASE& cam = camera();
        EXPECT_EQ(cam.roixstart, r.roixstart);
        EXPECT_EQ(cam.roiystart, r.roiystart);
        EXPECT_EQ(cam.chipoutputsizey, r.outputRows);
        EXPECT_EQ(cam.chipoutputsizex, SENSOR_W);

        // Too large once unbinned (2 x 2), or beyond the image; live, wholly
        // in the overscan.
        const bool wholeSensor = r.ignoreOverscan == 0;
        const uint32_t w = wholeSensor ? SENSOR_W : LIVE_W, hgt = wholeSensor ? SENSOR_H : LIVE_H;
        ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 10, 10, 50, 40), 0u);
        std::vector<test::Region> refused = {{0, 0, w / 2 + 1, 10}, {0, hgt / 2 - 9, 10, 10}, {1, 0, w / 2, 10}};
        if (r.mode == ZORVEX_STREAM_LIVE) refused.push_back({0, 0, LEFT / 2, 10});
        for (const test::Region& bad : refused) {
            EXPECT_EQ(SetZORVEXResolution(h, bad.x, bad.y, bad.xsize, bad.ysize), ZORVEX_ERROR)
                << bad.x << ", " << bad.y << ", " << bad.xsize << " x " << bad.ysize;
            EXPECT_EQ(cam.unbinningxsize, 100u);
            EXPECT_EQ(cam.unbinningysize, 80u);
        }
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, w / 2, hgt / 2), 0u);
    }
}

}  // namespace
