// Bin-mode and read-mode defaults, reading progress and the settings held in
// the object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "tests/support/LogCapture.h"
#include "tests/zrvbase/TestCamera.h"

namespace {

using zrvbasetest::TestCamera;

TEST(BinMode, DefaultsOffer1x1And2x2) {
    const std::set<uint32_t> both = {CAM_BIN1X1MODE, CAM_BIN2X2MODE};
    const struct {
        const char* name;
        std::set<uint32_t> available;
        uint32_t xbin, ybin;
        uint32_t result;
        uint32_t bin;  // camxbin and camybin afterwards (they start at 3)
        const char* line;
    } rows[] = {
        {"1x1", both, 1, 1, 0, 1, nullptr},
        {"2x2", both, 2, 2, 0, 2, nullptr},
        {"3x3 falls back to 1x1 silently", both, 3, 3, 0, 1, nullptr},
        {"2x1 falls back to 1x1", {CAM_BIN1X1MODE}, 2, 1, 0, 1, nullptr},
        {"1x1 missing", {CAM_BIN2X2MODE}, 1, 1, ZORVEX_ERROR, 3,
         "ZORVEX|ZRVBASE|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?"},
        {"2x2 missing", {CAM_BIN1X1MODE}, 2, 2, ZORVEX_ERROR, 3,
         "ZORVEX|ZRVBASE|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"},
        {"4x4 without a fallback", {}, 4, 4, ZORVEX_ERROR, 3,
         "ZORVEX|ZRVBASE|SetChipBinMode|the settings not support,using the defaut binmode 44"},
        // x * 10 + y wraps to 22 in 32 bits: still an unsupported pair.
        {"pair whose key wraps", both, 429496730, 18, 0, 1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto cam = std::make_unique<TestCamera>();
        cam->available = row.available;
        cam->camxbin = cam->camybin = 3;
        test::LogCapture log;
        EXPECT_EQ(cam->SetChipBinMode(nullptr, row.xbin, row.ybin), row.result);
        EXPECT_EQ(cam->camxbin, row.bin);
        EXPECT_EQ(cam->camybin, row.bin);
        EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetChipBinMode|SetChipBinMode BIN" + std::to_string(row.xbin) +
                                std::to_string(row.ybin)));
        EXPECT_EQ(log.lines().size(), row.line ? 2u : 1u);
        if (row.line) {
            EXPECT_TRUE(log.hasLine(row.line));
        }
    }
}

TEST(ReadModes, ASingleStandardMode) {
    auto cam = std::make_unique<ZRVBASE>();
    cam->ccdimagew = 4144;
    cam->ccdimageh = 2822;
    test::LogCapture log;

    uint32_t count = 9;
    EXPECT_EQ(cam->GetZORVEXNumberOfReadModes(nullptr, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetZORVEXNumberOfReadModes|Total Support Modes 1"));

    uint32_t w = 0, h = 0;
    EXPECT_EQ(cam->GetZORVEXReadModeResolution(nullptr, 0, &w, &h), 0u);
    EXPECT_EQ(w, 4144u);
    EXPECT_EQ(h, 2822u);
    w = h = 7;
    EXPECT_EQ(cam->GetZORVEXReadModeResolution(nullptr, 1, &w, &h), ZORVEX_ERROR);
    EXPECT_EQ(w + h, 14u) << "outputs untouched";

    char name[32];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(cam->GetZORVEXReadModeName(nullptr, 0, name), 0u);
    EXPECT_EQ(std::memcmp(name, "STANDARD MODE", 14), 0);
    EXPECT_EQ(name[14], 'x') << "14 bytes with the terminating zero";
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(cam->GetZORVEXReadModeName(nullptr, 1, name), ZORVEX_ERROR);
    EXPECT_EQ(std::memcmp(name, "NON-EXIST", 10), 0);
    EXPECT_EQ(name[10], 'x');

    EXPECT_EQ(cam->SetZORVEXReadMode(nullptr, 0), 0u);
    EXPECT_EQ(cam->SetZORVEXReadMode(nullptr, 1), ZORVEX_ERROR);
    uint32_t mode = 5;
    EXPECT_EQ(cam->GetZORVEXReadMode(nullptr, &mode), 0u);
    EXPECT_EQ(mode, 0u);
}

TEST(ReadingProgress, DoubleArithmeticAndNothingExpected) {
    auto cam = std::make_unique<ZRVBASE>();
    const struct {
        uint32_t readp, totalp;
        double percent;
    } rows[] = {
        {0, 0, 0.0},  // no counted read yet: no division
        {7, 0, 0.0},
        {50, 200, 25.0},
        {1, 3, 100.0 / 3},
        // readp * 100 does not fit 32 bits here.
        {100000000, 200000000, 50.0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100.0},
    };
    for (const auto& row : rows) {
        cam->readp = row.readp;
        cam->totalp = row.totalp;
        EXPECT_DOUBLE_EQ(cam->GetReadingProgress(nullptr), row.percent) << row.readp << "/" << row.totalp;
        EXPECT_DOUBLE_EQ(cam->readprogress, row.percent);
    }
}

TEST(HeldSettings, SwitchesAndTheirAnswers) {
    auto cam = std::make_unique<ZRVBASE>();
    test::LogCapture log;

    // 1 switches the virtual camera on and 0 off; any other value is refused
    // and leaves the switch as it was.
    const struct {
        double value;
        uint32_t result;
        uint8_t on;
    } vcam[] = {{1.0, 0, 1}, {0.5, ZORVEX_ERROR, 1}, {0.0, 0, 0}, {2.0, ZORVEX_ERROR, 0}, {1.0, 0, 1}};
    for (const auto& row : vcam) {
        EXPECT_EQ(cam->SetVcamOnoff(nullptr, row.value), row.result) << row.value;
        EXPECT_EQ(cam->vcamonoff, row.on) << row.value;
    }

    cam->bayerpattern = 0;
    cam->debayeronoff = 1;
    EXPECT_EQ(cam->SetDebayerOnOff(1), ZORVEX_ERROR) << "a mono camera cannot debayer";
    EXPECT_EQ(cam->debayeronoff, 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetDebayerOnOff|SetDebayerOnOff 1"));
    cam->bayerpattern = 2;
    EXPECT_EQ(cam->SetDebayerOnOff(1), 0u);
    EXPECT_EQ(cam->debayeronoff, 1);

    EXPECT_EQ(cam->SetGPSOn(nullptr, 1), 0u);
    EXPECT_EQ(cam->gpson, 1);
    EXPECT_EQ(cam->SetGPSOn(nullptr, 2), 0u);
    EXPECT_EQ(cam->gpson, 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetGPSOn|SetGPSOn 2"));

    EXPECT_EQ(cam->SetCamViewMode(nullptr, 1.0), 0u);
    EXPECT_EQ(cam->viewmode, 1.0);
    EXPECT_EQ(cam->SetCamViewMode(nullptr, 3.0), 0u);
    EXPECT_EQ(cam->viewmode, 0.0);
    EXPECT_EQ(cam->SetLPMode(nullptr, 1.0), 0u);
    EXPECT_EQ(cam->lpmode, 1);
    EXPECT_EQ(cam->IgnoreOverscanArea(1), 0u);
    EXPECT_EQ(cam->ignoreoverscan, 1);
}

TEST(HeldSettings, GettersAndAreasWithTheirLogLines) {
    auto cam = std::make_unique<ZRVBASE>();
    cam->brightness = 0.25;
    cam->contrast = -0.5;
    cam->camampv = 1;
    cam->viewmode = 1;
    cam->vcamonoff = 1;
    cam->lpmode = 1;
    cam->guideportonoff = 1;
    cam->ddrbuffercap = 77;
    cam->outputbits = 12;
    cam->value56 = 3.5;
    const struct {
        std::function<double(ZRVBASE&)> get;
        double value;
        const char* line;
    } rows[] = {
        {[](ZRVBASE& c) { return c.GetBrightness(); }, 0.25, "ZORVEX|ZRVBASE|GetBrightness|GetBrightness 0.250000"},
        {[](ZRVBASE& c) { return c.GetContrast(); }, -0.5, "ZORVEX|ZRVBASE|GetContrast|GetContrast -0.500000"},
        {[](ZRVBASE& c) { return c.GetAMPV(); }, 1, "ZORVEX|ZRVBASE|GetAMPV|GetAMPV 1.000000"},
        {[](ZRVBASE& c) { return c.GetCamViewModeStatus(); }, 1,
         "ZORVEX|ZRVBASE|GetCamViewModeStatus|GetPreviewMode 1.000000"},
        {[](ZRVBASE& c) { return c.GetVcamOnoff(); }, 1, "ZORVEX|ZRVBASE|GetVcamOnoff|GetVcamOnoff 1"},
        {[](ZRVBASE& c) { return c.GetLPMode(); }, 1, "ZORVEX|ZRVBASE|GetLPMode|GetLPMode 1"},
        {[](ZRVBASE& c) { return c.Getzrvg2GuidePortOnoff(); }, 1,
         "ZORVEX|ZRVBASE|Getzrvg2GuidePortOnoff|Getzrvg2GuidePortOnoff 1"},
        {[](ZRVBASE& c) { return c.GeDDRBufferCap(); }, 77, "ZORVEX|ZRVBASE|GeDDRBufferCap|GetDDRBufferCap 77"},
        // At most the depth of the frames, which it reads.
        {[](ZRVBASE& c) { return c.GetOutputBits(); }, 12, "ZORVEX|ZRVBASE|GetChipBitsMode|GetChipBitsMode 16"},
        {[](ZRVBASE& c) { return c.GetValue56(); }, 3.5, nullptr},
    };
    for (const auto& row : rows) {
        test::LogCapture log;
        EXPECT_EQ(row.get(*cam), row.value);
        EXPECT_EQ(log.lines(), row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{});
    }

    cam->ccdchipw = 13.2;
    cam->ccdchiph = 8.8;
    cam->ccdimagew = 5496;
    cam->ccdimageh = 3672;
    cam->ccdpixelw = cam->ccdpixelh = 2.4;
    cam->cambits = 8;
    test::LogCapture log;
    double cw = 0, ch = 0, pw = 0, ph = 0;
    uint32_t iw = 0, ih = 0, bpp = 0;
    EXPECT_EQ(cam->GetChipInfo(&cw, &ch, &iw, &ih, &pw, &ph, &bpp), 0u);
    EXPECT_EQ(std::vector<double>({cw, ch, pw, ph}), std::vector<double>({13.2, 8.8, 2.4, 2.4}));
    EXPECT_EQ(std::vector<uint32_t>({iw, ih, bpp}), std::vector<uint32_t>({5496, 3672, 8}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetChipInfo|GetChipInfo ccdchipw=13.200000 ccdchiph=8.800000 "
                            "ccdimagew=5496 ccdimageh=3672 ccdpixelw=2.400000 ccdpixelh=2.400000 cambits=8"));
    EXPECT_EQ(cam->GetChipInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);

    cam->onlyStartX = 1;
    cam->onlyStartY = 2;
    cam->onlySizeX = 3;
    cam->onlySizeY = 4;
    cam->overScanStartX = 5;
    cam->overScanStartY = 6;
    cam->overScanSizeX = 7;
    cam->overScanSizeY = 8;
    uint32_t a[4] = {};
    EXPECT_EQ(cam->GetEffectiveArea(&a[0], &a[1], &a[2], &a[3]), 0u);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 4), std::vector<uint32_t>({1, 2, 3, 4}));
    EXPECT_EQ(cam->GetOverScanArea(&a[0], &a[1], &a[2], &a[3]), 0u);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 4), std::vector<uint32_t>({5, 6, 7, 8}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetEffectiveArea|GetEffectiveArea onlyStartX=1 onlyStartY=2 "
                            "onlySizeX=3 onlySizeY=4"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|GetOverScanArea|GetOverScanArea overScanStartX=5 overScanStartY=6 "
                            "overScanSizeX=7 overScanSizeY=8"));
}

}  // namespace
