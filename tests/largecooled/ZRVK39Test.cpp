// The 4096 x 2048 camera of three read modes through the C API: its gain
// pairs and lists, single frames in each read mode (8 or 4 lanes), live
// frames, none dropped after a change, the partial readout of a camera
// that reports it (the region's rows only), and the cooler and filter wheel.
#include "LargeCooledFixture.h"
#include "sim/Identification.h"
#include "sim/cooled/CooledCamera.h"

namespace {

using namespace largecooled;

class ZRVK39LargeSensor : public LargeCooled {
protected:
    // Opened in single-frame mode with the read mode set before the initialisation.
    void openInMode(uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(K39.type, "0123"));
        ASSERT_EQ(SetZORVEXReadMode(h, mode), 0u);
        initSingle();
    }
    void initSingle() {
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        device->log().clear();
    }
    // A camera that reports the partial readout (info item 6 = 1).
    void openPartial(uint32_t mode) {
        sim::CooledModel model = *sim::findCooledModel(K39.type);
        model.windowed = true;
        model.partialInfo = 1;
        const std::shared_ptr<sim::Usb3Camera> camera = sim::makeCooledCamera(model);
        device = sim::plugCyUsbCamera({0x1618, model.product, 0, 0, true}, {0x01, 0x23},
                                      [camera](uint16_t, uint16_t) { return camera; });
        ASSERT_NE(device, nullptr);
        simcam = camera.get();
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(SetZORVEXReadMode(h, mode), 0u);
        initSingle();
    }
    uint32_t single(Picture* p) {
        SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000);
        platform::clock::setScale(10);
        const uint32_t r = ExpZORVEXSingleFrame(h) == 0 ? readSingle(p) : ZORVEX_ERROR;
        platform::clock::setScale(1);
        return r;
    }
};

// Gain 63 -> (63, 8), 64 -> (63, 9), 263 -> (63, 208), the pair three
// times; the read modes' names and sizes; the fixed pressure; depth 12 is 8.
TEST_F(ZRVK39LargeSensor, GainsListsAndModes) {
    ASSERT_NO_FATAL_FAILURE(openInMode(0));
    const std::pair<double, std::vector<uint16_t>> rows[] = {
        {63, {63, 8, 63, 8, 63, 8}}, {64, {63, 9, 63, 9, 63, 9}}, {263, {63, 208, 63, 208, 63, 208}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), row.second);
    }
    char name[64] = {};
    uint32_t w = 0, hh = 0;
    ASSERT_EQ(GetZORVEXReadModeName(h, 2, name), 0u);
    EXPECT_STREQ(name, "STD MODE HGC");
    ASSERT_EQ(GetZORVEXReadModeResolution(h, 1, &w, &hh), 0u);
    EXPECT_EQ(w, 2048u);
    EXPECT_EQ(GetZORVEXReadModeName(h, 3, name), 0xFFFF);
    EXPECT_STREQ(name, "NON-EXIST");
    double pressure = 0;
    EXPECT_EQ(GetZORVEXPressure(h, &pressure), 0u);
    EXPECT_EQ(pressure, 1000.5);
    // A depth the camera does not offer is refused and the depth stays.
    const double depth = GetZORVEXParam(h, CONTROL_BITSMODE);
    EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), depth);
}

// Each read mode: FPGA 96 set, the frame put back from its lanes.
TEST_F(ZRVK39LargeSensor, SingleFramesInEachReadMode) {
    const Region regions[] = {{3000, 1000, 100, 40}, {1100, 9, 64, 30}, {7, 2000, 40, 48}};
    for (uint32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(openInMode(mode));
        EXPECT_EQ(simcam->registers().fpga[96], mode);
        if (mode != 0) {
            EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 4096, 2048), ZORVEX_ERROR);
        }
        ASSERT_NO_FATAL_FAILURE(setUp(16, 1, regions[mode]));
        Picture p;
        ASSERT_EQ(single(&p), 0u);
        expectSensor(p, 1, regions[mode].x, regions[mode].y);
        TearDown();
        SetUp();
    }
}

// Partial readout: the region's rows only (A2 rows 500 from row 100), and
// a binned window whose unbinned size exceeds the image is refused.
TEST_F(ZRVK39LargeSensor, PartialReadout) {
    ASSERT_NO_FATAL_FAILURE(openPartial(1));
    const Region r{0, 100, 2048, 500};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    const std::vector<sim::LogEntry> blocks = controls(0xD1);
    bool a2 = false;
    for (const sim::LogEntry& e : blocks) {
        if (e.data.size() >= 10 && e.data[0] == 0xA2) {
            a2 = (e.data[6] << 8 | e.data[7]) == 500 && (e.data[8] << 8 | e.data[9]) == 100;
        }
    }
    EXPECT_TRUE(a2);
    Picture p;
    ASSERT_EQ(single(&p), 0u);
    EXPECT_EQ(p.height, r.ysize);
    // Row 0 of the output carries the frame counter.
    expectSensor(p, 1, r.x, r.y, [](uint32_t, uint32_t j) { return j == 0; });
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 1500, 100), ZORVEX_ERROR);
}

// Live frames: after a gain change none read is dropped, and the first
// delivered was made after it.
TEST_F(ZRVK39LargeSensor, LiveFirstFrameAfterAChangeIsNew) {
    ASSERT_NO_FATAL_FAILURE(openIn(K39, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 100000), 0u);
    const Region r{513, 1000, 40, 20};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    int skipped = 0;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 70), 0u);
    const uint32_t made = simcam->framesMade();
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0);
    EXPECT_GE(expectSensor(p, 1, r.x, r.y), int64_t(made));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The camera-side cooler reaches its target and the wheel on the camera's
// port moves to the ordered slot, as on the other cooled cameras.
TEST_F(ZRVK39LargeSensor, CoolerAndFilterWheel) {
    ASSERT_NO_FATAL_FAILURE(openInMode(0));
    ASSERT_NO_FATAL_FAILURE(expectCoolerReaches(-10));
    ASSERT_NO_FATAL_FAILURE(expectWheelMovesTo('5', false));
}

}  // namespace
