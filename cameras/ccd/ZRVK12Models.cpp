#include "cameras/ccd/ZRVK12Models.h"

namespace {

const std::vector<uint32_t> PLAIN_CONTROLS = {
    CONTROL_GAIN,     CONTROL_OFFSET,      CONTROL_EXPOSETIME, CONTROL_SPEED,      CONTROL_BITSMODE,
    CONTROL_COOLTEMP, CONTROL_COOLPWM,     CONTROL_COOLPWMSET, CONTROL_CFWORDER,   CONTROL_COOLER,
    CAM_BIN1X1MODE,   CAM_BIN2X2MODE,      CAM_BIN4X4MODE,     CAM_TRIGERFUNCTION, CAM_BITS8,
    CAM_BITS16,       CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME};

// The effective height of the 2x2 row is the project's choice: half of the
// 1x1 row's 1460 lines.
const oldccd::Model K12 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK12", {
        {1, 1, 2048, 1500, 0, 3072000, 2048, 1500, {50, 18, 1940, 1460}, {2000, 30, 20, 1400}},
        {2, 2, 1024, 750, 0, 768000, 1024, 750, {30, 10, 970, 730}, {1010, 15, 10, 700}},
        {2, 4, 1024, 375, 0, 384000, 512, 375, {14, 6, 480, 360}, {500, 7, 8, 350}},
    });
    m.coolReadPauseMs = oldccd::COOL_READ_PAUSE_MS;
    m.focus = {4, 100, 0, 1300, 1300, 1300, 1300, 1, 1, 2048, 200, 2048, 200, 234, 20480, {2000, 7, 20, 180}, 0, true};
    m.controls = PLAIN_CONTROLS;
    m.wheelReported = true;
    m.trigger = true;
    return m;
}();

const oldccd::Model K21 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK21", {
        {1, 1, 2856, 2240, 0, 12794880, 2856, 2240, {50, 19, 2758, 2208}, {17, 19, 20, 2208}},
        {2, 2, 1428, 1120, 0, 3198720, 1428, 1120, {28, 10, 1380, 1104}, {10, 10, 10, 1104}},
        {2, 4, 1536, 560, 0, 1720320, 768, 560, {14, 5, 690, 552}, {1, 5, 10, 552}},
    });
    m.honoursIgnoreOverscan = true;
    m.coolReadPauseMs = oldccd::COOL_READ_PAUSE_MS;
    m.focus = {4, 100, 0, 2040, 2040, 2040, 2040, 1, 1, 2856, 200, 2856, 200, 750, 28560, {2960, 7, 40, 180}, 0,
        false};
    m.controls = PLAIN_CONTROLS;
    m.wheelReported = true;
    m.trigger = true;
    return m;
}();

const oldccd::Model K55 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK55", {
        {1, 1, 3584, 2728, 1045, 71680, 3584, 2728, {50, 25, 3388, 2702}, {17, 25, 20, 2677}},
        {2, 2, 1792, 1364, 1040, 35840, 1792, 1364, {29, 13, 1696, 1350}, {10, 20, 10, 1300}},
        {2, 4, 1792, 682, 1043, 35840, 896, 682, {14, 7, 848, 675}, {4, 22, 8, 650}},
    });
    m.honoursIgnoreOverscan = true;
    m.coolReadPauseMs = oldccd::COOL_READ_PAUSE_MS;
    m.focus = {4, 100, 0, 2528, 2528, 2528, 2528, 1, 1, 3468, 200, 3468, 200, 750, 102400, {17, 7, 20, 180}, 0, false};
    m.controls = PLAIN_CONTROLS;
    m.wheelReported = true;
    m.trigger = true;
    m.exposureLog = " SetExposureTime";
    return m;
}();

// The 1x1 overscan height is the project's choice: twice the 2x2 row's 440.
const oldccd::Model V73P = [] {
    oldccd::Model m = oldccd::ModelOf("VISK73P", {
        {1, 1, 1436, 1050, 0, 3015680, 1436, 1050, {10, 10, 1280, 1024}, {10, 19, 10, 880}},
        {2, 2, 718, 525, 0, 754176, 718, 525, {10, 10, 640, 480}, {10, 19, 10, 440}},
        {2, 4, 718, 262, 0, 376320, 359, 262, {10, 10, 320, 240}, {10, 19, 10, 200}},
    });
    m.honoursIgnoreOverscan = true;
    m.formA = true;
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_COOLER,
        CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BIN4X4MODE, CAM_BITS8, CAM_BITS16, CAM_SINGLEFRAME};
    m.settingsSentAtOnce = true;
    m.refusesLiveStop = true;
    return m;
}();

}  // namespace

VISK73P::VISK73P() : ZRVOLDBASE(V73P) { Describe({1436, 1050, 6.45, 9.2622, 6.7725, 0x82, 1, 90.0, false}); }

ZRVK12::ZRVK12() : ZRVOLDBASE(K12) { Describe({2048, 1500, 4.54, 9.29792, 6.81, 0x82, 0, 20.0, false}); }

ZRVK21::ZRVK21() : ZRVOLDBASE(K21) { Describe({2856, 2240, 4.54, 12.96624, 10.1696, 0x82, 0, 30.0, false}); }

ZRVK55::ZRVK55() : ZRVOLDBASE(K55) { Describe({3584, 2728, 3.69, 13.22496, 10.06632, 0x82, 1, 30.0, false}); }
