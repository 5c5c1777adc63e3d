// The cooled 2112 x 2072 camera: its rows converted by the streamed cameras'
// body, the block sent as the bin mode changes, the focus strip cut from a
// full readout, the PID step with its derivative term, and the cooler calls
// held off while a frame is read.
#include <algorithm>

#include "sim/camera/Thermistor.h"
#include "tests/oldccd/OldCcdFixture.h"
#include "transport/ZRVCAM.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K18 = 70;
constexpr uint32_t K18_PACKET = 40960;

class CooledSquareCcd : public OldCcdFixture {};

TEST_F(CooledSquareCcd, RowsConvertedAndBlockSentWithTheBinMode) {
    ASSERT_NO_FATAL_FAILURE(openModel(K18));
    struct Row {
        uint32_t bin;
        Region region;
        uint32_t camx;  // of the converted frame
    };
    for (const Row& row : {Row{1, {2075, 2049, 37, 23}, 2112}, Row{2, {0, 0, 1056, 1036}, 1056},
                           Row{4, {7, 5, 521, 513}, 528}}) {
        SCOPED_TRACE(testing::Message() << "bin " << row.bin);
        const uint32_t before = camera->blocksReceived();
        ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
        EXPECT_EQ(camera->blocksReceived(), before + 3);
        const Region& r = row.region;
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        device->log().clear();
        Picture p;
        ASSERT_EQ(takeSingle(&p), 0u);
        EXPECT_EQ(p.bpp, 16u);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(b.word20, 0);
        EXPECT_EQ(dataPackets(), (camera->frameBytes() + K18_PACKET - 1) / K18_PACKET);
        const bool pairs = row.bin == 4;
        EXPECT_EQ(b.lineSize, pairs ? 2 * row.camx : row.camx);
        ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) -> uint16_t {
            const uint64_t i = uint64_t(r.y + rr) * row.camx + r.x + c;
            return pairs ? static_cast<uint16_t>((uint32_t(f(2 * i)) + f(2 * i + 1)) / 2) : f(i);
        }));
    }
    // 3x3 is no mode of the camera: refused, no block sent.
    const uint32_t blocks = camera->blocksReceived();
    EXPECT_EQ(SetZORVEXBinMode(h, 3, 3), ZORVEX_ERROR);
    EXPECT_EQ(camera->blocksReceived(), blocks);
    // A speed of the range goes into the block as given, one beyond is
    // refused; the output stays 16-bit.
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 5), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 1), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().speed, 1);
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), ZORVEX_ERROR);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), ZORVEX_ERROR);
}

// The strip is 200 lines around 4y of a full 1x1 readout, with the overscan
// rows that fall inside it; the block goes out at once.
TEST_F(CooledSquareCcd, FocusStripCutFromTheFullReadout) {
    ASSERT_NO_FATAL_FAILURE(openModel(K18));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    struct Row {
        uint32_t y, start;
        Region overscan;
    };
    for (const Row& row : {Row{10, 0, {8, 30, 20, 170}}, Row{250, 900, {8, 0, 20, 200}}, Row{600, 1872, {8, 0, 20, 108}},
                           Row{30, 20, {8, 10, 20, 190}}}) {
        const uint32_t before = camera->blocksReceived();
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, row.y), 0u);
        EXPECT_EQ(camera->blocksReceived(), before + 3);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(std::vector<uint32_t>({b.hbin, b.vbin, b.lineSize, b.verticalSize, b.skipTop, b.skipBottom}),
                  std::vector<uint32_t>({1, 1, 2112, 2072, 0, 0}));
        Region o{};
        ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({o.x, o.y, o.xsize, o.ysize}),
                  std::vector<uint32_t>({row.overscan.x, row.overscan.y, row.overscan.xsize, row.overscan.ysize}))
            << row.y;
    }
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 250), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    ASSERT_EQ(p.width, 2112u);
    ASSERT_EQ(p.height, 200u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(900 + r) * 2112 + c); }));
}

// The first PID step from a drive of 0 carries the derivative term:
// Kp (1 + T / Ti + Td / T) e with Kp 0.4, T 4, Ti 5, Td 0.4.
TEST_F(CooledSquareCcd, PidStepWithItsDerivativeTerm) {
    ASSERT_NO_FATAL_FAILURE(openModel(K18));
    const double target = sim::CameraCooler::kAmbient - 3;
    ASSERT_EQ(ControlZORVEXTemp(h, target), 0u);
    ASSERT_EQ(commands().size(), 1u);
    const double mv = sim::thermistor::countsFromDegrees(sim::CameraCooler::kAmbient) * 1.024;
    const double e = mv - ZRVCAM::degreeToMV(target);
    const double drive = 0.4 * (1 + 4.0 / 5 + 0.4 / 4) * e;
    ASSERT_GT(drive, 1.0);
    ASSERT_LT(drive, 255.0);
    EXPECT_EQ(commands().front(), (std::vector<uint8_t>{1, static_cast<uint8_t>(drive), 0x81}));
}

// While a frame is read the cooler calls stay off the pipes and the manual
// drive is refused; a failed read lets them through again. The camera
// reports no manual drive, so a program cannot reach it: the camera object
// is driven directly.
TEST_F(CooledSquareCcd, CoolerHeldOffWhileAFrameIsReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openModel(K18));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLPWMSET), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 100), ZORVEX_ERROR);
    ZRVBASE* cam = record().qcam.load();
    void* handle = record().handle.load();
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
    camera->holdFrames(true);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    device->log().clear();
    startRead();
    ASSERT_TRUE(test::waitFor([&] { return record().qcam.load()->isreadingout.load() == 1; }, test::CAMERA_PATIENCE_MS));
    EXPECT_EQ(cam->SetChipCoolPWM(handle, 100), ZORVEX_ERROR);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ControlZORVEXTemp(h, -10), 0u);
    GetZORVEXParam(h, CONTROL_COOLTEMP);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(statusReads(), 0u);
    camera->holdFrames(false);
    ASSERT_TRUE(readEnds(test::CAMERA_PATIENCE_MS));
    EXPECT_EQ(readResult, 0u);

    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    device->faults().failBulk(0x82);
    uint32_t w = 0, hh = 0, bpp = 0, ch = 0;
    EXPECT_NE(cam->GetSingleFrame(handle, &w, &hh, &bpp, &ch, frameBuffer()), 0u);
    EXPECT_EQ(cam->isreadingout.load(), 0);
    device->log().clear();
    EXPECT_EQ(cam->SetChipCoolPWM(handle, 100), 0u);
    EXPECT_EQ(commands(), (std::vector<std::vector<uint8_t>>{{1, 100, 0x81}}));
    EXPECT_EQ(cam->SetChipCoolPWM(handle, 100), ZORVEX_ERROR);
}

}  // namespace
