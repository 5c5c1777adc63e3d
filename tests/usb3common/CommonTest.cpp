// The generic USB3 camera class over the simulated generic camera: settings
// that are only stored, the control tables, and live frames with their frame
// number drawn into the picture.
#include <algorithm>
#include <string>

#include "cameras/usb3/ZRVG3COMMON.h"
#include "tests/usb3common/CommonFrames.h"
#include "sim/CameraCatalog.h"
#include "sim/usb3/CommonCamera.h"
#include "tests/support/Usb3CameraFixture.h"
#include "zorvex_sim.h"

namespace {

using namespace usb3sim;
using namespace commontest;

constexpr int32_t COMMON_TYPE = 4046;
// The raw frame the live tests ask for: wide and tall enough for the text.
constexpr uint32_t COMMON_RAW_WIDTH = 256, COMMON_RAW_HEIGHT = 128;

class CommonLargeSensor : public Usb3CameraFixture {
protected:
    ZRVG3COMMON* open() {
        ZRVG3COMMON* cam = plug(std::make_unique<ZRVG3COMMON>(), sim::makeCommonCamera(), COMMON_TYPE);
        EXPECT_EQ(cam->InitChipRegs(handle()), 0u);
        return cam;
    }
};

// Only a control the camera does not have is logged; an id without limits
// is refused.
TEST(CommonClass, ControlTables) {
    ZRVG3COMMON cam;
    test::LogCapture log;
    for (uint32_t id : {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_GAMMA, CONTROL_GAIN, CONTROL_OFFSET,
                        CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_USBTRAFFIC, CAM_BIN1X1MODE,
                        CAM_BIN2X2MODE, CAM_BITS8, CAM_BITS16}) {
        EXPECT_EQ(cam.IsChipHasFunction(id), 0u) << id;
    }
    EXPECT_EQ(cam.IsChipHasFunction(CAM_BAYERTYPE), 4u);
    EXPECT_FALSE(log.contains("IsChipHasFunction"));
    for (uint32_t id : {CONTROL_COOLER, CONTROL_WBRED, CAM_ISCOLOR, CAM_BIN3X3MODE, CONTROL_ST4PORT}) {
        EXPECT_EQ(cam.IsChipHasFunction(id), ZORVEX_ERROR) << id;
    }
    EXPECT_EQ(log.count("ZORVEX|ZRVG3COMMON|IsChipHasFunction|IsChipHasFunction"), 5u);

    double v = 0;
    EXPECT_EQ(cam.GetControlMinMaxStepValue(CAM_SENSORTEMP, &v, &v, &v), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|GetControlMinMaxStepValue|GetControlMinMaxStepValue"));
}

// The simulator's control of the generic camera's frame.
TEST(GenericSimCamera, FrameGeometryControl) {
    EXPECT_EQ(ZSIM_SetGenericCameraFrame(64, 48, 12), -1);
    EXPECT_EQ(ZSIM_SetGenericCameraFrame(65536, 65536, 16), -1) << "over 1 GiB";
    EXPECT_EQ(ZSIM_SetGenericCameraFrame(64, 48, 8), 0);
    const std::shared_ptr<sim::Usb3Camera> camera = sim::makeCommonCamera();
    EXPECT_EQ(camera->productId(), 0x5301);
    const sim::Usb3FrameLayout layout = camera->layout();
    EXPECT_EQ(layout.cols, 64u);
    EXPECT_EQ(layout.rows, 48u);
    EXPECT_EQ(layout.depth, 8u);
    EXPECT_TRUE(sim::hasSimulatedCamera(COMMON_TYPE));
}

TEST_F(CommonLargeSensor, InitAndSettersSendNothing) {
    ZRVG3COMMON* cam = open();
    void* h = handle();
    EXPECT_EQ(cam->chipoutputsizex, 9000u);
    EXPECT_EQ(cam->chipoutputsizey, 7000u);
    EXPECT_EQ(cam->chipoutputbits, 16u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   END"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|SetChipResolution|SetChipResolution x=0 y=0 xsize=9000 ysize=7000"));

    EXPECT_EQ(cam->SetChipGain(h, 50), 0u);
    EXPECT_DOUBLE_EQ(cam->camgain, 50);
    EXPECT_DOUBLE_EQ(cam->camred2green, 2000);
    EXPECT_DOUBLE_EQ(cam->camgreen, 2000);
    EXPECT_DOUBLE_EQ(cam->camblue2green, 2000);
    EXPECT_EQ(cam->SetChipWBRed(h, 11), 0u);
    EXPECT_EQ(cam->SetChipWBGreen(h, 12), 0u);
    EXPECT_EQ(cam->SetChipWBBlue(h, 13), 0u);
    EXPECT_DOUBLE_EQ(cam->camred2green, 11);
    EXPECT_DOUBLE_EQ(cam->camgreen, 12);
    EXPECT_DOUBLE_EQ(cam->camblue2green, 13);
    EXPECT_EQ(cam->SetChipOffset(h, 100), 0u);
    EXPECT_DOUBLE_EQ(cam->camoffset, 100);
    EXPECT_EQ(cam->SetChipExposeTime(h, 5e6), 0u);
    EXPECT_DOUBLE_EQ(cam->camtime, 5e6);
    EXPECT_EQ(cam->SetChipUSBTraffic(h, 40), 0u);
    EXPECT_EQ(cam->SetChipSpeed(h, 1), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|SetChipGain|camgain 50.000000"));

    // 12 bits keeps the depth; the last region is applied again all the same.
    log.clear();
    EXPECT_EQ(cam->SetChipBitsMode(h, 12), 0u);
    EXPECT_EQ(cam->cambits, 16u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|SetChipResolution|SetChipResolution x=0 y=0 xsize=9000 ysize=7000"));
    EXPECT_EQ(cam->SetChipBitsMode(h, 8), 0u);
    EXPECT_EQ(cam->chipoutputbits, 8u);

    EXPECT_EQ(cam->SetChipResolution(h, 1, 0, 9000, 7000), ZORVEX_ERROR);
    EXPECT_EQ(cam->SetChipResolution(h, 0, 0, 9000, 7000), 0u);
    EXPECT_EQ(cam->SetFocusSetting(h, 300, 200), 0u);
    EXPECT_EQ(cam->camx, 728u);
    EXPECT_EQ(cam->camy, 512u);
    EXPECT_EQ(cam->camxbin, 1u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|SetFocusSetting|SetFocusSetting focusCenterX=300 focusCenterY=200"));

    EXPECT_TRUE(driver->log().entries(sim::LogEntry::Kind::Control).empty());
}

struct CommonMode {
    uint32_t bits, bin;
};

class CommonLiveLargeSensor : public CommonLargeSensor, public ::testing::WithParamInterface<CommonMode> {};

TEST_P(CommonLiveLargeSensor, FramesCarryTheirNumber) {
    const CommonMode mode = GetParam();
    ZRVG3COMMON* cam = open();
    void* h = handle();
    ASSERT_EQ(cam->SetChipBitsMode(h, mode.bits), 0u);
    ASSERT_EQ(cam->SetChipBinMode(h, mode.bin, mode.bin), 0u);
    ASSERT_EQ(cam->SetChipResolution(h, 0, 0, COMMON_RAW_WIDTH / mode.bin, COMMON_RAW_HEIGHT / mode.bin), 0u);
    ASSERT_TRUE(sim::setCommonCameraFrame(COMMON_RAW_WIDTH, COMMON_RAW_HEIGHT, mode.bits));
    ASSERT_EQ(cam->BeginLiveExposure(h), 0u);
    EXPECT_TRUE(driver->log().entries(sim::LogEntry::Kind::Control).empty()) << "the camera streams on its own";

    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(p.width, COMMON_RAW_WIDTH / mode.bin);
    ASSERT_EQ(p.height, COMMON_RAW_HEIGHT / mode.bin);
    ASSERT_EQ(p.bpp, mode.bits);

    const int64_t number = frameNumberOf(p, mode.bits, mode.bin, simcam->framesMade());
    ASSERT_GE(number, 0) << "no frame made matches the picture";

    // The text: pixels that differ from the frame lie near (50, 82) and span
    // about as wide as the number's text. (Binned sums of the coordinate
    // pattern mostly saturate and hide it.)
    if (mode.bin == 1) {
        const int64_t counter = counterShown(p, mode.bits, simcam->framesMade());
        ASSERT_GE(counter, 0) << "the picture is not the frame its first bytes number";
        expectTextOf(p, uint32_t(counter), mode.bits);
    }

    EXPECT_EQ(cam->StopLiveExposure(h), 0u);
    EXPECT_EQ(cydev[RECORD].Live.load(), 0);
    EXPECT_EQ(cam->flagquit.load(), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|StopLiveExposure|ZRVG3COMMON StopLiveExposure"));
    EXPECT_FALSE(log.contains("ZRVG3BASE|GetLiveFrame")) << "the live path logs under the class's own name";
}

INSTANTIATE_TEST_SUITE_P(Modes, CommonLiveLargeSensor, ::testing::Values(CommonMode{8, 1}, CommonMode{16, 1}, CommonMode{8, 2}, CommonMode{16, 2}),
                         [](const ::testing::TestParamInfo<CommonMode>& info) {
                             return "Bits" + std::to_string(info.param.bits) + "Bin" + std::to_string(info.param.bin);
                         });

// A single frame takes the shared path: no text is drawn.
TEST_F(CommonLargeSensor, SingleFrameThroughTheSharedPath) {
    ZRVG3COMMON* cam = open();
    void* h = handle();
    ASSERT_EQ(cam->SetChipResolution(h, 0, 0, COMMON_RAW_WIDTH, COMMON_RAW_HEIGHT), 0u);
    ASSERT_TRUE(sim::setCommonCameraFrame(COMMON_RAW_WIDTH, COMMON_RAW_HEIGHT, 16));
    EXPECT_EQ(cam->BeginSingleExposure(h), ZORVEX_READ_DIRECTLY);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    // The big-endian number in raw bytes 0..3 reads as two samples once the byte order is fixed.
    const uint32_t number = p.sample(0, 0) << 16 | p.sample(1, 0);
    EXPECT_LT(number, simcam->framesMade()) << "the frame number in its first bytes";
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = y == 0 ? 2 : 0; x < p.width; ++x) ASSERT_EQ(p.sample(x, y), test::pixel16(x, y, number));
}

}  // namespace
