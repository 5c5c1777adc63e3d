// ZRVG3K63C: region logic, depth switch, focus strip, the
// exposure setter that keeps the exposure, the first set-up stopping at the
// traffic step, and frame reads that fail instead of reporting a frame.
#include "SensorFixture.h"
#include "cameras/usb3/ZRVG3K63C.h"

namespace {

using namespace sensortest;

// Nothing is sent; live frame sizes follow the request's size, and a repeat
// (binning alike) changes nothing.
TEST(K63CModel, RegionLogic) {
    test::LogCapture log;
    ZRVG3K63C cam;
    struct Row {
        const char* name;
        uint8_t mode;
        uint32_t bin;
        Region region;
        uint32_t outX, outY;
    };
    const Row rows[] = {
        {"live, whole sensor", 1, 1, {0, 0, 1952, 1237}, 1952, 1237},
        {"live 640 x 480", 1, 1, {0, 0, 640, 480}, 3096, 2095},
        {"live 300 x 200 keeps the frame", 1, 1, {10, 10, 300, 200}, 3096, 2095},
        {"live whole sensor again", 1, 1, {0, 0, 1952, 1237}, 1952, 1237},
        {"live 320 x 239 keeps the frame", 1, 1, {0, 0, 320, 239}, 1952, 1237},
        {"single, whole sensor", 0, 1, {0, 0, 1952, 1237}, 3096, 2095},
        {"live 320 x 240", 1, 1, {0, 0, 320, 240}, 3096, 2095},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam.streammode = r.mode;
        EXPECT_EQ(cam.SetChipResolution(nullptr, r.region.x, r.region.y, r.region.xsize, r.region.ysize), 0u);
        EXPECT_EQ(cam.chipoutputsizex, r.outX);
        EXPECT_EQ(cam.chipoutputsizey, r.outY);
        EXPECT_EQ(std::vector<uint32_t>({cam.roixstart, cam.roiystart, cam.roixsize, cam.roiysize, cam.camx}),
                  std::vector<uint32_t>({r.region.x, r.region.y, r.region.xsize, r.region.ysize, r.region.xsize}));
    }
    EXPECT_EQ(cam.psize, 320u * 8 * 240 / 8);

    cam.streammode = 1;
    EXPECT_EQ(cam.SetChipResolution(nullptr, 0, 0, 320, 240), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K63C|SetChipResolution|the resolution seems like the last time"));
    // After a bin change the same request is a new one.
    cam.chipoutputsizex = 0;
    cam.SetChipBinMode(nullptr, 2, 2);
    EXPECT_EQ(cam.SetChipResolution(nullptr, 0, 0, 320, 240), 0u);
    EXPECT_EQ(cam.chipoutputsizex, 3096u);

    EXPECT_EQ(cam.SetChipResolution(nullptr, 1, 0, 1952, 10), FAILED);
    EXPECT_EQ(cam.SetChipResolution(nullptr, 0, 0xFFFFFFF0u, 10, 0x20), FAILED);
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZRVG3K63C|SetChipResolution|x + xsize > ZRVG3K63C_MAX_WIDTH || y + ysize > ZRVG3K63C_MAX_HEIGHT"));
}

// A 728 x 200 strip around row y; the strip never starts above row 0.
TEST(K63CModel, FocusStrip) {
    ZRVG3K63C cam;
    struct Row {
        uint32_t y, first;
    };
    for (const Row& r : {Row{300, 200}, Row{450, 312}, Row{412, 312}, Row{100, 0}, Row{40, 0}, Row{0xFFFFFFF0u, 312}}) {
        EXPECT_EQ(cam.SetFocusSetting(nullptr, 5, r.y), 0u);
        EXPECT_EQ(cam.roiystart, r.first) << r.y;
        EXPECT_EQ(cam.roiystart + cam.roiysize - 1, r.first + 199) << r.y;
        EXPECT_EQ(cam.roixsize, 728u);
        EXPECT_EQ(cam.camy, 512u);
    }
}

class K63CCamera : public usb3test::Usb3CameraTest<ZRVG3K63C> {
protected:
    std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) override {
        return sim::makeUncooledSensorCamera(type);
    }
    std::unique_ptr<ZRVG3K63C> modelObject(uint32_t) override { return std::make_unique<ZRVG3K63C>(); }
};

// 12 selects 16-bit samples, 16 selects 8-bit ones; the depth flag goes to
// the camera and the stored settings are sent again, which fails at the
// traffic step (the class offers the control but has no setter for it).
TEST_F(K63CCamera, DepthSwitch) {
    ASSERT_NO_FATAL_FAILURE(plug(4031));
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1952, 1237), 0u);
    struct Row {
        uint32_t bits, cambits;
        uint8_t flag;
    };
    for (const Row& r : {Row{12, 16, 1}, Row{16, 8, 0}, Row{8, 8, 0}}) {
        driver->log().clear();
        EXPECT_EQ(cam->SetChipBitsMode(handle(), r.bits), FAILED) << r.bits;
        EXPECT_EQ(cam->cambits, r.cambits);
        EXPECT_EQ(controls(0xD1).at(0).data, Bytes{r.flag});
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K63C|SetChipBitsMode|16bits mode"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetChipUSBTraffic|Not implemented"));
}

// The first set-up sets the geometry, then stops at the traffic step.
TEST_F(K63CCamera, FirstSetUpStopsAtTheTrafficStep) {
    ASSERT_NO_FATAL_FAILURE(plug(4031));
    EXPECT_EQ(cam->InitChipRegs(handle()), FAILED);
    EXPECT_EQ(cam->cambits, 8u);
    EXPECT_EQ(cam->chipoutputsizex, 1952u);
    EXPECT_EQ(cam->roixsize, 1952u);
    EXPECT_TRUE(controls(0xB8).empty());
}

// The exposure setter keeps 20000 us and sends nothing; gain and offset are
// stored only.
TEST_F(K63CCamera, SettersSendNothing) {
    ASSERT_NO_FATAL_FAILURE(plug(4031));
    EXPECT_EQ(cam->SetChipExposeTime(handle(), 5e6), 0u);
    EXPECT_EQ(cam->camtime, 20000.0);
    EXPECT_EQ(cam->SetChipGain(handle(), 50), 0u);
    EXPECT_EQ(cam->camgain, 50.0);
    EXPECT_EQ(cam->SetChipOffset(handle(), 9), 0u);
    EXPECT_EQ(cam->camoffset, 9.0);
    EXPECT_TRUE(driver->log().entries(sim::LogEntry::Kind::Control).empty());
}

// No stream format: the camera never streams, and the frame reads fail with
// the caller's buffer untouched instead of reporting a frame.
TEST_F(K63CCamera, FrameReadsFailCleanly) {
    ASSERT_NO_FATAL_FAILURE(plug(4031));
    cam->InitChipRegs(handle());
    EXPECT_EQ(cam->BeginLiveExposure(handle()), FAILED);
    Bytes buffer(64, 0xA5);
    uint32_t w = 7, h = 7, bpp = 7, channels = 7;
    EXPECT_EQ(cam->GetLiveFrame(handle(), &w, &h, &bpp, &channels, buffer.data()), FAILED);
    EXPECT_EQ(cam->BeginSingleExposure(handle()), FAILED);
    EXPECT_EQ(cam->GetSingleFrame(handle(), &w, &h, &bpp, &channels, buffer.data()), FAILED);
    EXPECT_EQ(buffer, Bytes(64, 0xA5));
    EXPECT_EQ(std::vector<uint32_t>({w, h, bpp, channels}), std::vector<uint32_t>({7, 7, 7, 7}));
    Sleep(100);
    EXPECT_EQ(simcam->framesMade(), 0u);
    EXPECT_EQ(cam->StopLiveExposure(handle()), 0u);
}

}  // namespace
