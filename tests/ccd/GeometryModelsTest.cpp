// The geometry-only models: their tables on camera objects, and one of them
// through the C API, reached by the factory's test entry (no scan finds them).
#include <gtest/gtest.h>

#include <memory>

#include "cameras/ccd/GeometryModels.h"
#include "sdk/ModelFactory.h"
#include "tests/support/CameraApiFixture.h"

namespace {

// A scanned type whose simulated camera answers only identification; the
// factory builds the geometry-only class for it.
constexpr uint32_t CARRIER_TYPE = 4007;

std::vector<uint32_t> effective(ZRVBASE& cam) {
    uint32_t a[4] = {};
    cam.GetEffectiveArea(&a[0], &a[1], &a[2], &a[3]);
    return std::vector<uint32_t>(a, a + 4);
}

TEST(GeometryModels, BinRowsStoreTheirGeometryAndAnswerFailure) {
    HELIOK49G helio;
    EXPECT_EQ(helio.SetChipBinMode(nullptr, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<uint32_t>({helio.camx, helio.camy, helio.camxbin}), std::vector<uint32_t>({1792, 1287, 2}));
    EXPECT_EQ(effective(helio), std::vector<uint32_t>({24, 17, 1668, 1248}));
    ZRVK84G k84;
    EXPECT_EQ(k84.SetChipBinMode(nullptr, 1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<uint32_t>({k84.camx, k84.camy, k84.psize}), std::vector<uint32_t>({848, 640, 1024}));
    EXPECT_EQ(k84.SetChipBinMode(nullptr, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(k84.camx, 3392u);
    ZRVK27G k27;
    EXPECT_EQ(k27.SetChipBinMode(nullptr, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(k27.camxbin, 8u);
    EXPECT_EQ(std::vector<uint32_t>({k27.joinStartX, k27.joinSizeX, k27.joinSizeY}), std::vector<uint32_t>({2489, 144, 416}));
    EXPECT_EQ(k27.camx, 4960u) << "the image stays";
    ZRVK91G k91;
    k91.SetChipBinMode(nullptr, 4, 4);
    EXPECT_EQ(k91.joinSizeX, 128u);
}

TEST(GeometryModels, AvailabilityRangesSpeedAndUnits) {
    HELIOK49G helio;
    ZRVK84G k84;
    ZRVK91G k91;
    ZRVK62GX k62;
    EXPECT_EQ(helio.IsChipHasFunction(CONTROL_CFWORDER), 0u);
    EXPECT_EQ(k84.IsChipHasFunction(CONTROL_CFWORDER), 0xFFFFFFFFu);
    EXPECT_EQ(k84.IsChipHasFunction(CAM_BAYERTYPE), 3u);
    EXPECT_EQ(helio.IsChipHasFunction(CAM_BIN3X3MODE), 0xFFFFFFFFu);
    EXPECT_EQ(k62.IsChipHasFunction(CONTROL_COOLPWM), 0u);
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(k84.GetControlMinMaxStepValue(CONTROL_GAIN, &lo, &hi, &step), 0u);
    EXPECT_EQ(hi, 100);
    ASSERT_EQ(k62.GetControlMinMaxStepValue(CONTROL_COOLTEMP, &lo, &hi, &step), 0u);
    EXPECT_EQ(std::vector<double>({lo, hi, step}), std::vector<double>({0, 255, 1}));
    EXPECT_EQ(k62.GetControlMinMaxStepValue(CONTROL_COOLPWM, &lo, &hi, &step), 0xFFFFFFFFu);
    EXPECT_EQ(helio.GetControlMinMaxStepValue(CONTROL_COOLTEMP, &lo, &hi, &step), 0xFFFFFFFFu);
    EXPECT_EQ(k84.SetChipSpeed(nullptr, 2), 0u);
    EXPECT_EQ(helio.SetChipSpeed(nullptr, 2), 0xFFFFFFFFu);
    k91.SetChipExposeTime(nullptr, 2e6);
    k62.SetChipExposeTime(nullptr, 2e6);
    EXPECT_EQ(k91.GetChipExposeTime(nullptr), 2000);
    EXPECT_EQ(k62.GetChipExposeTime(nullptr), 2e6);
    // A re-apply keeps the stored exposure (milliseconds go back as microseconds).
    EXPECT_EQ(k91.InitChipRegs(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(k91.InitChipRegs(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(k91.GetChipExposeTime(nullptr), 2000);
    EXPECT_EQ(helio.SetChipCoolPWM(nullptr, 50), 0xFFFFFFFFu);
    EXPECT_EQ(helio.AutoTempControl(nullptr, -5), 0u);
    EXPECT_EQ(helio.GetChipCoolTargetTemp(nullptr), -5);
    EXPECT_EQ(helio.GetChipCoolTemp(nullptr), 0.0);
}

TEST(GeometryModels, FocusWindowAndFullImageRegion) {
    const struct {
        uint32_t y;
        uint16_t top, bottom;
    } cases[] = {{20, 0, 2374}, {300, 1100, 1074}, {569, 2474, 0}};
    for (const auto& c : cases) {
        ZRVK60GX cam;
        ASSERT_EQ(cam.SetFocusSetting(nullptr, 0, c.y), 0u);
        EXPECT_EQ(cam.ccdreg.SKIP_TOP, c.top) << c.y;
        EXPECT_EQ(cam.ccdreg.SKIP_BOTTOM, c.bottom) << c.y;
        EXPECT_EQ(cam.ccdreg.SkipPixels, 1120);
        EXPECT_EQ(cam.ccdreg.Const30, 20);
        EXPECT_EQ(std::vector<uint32_t>({cam.camx, cam.camy}), std::vector<uint32_t>({3584, 200}));
    }
    ZRVK84G k84;
    ASSERT_EQ(k84.SetChipResolution(nullptr, 10, 20, 30, 40), 0u);
    EXPECT_EQ(std::vector<uint32_t>({k84.roixstart, k84.roiystart, k84.roixsize, k84.roiysize}),
              std::vector<uint32_t>({0, 0, 3378, 2560}));
}

class GeometryApi : public test::CameraApiFixture {
protected:
    void TearDown() override {
        test::CameraApiFixture::TearDown();
        RegisterTestModelClass(CARRIER_TYPE, nullptr);
    }
};

// Through the C API: an exposure starts at once and the frame answers
// success without pixels, also after a cancel; the largest model reports
// its image size.
TEST_F(GeometryApi, ExposureAndFrameWithoutPixels) {
    RegisterTestModelClass(CARRIER_TYPE, [] { return new ZRVK62GX; });
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(CARRIER_TYPE));
    InitZORVEX(h);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 2000), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 2000);
    test::Picture p;
    for (const char* after : {"the first exposure", "a cancel"}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(ExpZORVEXSingleFrame(h), 0u);
        EXPECT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    }
    EXPECT_EQ(std::vector<uint32_t>({p.width, p.height, p.bpp, p.channels}), std::vector<uint32_t>({8400, 6220, 16, 1}));
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXReadingProgress(h), 100.0);
}

}  // namespace
