#include "cameras/ccd/ZRVK18.h"

#include <algorithm>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/CcdConvert.h"

namespace {

constexpr uint32_t K18_WIDTH = 2112, K18_HEIGHT = 2072;
constexpr uint32_t PACKET = 40960;
constexpr uint32_t K18_FOCUS_LINES = 200, FOCUS_HALF = 100;
// The 1x1 overscan columns and the sensor rows they cover (30..1979).
constexpr uint32_t OVERSCAN_X = 8, OVERSCAN_W = 20, OVERSCAN_TOP = 30, OVERSCAN_END = 1980;

const oldccd::Model K18 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK18", {
        {1, 1, K18_WIDTH, K18_HEIGHT, 0, PACKET, K18_WIDTH, K18_HEIGHT, {50, 12, 2048, 2048},
         {OVERSCAN_X, OVERSCAN_TOP, OVERSCAN_W, 1950}},
        {2, 2, 1056, 1036, 0, PACKET, 1056, 1036, {30, 6, 1024, 1024}, {8, 15, 10, 925}},
        {2, 4, 1056, 518, 0, PACKET, 528, 518, {15, 4, 512, 512}, {4, 8, 8, 480}},
    });
    m.raisesReadoutFlags = true;
    m.pwmRefusesUnchanged = true;
    // The temperature and power readings and the manual drive exist but are
    // not reported: the sensor temperature is read through CONTROL_COOLTEMP
    // as on every camera that offers CONTROL_COOLER.
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_CFWORDER, CONTROL_COOLER,
        CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BIN4X4MODE, CAM_BITS16, CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME};
    m.refusesLiveStop = true;
    return m;
}();

}  // namespace

ZRVK18::ZRVK18() : ZRVOLDBASE(K18) {
    Describe({K18_WIDTH, K18_HEIGHT, 7.4, 15.15, 15.15, 0x82, 1, 5.0, false});
    intinlen = 64;
    pidTd = 0.4;
    ccdreg.Word20 = 0;
    camxbin = camybin = 1;
    StoreRowAreas(RowFor(1, 1));
}

// The row with its whole frame as the region; the block goes out at once.
uint32_t ZRVK18::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    ZRVOLDBASE::SetChipBinMode(handle, xbin, ybin);
    return sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
}

// Any speed goes to the block as it is.
uint32_t ZRVK18::SetChipSpeed(void*, uint32_t speed) {
    camspeed = speed;
    ccdreg.Speed = static_cast<uint8_t>(speed);
    return 0;
}

// The output is 16-bit only.
uint32_t ZRVK18::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 16); }

// The whole 1x1 frame is read; the strip of 200 lines around line 4y is cut
// on the host, with the overscan rows that fall inside it.
uint32_t ZRVK18::SetFocusSetting(void* handle, uint32_t, uint32_t y) {
    const auto c = static_cast<uint32_t>(
        std::clamp<uint64_t>(uint64_t(y) * 4, FOCUS_HALF, K18_HEIGHT - FOCUS_HALF));
    const oldccd::BinModeGeometry& row = RowFor(1, 1);
    StoreRowBlock(row);
    ccdreg.SKIP_TOP = ccdreg.SKIP_BOTTOM = 0;
    ccdreg.FrameModeFlag = 1;
    ccdreg.Const30 = 30;
    camxbin = camybin = 1;
    camx = K18_WIDTH;
    camy = K18_HEIGHT;
    roixstart = 0;
    roiystart = c - FOCUS_HALF;
    roixsize = onlySizeX = K18_WIDTH;
    roiysize = onlySizeY = K18_FOCUS_LINES;
    onlyStartX = onlyStartY = 0;
    overScanStartX = OVERSCAN_X;
    overScanSizeX = OVERSCAN_W;
    if (c - FOCUS_HALF < OVERSCAN_TOP) {
        overScanStartY = OVERSCAN_TOP + FOCUS_HALF - c;
        overScanSizeY = c + 70;
    } else {
        overScanStartY = 0;
        overScanSizeY = c + FOCUS_HALF > OVERSCAN_END ? OVERSCAN_END + FOCUS_HALF - c : K18_FOCUS_LINES;
    }
    sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
    return 0;
}

void ZRVK18::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::Swap);
}

void ZRVK18::ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::Swap);
}

void ZRVK18::ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    ccd::ConvertCcdFrame(data, GetChipMemoryLength(), width, height, skipPixels, ccd::CcdConversion::PairMean);
}
