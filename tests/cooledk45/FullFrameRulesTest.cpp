// The full-frame classes' own rules, on camera objects that reach no camera:
// exposure arithmetic, line lengths, geometry, binning, depth and region
// refusals (the requests they send fail without a device).
#include <gtest/gtest.h>

#include <vector>

#include "cameras/usb3/ZRVG3K45BASE.h"
#include "cameras/usb3/ZRVG3K76BASE.h"
#include "zorvex.h"

namespace {

template <class C>
void initIn(C& cam, uint8_t mode) {
    cam.streammode = mode;
    cam.InitChipRegs(nullptr);
}

struct ExposureRow {
    const char* name;
    bool k45;
    double microseconds;
    int32_t shr;           // 1 for a long exposure
    uint32_t sleepframes;  // frame periods the FPGA counts
    uint32_t vmax;         // lines a frame lasts
};

// K45: a line of 60 us, a frame of 5050 lines (303000 us); K76 single: a
// line of 49.0667 us, 4256 lines. An exposure of less than two frames is
// one frame stretched to it, its shutter line at the lower bound (1); a
// longer one is whole periods of a frame stretched so that they last it:
// 10 s is 166666.7 K45 lines, 33 frames of 5051, and 203804.3 K76 lines,
// 47 frames of 4336.
const ExposureRow EXPOSURES[] = {
    {"K45 short", true, 20000, 4716, 1, 5050},          {"K45 one line", true, 60, 5049, 1, 5050},
    {"K45 one frame", true, 303000, 1, 1, 5051},        {"K45 ten seconds", true, 10e6, 1, 33, 5051},
    {"K76 short", false, 20000, 3848, 1, 4256},         {"K76 ten seconds", false, 10e6, 1, 47, 4336},
};

TEST(FullFrameRules, SingleExposureArithmetic) {
    for (const ExposureRow& row : EXPOSURES) {
        SCOPED_TRACE(row.name);
        ZRVK45C k45;
        ZRVK76C k76;
        ZRVG3FULLFRAMEBASE& cam = row.k45 ? static_cast<ZRVG3FULLFRAMEBASE&>(k45) : k76;
        initIn(cam, 0);
        cam.camtime = row.microseconds;
        cam.BeginSingleExposure(nullptr);
        EXPECT_EQ(cam.shr, row.shr);
        EXPECT_EQ(cam.sleepframes, row.sleepframes);
        EXPECT_EQ(cam.vmax, row.vmax);
        EXPECT_EQ(cam.exposurestate.load(), 1);
    }
}

struct LineRow {
    bool k45;
    uint8_t superSpeed;
    uint32_t bits;
    uint32_t hmax;
};

TEST(FullFrameRules, LiveLineLengthAtTraffic30) {
    const LineRow rows[] = {{true, 0, 16, 49866}, {true, 0, 8, 37578}, {true, 1, 16, 9930},
                            {false, 0, 16, 43312}, {false, 0, 8, 34096}, {false, 1, 8, 9520}};
    for (const LineRow& row : rows) {
        ZRVK45C k45;
        ZRVK76C k76;
        ZRVG3FULLFRAMEBASE& cam = row.k45 ? static_cast<ZRVG3FULLFRAMEBASE&>(k45) : k76;
        initIn(cam, 1);
        cam.is_superspeed = row.superSpeed;
        cam.SetChipBitsMode(nullptr, row.bits);
        cam.SetChipUSBTraffic(nullptr, 30);
        EXPECT_EQ(cam.hmax, row.hmax) << row.k45 << " " << int(row.superSpeed) << " " << row.bits;
    }
}

TEST(FullFrameRules, LiveFullRegionReadsTheMarginsToo) {
    ZRVK45C k45;
    initIn(k45, 1);
    ASSERT_EQ(k45.SetChipResolution(nullptr, 0, 0, 7380, 4908), 0u);
    EXPECT_EQ(std::vector<uint32_t>({k45.chipoutputsizex, k45.chipoutputsizey, k45.roixstart, k45.roiystart,
                                     k45.vmax_ref}),
              std::vector<uint32_t>({7400, 4956, 4, 48, 5050}));
    ZRVK76C k76;
    initIn(k76, 1);
    ASSERT_EQ(k76.SetChipResolution(nullptr, 0, 0, 6036, 4036), 0u);
    EXPECT_EQ(std::vector<uint32_t>({k76.chipoutputsizex, k76.chipoutputsizey, k76.roixstart, k76.roiystart,
                                     k76.vmax_ref}),
              std::vector<uint32_t>({6056, 4084, 4, 48, 4178}));
}

// A region from an odd row reads one row more from the even row above it.
TEST(FullFrameRules, LiveRegionFromAnOddRow) {
    ZRVK45C cam;
    initIn(cam, 1);
    ASSERT_EQ(cam.SetChipResolution(nullptr, 10, 101, 20, 30), 0u);
    EXPECT_EQ(cam.chipoutputsizey, 48u + 1 + 30);
    EXPECT_EQ(cam.roiystart, 49u);
    EXPECT_EQ(cam.roixstart, 14u);
}

// The overscan and the effective area (the readout without its margins,
// whatever the region) at the factors in force, after an init in either
// mode: on the single image it starts past the margins; the live image is
// that area itself, so there it is the whole image.
TEST(FullFrameRules, AreasFollowTheBinning) {
    struct Case {
        uint8_t mode;
        std::vector<uint32_t> atBin1, atBin2;
    };
    const Case cases[] = {{0, {4, 48, 7380, 4908}, {2, 24, 3690, 2454}}, {1, {0, 0, 7380, 4908}, {0, 0, 3690, 2454}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == 0 ? "single-frame init" : "live init");
        ZRVK45C cam;
        initIn(cam, c.mode);
        uint32_t e[4];
        cam.GetEffectiveArea(&e[0], &e[1], &e[2], &e[3]);
        EXPECT_EQ(std::vector<uint32_t>(e, e + 4), c.atBin1);
        ASSERT_EQ(cam.SetChipBinMode(nullptr, 2, 2), 0u);
        uint32_t o[4];
        cam.GetOverScanArea(&o[0], &o[1], &o[2], &o[3]);
        cam.GetEffectiveArea(&e[0], &e[1], &e[2], &e[3]);
        EXPECT_EQ(std::vector<uint32_t>(o, o + 4), std::vector<uint32_t>({174, 3, 1500, 10}));
        EXPECT_EQ(std::vector<uint32_t>(e, e + 4), c.atBin2);
        // The area read is a region the image takes.
        EXPECT_EQ(cam.SetChipResolution(nullptr, e[0], e[1], e[2], e[3]), 0u);
        ASSERT_EQ(cam.SetChipResolution(nullptr, 100, 60, 64, 48), 0u);
        cam.GetEffectiveArea(&e[0], &e[1], &e[2], &e[3]);
        EXPECT_EQ(std::vector<uint32_t>(e, e + 4), c.atBin2);

        EXPECT_EQ(cam.SetChipBinMode(nullptr, 3, 3), ZORVEX_ERROR);
        EXPECT_EQ(cam.camxbin, 2u);
        EXPECT_EQ(cam.SetChipBinMode(nullptr, 5, 7), 0u);
        EXPECT_EQ(cam.camxbin, 1u);
        EXPECT_EQ(cam.camybin, 1u);
    }
}

// A refused region changes nothing, the unbinned region included.
TEST(FullFrameRules, RefusedRegionKeepsTheRegionInForce) {
    for (uint8_t mode : {0, 1}) {
        ZRVK76C cam;
        initIn(cam, mode);
        cam.SetChipBinMode(nullptr, 2, 2);
        ASSERT_EQ(cam.SetChipResolution(nullptr, 4, 6, 100, 50), 0u);
        const std::vector<uint32_t> before = {cam.unbinningx, cam.unbinningy, cam.unbinningxsize, cam.unbinningysize,
                                              cam.roixsize, cam.roiysize};
        EXPECT_EQ(cam.SetChipResolution(nullptr, cam.ccdimagew / 2 - 10, 0, 11, 10), ZORVEX_ERROR);
        EXPECT_EQ(cam.SetChipResolution(nullptr, 0xFFFFFFFFu, 0, 2, 2), ZORVEX_ERROR);
        EXPECT_EQ(std::vector<uint32_t>({cam.unbinningx, cam.unbinningy, cam.unbinningxsize, cam.unbinningysize,
                                         cam.roixsize, cam.roiysize}),
                  before);
    }
}

TEST(FullFrameRules, ViewModeKeepsEightBits) {
    ZRVK45C cam;
    initIn(cam, 1);
    cam.viewmode = 1.0;
    EXPECT_EQ(cam.SetChipBitsMode(nullptr, 16), 0u);
    EXPECT_EQ(cam.cambits, 8u);
    EXPECT_EQ(cam.chipoutputbits, 8u);
    cam.viewmode = 0.0;
    cam.SetChipBitsMode(nullptr, 8);
    EXPECT_EQ(cam.cambits, 8u);
    EXPECT_EQ(cam.chipoutputbits, 14u);
}

TEST(FullFrameRules, ControlsOfBothModels) {
    ZRVK45C k45;
    ZRVK76C k76;
    for (ZRVG3FULLFRAMEBASE* cam : {static_cast<ZRVG3FULLFRAMEBASE*>(&k45), static_cast<ZRVG3FULLFRAMEBASE*>(&k76)}) {
        initIn(*cam, 0);
        EXPECT_EQ(cam->IsChipHasFunction(CAM_BAYERTYPE), 4u);
        EXPECT_EQ(cam->IsChipHasFunction(CONTROL_DDRBUFFERCAP), 0u);
        EXPECT_EQ(cam->IsChipHasFunction(CAM_HUMIDITY), ZORVEX_ERROR);
        EXPECT_EQ(cam->IsChipHasFunction(CAM_BIN3X3MODE), ZORVEX_ERROR);
        double lo = 0, hi = 0, step = 0;
        EXPECT_EQ(cam->GetControlMinMaxStepValue(CONTROL_GAIN, &lo, &hi, &step), 0u);
        EXPECT_EQ(hi, 4027.0);
        EXPECT_EQ(cam->GetControlMinMaxStepValue(CONTROL_SPEED, &lo, &hi, &step), ZORVEX_ERROR);
    }
    double hi = 0;
    initIn(k45, 1);
    k45.GetControlMinMaxStepValue(CONTROL_GAIN, nullptr, &hi, nullptr);
    EXPECT_EQ(hi, 64.0);
    initIn(k76, 1);
    k76.GetControlMinMaxStepValue(CONTROL_GAIN, nullptr, &hi, nullptr);
    EXPECT_EQ(hi, 255.0);
    k76.GetControlMinMaxStepValue(CONTROL_OFFSET, nullptr, &hi, nullptr);
    EXPECT_EQ(hi, 200.0);
    EXPECT_EQ(k45.GetApproxDDRTarget(nullptr), 35781u);
    EXPECT_EQ(k76.GetApproxDDRTarget(nullptr), 24000u);
}

TEST(FullFrameRules, NoClimateSensorReadsZero) {
    ZRVK45C cam;
    initIn(cam, 0);
    double value = 5;
    EXPECT_EQ(cam.GetChipHumidity(nullptr, &value), ZORVEX_ERROR);
    EXPECT_EQ(value, 0.0);
    value = 5;
    EXPECT_EQ(cam.GetChipPressure(nullptr, &value), ZORVEX_ERROR);
    EXPECT_EQ(value, 0.0);
}

}  // namespace
