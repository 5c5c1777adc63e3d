#include "cameras/ccd/TopDownCcdModels.h"

#include <algorithm>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/ZRVK16S.h"
#include "core/Log.h"

namespace {

using oldccd::BlockSender;
using oldccd::ExposureResult;

const std::vector<uint32_t> K13_CONTROLS = {
    CONTROL_GAIN,     CONTROL_OFFSET,  CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_BITSMODE, CONTROL_COOLTEMP,
    CONTROL_COOLPWM,  CONTROL_COOLPWMSET, CONTROL_CFWORDER, CONTROL_COOLER, CAM_BIN1X1MODE,   CAM_BIN2X2MODE,
    CAM_BIN3X3MODE,   CAM_BIN4X4MODE,  CAM_BITS8,          CAM_BITS16,       CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME};

// 3x3 is offered as the rows have it.
const std::vector<uint32_t> K20_CONTROLS = {
    CONTROL_GAIN,    CONTROL_OFFSET,     CONTROL_EXPOSETIME, CONTROL_SPEED,  CONTROL_BITSMODE, CONTROL_COOLTEMP,
    CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_CFWORDER,   CONTROL_COOLER, CAM_BIN1X1MODE,   CAM_BIN2X2MODE,
    CAM_BIN3X3MODE,  CAM_BIN4X4MODE,     CAM_SHUTTER,        CAM_TRIGERFUNCTION, CAM_BITS8,    CAM_BITS16,
    CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME};

// Rows give the full line count as their height.
const oldccd::Model K13 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK13", {
        {1, 1, 3108, 3086, 0, 40960, 3108, 3086, {44, 22, 3056, 3056}, {14, 30, 5, 3050}},
        {2, 2, 1556, 1543, 0, 40960, 1556, 1543, {27, 11, 1528, 1528}, {5, 15, 2, 1500}},
        {3, 3, 1040, 1029, 0, 4096, 1040, 1029, {20, 3, 1018, 1018}, {15, 7, 3, 950}},
        {4, 4, 784, 778, 0, 4096, 784, 778, {19, 4, 764, 764}, {13, 5, 2, 750}},
    });
    m.sender = BlockSender::New;
    m.focus = {4, 100, 0, 2886, 2886, 2886, 2886, 1, 1, 3108, 200, 3108, 200, 0, 4096, {14, 7, 5, 180}, 0, false};
    m.controls = K13_CONTROLS;
    m.wheelReported = true;
    m.focusTrimsExposure = true;
    return m;
}();

const oldccd::Model K20 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK20", {
        {1, 1, 4144, 4128, 0, 7168, 4144, 4128, {44, 8, 4100, 4120}, {26, 30, 10, 4000}},
        {2, 2, 2072, 2064, 0, 7168, 2072, 2064, {28, 4, 2044, 2060}, {16, 15, 7, 2000}},
        {3, 3, 1380, 1376, 0, 4096, 1380, 1376, {20, 3, 1018, 1018}, {15, 15, 2, 1300}},
        {4, 4, 1036, 1032, 0, 4096, 1036, 1032, {20, 8, 1016, 1024}, {13, 7, 2, 1000}},
    });
    m.sender = BlockSender::New;
    m.focus = {4, 100, 0, 3928, 3928, 3928, 3928, 1, 1, 4144, 200, 4144, 200, 0, 7168, {26, 10, 30, 180}, 0, false};
    m.controls = K20_CONTROLS;
    m.wheelReported = true;
    m.focusTrimsExposure = true;
    m.trigger = true;
    return m;
}();

const oldccd::Model K77 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK77", {
        {1, 1, 4096, 2720, 0, 40960, 4096, 2720, {34, 17, 4032, 2688}, {4072, 17, 14, 2688}},
        {2, 2, 2048, 1360, 0, 20480, 2048, 1360, {22, 9, 2016, 1344}, {2041, 5, 15, 1340}},
        {3, 3, 1368, 906, 0, 10240, 1368, 906, {18, 6, 1344, 896}, {1364, 2, 15, 850}},
        {4, 4, 1024, 680, 0, 10240, 1024, 680, {15, 5, 1008, 672}, {2, 3, 7, 650}},
    });
    m.sender = BlockSender::New;
    m.coolReadPauseMs = oldccd::COOL_READ_PAUSE_MS;
    m.focus = {4, 100, 0, 2520, 2520, 2520, 2520, 1, 1, 4096, 200, 4096, 200, 0, 40960, {4072, 7, 20, 180}, 0, false};
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_COOLTEMP,
        CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_CFWORDER, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE,
        CAM_BIN3X3MODE, CAM_BIN4X4MODE, CAM_BITS8, CAM_BITS16, CAM_IGNOREOVERSCANAREA, CONTROL_CFWSLOTSNUM,
        CAM_SINGLEFRAME};
    m.wheelReported = true;
    m.focusTrimsExposure = true;
    return m;
}();

constexpr uint32_t K77_WIDTH = 4096, K77_HEIGHT = 2720, LARGEST_BLOCK_FACTOR = 255;

// The generic row's area of 2650 lines from (15, 12), 20 columns wide, as
// far as it lies on the binned image it describes.
oldccd::Area genericEffectiveArea(uint32_t width, uint32_t height) {
    const uint32_t x = std::min<uint32_t>(15, width), y = std::min<uint32_t>(12, height);
    return {x, y, std::min<uint32_t>(20, width - x), std::min<uint32_t>(2650, height - y)};
}

const oldccd::Model K16T = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK16T", {
        {1, 1, 3584, 2574, 0, 28672, 3584, 2574, {40, 40, 3336, 2496}, {3486, 30, 30, 2450}},
        {2, 2, 1792, 1287, 0, 7168, 1792, 1287, {24, 17, 1668, 1248}, {1750, 15, 20, 1200}},
        {3, 3, 1196, 858, 0, 1024, 1196, 858, {20, 9, 1112, 832}, {1170, 15, 10, 800}},
        {4, 4, 896, 644, 0, 1024, 896, 644, {16, 11, 832, 624}, {876, 7, 5, 600}},
    });
    m.sender = BlockSender::New;
    m.exposureResult = ExposureResult::StartOnly;
    m.coolReadPauseMs = oldccd::COOL_READ_PAUSE_MS;
    m.pwmRefusesUnchanged = true;
    m.focus = {4, 100, 0, 2374, 2374, 2374, 2374, 1, 1, 3584, 200, 3584, 200, 0, 7168, {3486, 0, 30, 200}, 25, false};
    m.controls = K13_CONTROLS;
    m.wheelReported = true;
    m.prefixedCfwOrder = true;
    return m;
}();

}  // namespace

TopDownCcd::TopDownCcd(const oldccd::Model& model) : ZRVOLDBASE(model) {}

uint32_t TopDownCcd::Factor(uint32_t xbin, uint32_t ybin) const {
    return xbin == ybin && xbin >= 1 && xbin <= 3 ? xbin : 4;
}

void TopDownCcd::ApplyRow(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t factor = Factor(camxbin, camybin);
    const oldccd::BinModeGeometry& row = RowFor(factor, factor);
    StoreRowBlock(row);
    StoreRowAreas(row);
    ccdreg.VericalSize = static_cast<uint16_t>(y + ysize);
    camxbin = camybin = factor;
    camx = row.lineSize;
    camy = y + ysize;
    roixstart = x;
    roiystart = y;
    roixsize = xsize;
    roiysize = ysize;
}

void TopDownCcd::LeaveStrip() {
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    ccdreg.SkipPixels = 0;
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    ccdreg.Word20 = 1;
}

uint32_t TopDownCcd::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    LeaveStrip();
    camxbin = camybin = Factor(xbin, ybin);
    const oldccd::BinModeGeometry& row = RowFor(camxbin, camybin);
    ApplyRow(0, 0, row.lineSize, row.verticalSize);
    return 0;
}

// Checked on the bin row's full frame, not the last region's lines: the
// whole binned image is taken at any time.
uint32_t TopDownCcd::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint32_t factor = Factor(camxbin, camybin);
    const oldccd::BinModeGeometry& row = RowFor(factor, factor);
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > row.lineSize || uint64_t(y) + ysize > row.verticalSize) {
        ZLOG("ZORVEX|%s|SetChipResolution|region %u %u %u %u refused", model_.name, x, y, xsize, ysize);
        return ccd::FAILED;
    }
    // A region after a focus strip reads from the sensor's top again.
    LeaveStrip();
    ApplyRow(x, y, xsize, ysize);
    return 0;
}

ZRVK13::ZRVK13() : TopDownCcd(K13) { Describe({3108, 3086, 12.0, 36.8, 36.8, 0x86, 1, 30.0, false}); }

ZRVK20::ZRVK20() : TopDownCcd(K20) {
    Describe({4144, 4128, 12.0, 36.8, 36.8, 0x86, 1, 30.0, false});
    onlyStartX = 44;
    onlyStartY = 22;
    onlySizeX = onlySizeY = 3056;
    overScanStartX = 14;
    overScanStartY = 30;
    overScanSizeX = 5;
    overScanSizeY = 3050;
}

// Pairs other than its square modes are binned on the sensor: the generic row.
ZRVK77::ZRVK77() : TopDownCcd(K77) {
    Describe({4096, 2720, 9.0, 36.0, 24.0, 0x86, 1, 30.0, false});
    binsotherpairs = true;
}

uint32_t ZRVK77::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    if (xbin == 0 || ybin == 0 || xbin > LARGEST_BLOCK_FACTOR || ybin > LARGEST_BLOCK_FACTOR) {
        ZLOG("ZORVEX|ZRVK77|SetChipBinMode|bins %u %u refused", xbin, ybin);
        return ccd::FAILED;
    }
    if (xbin == ybin && xbin <= 4) return TopDownCcd::SetChipBinMode(handle, xbin, ybin);
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    camxbin = xbin;
    camybin = ybin;
    ApplyGenericRow();
    return 0;
}

// The generic row always delivers its whole frame.
uint32_t ZRVK77::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!Generic()) return TopDownCcd::SetChipResolution(handle, x, y, xsize, ysize);
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > camx || uint64_t(y) + ysize > camy) return ccd::FAILED;
    ApplyGenericRow();
    return 0;
}

void ZRVK77::ApplyGenericRow() {
    const uint32_t lines = K77_HEIGHT / camybin;
    ccdreg.HBIN = static_cast<uint8_t>(camxbin);
    ccdreg.VBIN = static_cast<uint8_t>(camybin);
    ccdreg.LineSize = static_cast<uint16_t>(K77_WIDTH / camxbin);
    ccdreg.VericalSize = static_cast<uint16_t>(lines);
    ccdreg.SkipPixels = 0;
    psize = 10u * ccdreg.LineSize;
    camx = ccdreg.LineSize;
    camy = lines;
    roixstart = roiystart = 0;
    roixsize = camx;
    roiysize = camy;
    StoreRowAreas({1, 1, 0, 0, 0, 0, camx, camy, genericEffectiveArea(camx, lines), {2, 3, 7, lines}});
}

ZRVK16T::ZRVK16T() : TopDownCcd(K16T) {
    Describe({3584, 2574, 5.4, 17.96, 13.52, 0x86, 0, 30.0, false});
    StoreRowAreas(RowFor(1, 1));
}

uint32_t ZRVK16T::SetFocusSetting(void* handle, uint32_t x, uint32_t y) {
    const uint32_t r = ZRVOLDBASE::SetFocusSetting(handle, x, y);
    oldccd::SetSixteenStripAreas(*this);
    return r;
}
