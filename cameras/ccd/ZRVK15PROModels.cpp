#include "cameras/ccd/ZRVK15PROModels.h"

#include <cstdio>

#include "cameras/ccd/CcdAnswers.h"

namespace {

using oldccd::ExposureResult;

const oldccd::Model K15PRO = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK15PRO", {
        {1, 1, 6656, 1015, 1500, 26624, 3328, 2030, {28, 12, 3040, 2016}, {3160, 30, 100, 1950}},
        {2, 1, 3328, 1015, 1250, 26624, 1664, 1015, {17, 6, 1520, 1008}, {1590, 15, 50, 925}},
        {2, 2, 3328, 507, 0, 3375104, 832, 507, {17, 2, 760, 504}, {790, 7, 25, 480}},
    });
    m.exposureResult = ExposureResult::AlwaysZero;
    m.formA = true;
    m.pwmRefusesUnchanged = true;
    m.focus = {2, 50, 50, 915, 965, 865, 965, 1, 1, 6656, 100, 3328, 200, 0, 4096, {3160, 7, 100, 180}, 25, false};
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_COOLTEMP,
        CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BIN4X4MODE,
        CAM_BITS8, CAM_BITS16, CAM_SINGLEFRAME};
    m.refusesLiveStop = true;
    return m;
}();

// The same sensor and setters: it reports the same controls (the project's
// choice), and reads no temperature at its first set-up.
const oldccd::Model K15 = [] {
    oldccd::Model m = K15PRO;
    m.name = "ZRVK15";
    m.initReadsTemperature = false;
    return m;
}();

}  // namespace

SideBySideFieldCcd::SideBySideFieldCcd(const oldccd::Model& model) : ZRVOLDBASE(model) {}

// The row's helper for the whole frame: (1, 2) and every other pair but
// (1, 1) and (2, 2) take the 4x4 row.
uint32_t SideBySideFieldCcd::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    ZRVOLDBASE::SetChipBinMode(handle, xbin, ybin);
    std::printf("Current bin mode is xbin:%d ybin:%d\n", static_cast<int>(camxbin), static_cast<int>(camybin));
    return 0;
}

// Each output pixel is one sample in 1x1, a pair in 2x2 and four in 4x4.
uint64_t SideBySideFieldCcd::SamplesRead() const {
    const uint64_t image = uint64_t(camx) * camy;
    if (camxbin == 1 && camybin == 1) return image;
    if (camxbin == 2 && camybin == 2) return 2 * image;
    return 4 * image;
}

// The helpers of these models also leave a focus strip's block fields.
uint32_t SideBySideFieldCcd::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t r = ZRVOLDBASE::SetChipResolution(handle, x, y, xsize, ysize);
    if (r != 0) return r;
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    ccdreg.FrameModeFlag = 1;
    ccdreg.Word20 = 1;
    ccdreg.Const30 = 30;
    return 0;
}

void SideBySideFieldCcd::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SplitGroupsOfFour(data, width, height, skipPixels, RegionScratch());
}

void SideBySideFieldCcd::ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipSums(data, width, height, skipPixels, 2);
}

void SideBySideFieldCcd::ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipSums(data, width, height, skipPixels, 4);
}

// The strip keeps the leading samples of the bin mode in force.
uint32_t SideBySideFieldCcd::SetFocusSetting(void* handle, uint32_t x, uint32_t y) {
    const uint16_t skip = ccdreg.SkipPixels;
    ZRVOLDBASE::SetFocusSetting(handle, x, y);
    ccdreg.SkipPixels = skip;
    ccdreg.Word20 = 1;
    return ccd::FAILED;
}

ZRVK15PRO::ZRVK15PRO() : SideBySideFieldCcd(K15PRO) { Describe({3328, 2030, 7.8, 24.0, 16.4, 0x82, 1, 25.0, false}); }

ZRVK15::ZRVK15() : WithBaseAccessories<SideBySideFieldCcd>(K15) { Describe({3328, 2030, 7.8, 24.0, 16.4, 0x82, 1, 50.0, false}); }
