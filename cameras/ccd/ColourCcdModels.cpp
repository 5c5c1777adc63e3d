// The colour models of the older CCD family: their tables and readouts.
#include "cameras/ccd/ZRVK15L.h"
#include "cameras/ccd/ZRVK24Models.h"

namespace {

using oldccd::ExposureResult;

const std::vector<uint32_t> COLOUR_CONTROLS = {
    CONTROL_GAIN,   CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED,     CONTROL_BITSMODE,       CONTROL_COOLTEMP,
    CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BIN4X4MODE,
    CAM_BITS8,      CAM_BITS16,     CAM_IGNOREOVERSCANAREA, CAM_SINGLEFRAME, CAM_ISCOLOR};

const oldccd::Model K15L = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK15L", {
        {1, 1, 3328, 2030, 1200, 26624, 3328, 2030, {60, 4, 3040, 2024}, {3160, 30, 100, 1950}},
        {2, 2, 1664, 1015, 1120, 26624, 1664, 1015, {34, 2, 1520, 1012}, {1590, 15, 50, 925}},
        {2, 4, 1664, 508, 0, 26624, 832, 508, {17, 1, 760, 506}, {790, 7, 25, 480}},
    });
    m.honoursIgnoreOverscan = true;
    m.regionReadsWholeSensor = true;
    m.exposureResult = ExposureResult::StartOnly;
    m.formA = true;
    m.raisesReadoutFlags = true;
    m.pwmRefusesUnchanged = true;
    m.autoKeepsLastPwm = true;
    m.focus = {2, 100, 0, 815, 915, 750, 815, 2, 2, 1664, 200, 1664, 200, 1120, 26624, {1590, 7, 50, 180}, 0, true};
    m.controls = COLOUR_CONTROLS;
    m.bayerAnswer = 1;
    return m;
}();

const oldccd::Model K24 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK24", {
        {1, 1, 2816, 3964, 1050, 28160, 2816, 3940, {36, 28, 2616, 3900}, {2700, 100, 30, 3800}},
        {1, 2, 2816, 1982, 1050, 28160, 1408, 1970, {18, 7, 1308, 1950}, {1350, 50, 15, 1880}},
        {1, 4, 2816, 992, 1050, 225280, 704, 985, {9, 4, 654, 975}, {670, 25, 7, 960}},
    });
    m.honoursIgnoreOverscan = true;
    m.formA = true;
    m.raisesReadoutFlags = true;
    m.focus = {1, 50, 0, 941, 941, 791, 941, 1, 99, 2816, 100, 1408, 200, 0, 28160, {1350, 7, 15, 180}, 25, false};
    m.controls = COLOUR_CONTROLS;
    m.bayerAnswer = 4;
    m.refusesLiveStop = true;
    return m;
}();

const oldccd::FourChannelLayout K24_LAYOUT{2816,
                                           true,
                                           1408,
                                           1970,
                                           {{1408, 4, false}, {1, 1994, true}, {0, 12, true}, {1408, 1986, false}},
                                           1970,
                                           985,
                                           {0, 12, true},
                                           {1408, 4, false},
                                           {0, 6, true},
                                           {1408, 4, false}};

// The strip's overscan area is the project's choice: its 2x2 row's overscan
// columns over lines 7..186, which lie inside the 1664-wide strip.
const oldccd::Model K64 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK64", {
        {1, 1, 3328, 4680, 1190, 33280, 3328, 4640, {54, 8, 3072, 4608}, {3220, 30, 100, 4560}},
        {1, 2, 3328, 2340, 1190, 33280, 1664, 2320, {27, 10, 1536, 2304}, {1610, 15, 50, 2250}},
        {1, 4, 3328, 1170, 1190, 133120, 832, 1160, {13, 6, 768, 1152}, {804, 7, 20, 1120}},
    });
    m.honoursIgnoreOverscan = true;
    m.formA = true;
    m.focus = {1, 50, 0, 1120, 1120, 970, 1120, 1, 99, 3328, 100, 1664, 200, 0, 332800, {1610, 7, 50, 180}, 25, false};
    m.controls = COLOUR_CONTROLS;
    m.bayerAnswer = 3;
    return m;
}();

const oldccd::FourChannelLayout K64_LAYOUT{3328,
                                           false,
                                           1664,
                                           2320,
                                           {{1664, 14, false}, {1, 2348, true}, {0, 8, true}, {1664, 2354, false}},
                                           2320,
                                           1160,
                                           {0, 14, true},
                                           {1664, 8, false},
                                           {0, 9, true},
                                           {1664, 4, false}};

}  // namespace

ZRVK15L::ZRVK15L() : ZRVOLDBASE(K15L) { Describe({3328, 2030, 7.8, 25.9584, 15.834, 0x82, 0, 25.0, true}); }

void ZRVK15L::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::WeaveTwoFields(data, width, height, skipPixels, RegionScratch());
}

void ZRVK15L::ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::SwapSkipPairSums(data, width, height, skipPixels);
}

FourChannelCcd::FourChannelCcd(const oldccd::Model& model, const oldccd::FourChannelLayout& layout)
    : ZRVOLDBASE(model), layout_(layout) {}

void FourChannelCcd::ConvertDataBIN11(uint8_t* data, uint32_t, uint32_t, uint16_t skipPixels) {
    oldccd::FourChannelFull(data, layout_, ccdreg.VericalSize, skipPixels, RegionScratch());
}

void FourChannelCcd::ConvertDataBIN22(uint8_t* data, uint32_t, uint32_t, uint16_t skipPixels) {
    oldccd::FourChannelBinned(data, layout_, ccdreg.VericalSize, skipPixels, false, RegionScratch());
}

void FourChannelCcd::ConvertDataBIN44(uint8_t* data, uint32_t, uint32_t, uint16_t skipPixels) {
    oldccd::FourChannelBinned(data, layout_, ccdreg.VericalSize, skipPixels, true, RegionScratch());
}

// The whole intermediate frame of the block's lines, which must reach below
// every channel cut of the bin mode; short of that nothing is converted.
uint64_t FourChannelCcd::SamplesRead() const {
    const uint64_t lines = ccdreg.VericalSize;
    const bool strip = camxbin == model_.focus.hbin && camybin == model_.focus.vbin;
    if (!strip && lines < oldccd::LinesCut(layout_, camxbin == camybin ? camxbin : 4)) return UINT64_MAX / 4;
    return layout_.width * lines;
}

void FourChannelCcd::ConvertFrame() {
    if (camxbin == model_.focus.hbin && camybin == model_.focus.vbin) {
        oldccd::FourChannelStrip(rawarray, layout_, ccdreg.VericalSize, ccdreg.SkipPixels, RegionScratch());
        return;
    }
    ZRVOLDBASE::ConvertFrame();
}

ZRVK24::ZRVK24() : FourChannelCcd(K24, K24_LAYOUT) {
    Describe({2816, 3940, 6.05, 17.0368, 23.837, 0x82, 0, 25.0, true});
    ccdreg.Const30 = 100;
}

ZRVK64::ZRVK64() : FourChannelCcd(K64, K64_LAYOUT) { Describe({3328, 4640, 5.12, 17.03936, 23.7568, 0x82, 0, 25.0, true}); }
