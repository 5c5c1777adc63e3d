#include "cameras/ccd/ZRVK16S.h"

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/OldCcdRequests.h"
#include "core/Log.h"

namespace {

using oldccd::BlockSender;
using oldccd::ExposureResult;

constexpr uint8_t SHUTTER_OPEN = 1, SHUTTER_OTHER = 2, SHUTTER_CLOSED = 0;

const oldccd::Model K16S = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK16S", {
        {1, 1, 3584, 2574, 0, 16384, 3584, 2574, {34, 28, 3364, 2542}, {3486, 30, 30, 2450}},
        {2, 2, 1792, 1287, 0, 16384, 1792, 1287, {22, 14, 1682, 1274}, {1750, 15, 20, 1200}},
        {3, 3, 1196, 858, 0, 1024, 1196, 858, {18, 10, 1120, 846}, {1170, 15, 10, 800}},
        {4, 4, 896, 644, 0, 1024, 896, 644, {16, 7, 842, 636}, {876, 7, 5, 600}},
    });
    m.honoursIgnoreOverscan = true;
    m.sender = BlockSender::New;
    m.exposureResult = ExposureResult::StartOnly;
    m.coolReadPauseMs = 50;
    m.pwmRefusesUnchanged = true;
    m.focus = {4, 100, 0, 2374, 2374, 2374, 2374, 1, 1, 3584, 200, 3584, 200, 0, 7168, {3486, 0, 30, 200}, 25, false};
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_COOLTEMP,
        CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_CFWORDER, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE,
        CAM_BIN3X3MODE, CAM_BIN4X4MODE, CAM_SHUTTER, CAM_BITS8, CAM_BITS16, CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME};
    m.wheelReported = true;
    m.prefixedCfwOrder = true;
    return m;
}();

}  // namespace

ZRVK16S::ZRVK16S() : ZRVOLDBASE(K16S) {
    Describe({3584, 2574, 5.4, 17.96, 13.52, 0x86, 0, 90.0, false});
    intinlen = 4;
    camxbin = camybin = 1;
    StoreRowAreas(RowFor(1, 1));
}

// The row's block fields with its whole frame as the read window: a region
// of another bin mode would not lie on this one's image.
uint32_t ZRVK16S::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const oldccd::BinModeGeometry& row = RowFor(xbin, ybin);
    StoreRowBlock(row);
    camxbin = camybin = FactorOf(row);
    camx = row.camx;
    camy = row.camy;
    ccdreg.Word20 = 1;
    ccdreg.Const30 = 30;
    ccdreg.FrameModeFlag = 1;
    Window(row, 0, 0, 0, row.camx, row.camy);
    return 0;
}

// Only the region's lines are read: SKIP_TOP lines above it, and below it
// the row's lines after the region's own y (ignoreoverscan moves only
// SKIP_TOP). A region whose lines would leave the row in either
// ignoreoverscan form is refused (SKIP_BOTTOM never goes negative).
uint32_t ZRVK16S::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const oldccd::BinModeGeometry& row = RowFor(camxbin, camybin);
    const bool inside = ignoreoverscan != 0;
    const uint64_t left = uint64_t(x) + (inside ? row.effective.x : 0);
    const uint64_t top = uint64_t(y) + (inside ? row.effective.y : 0);
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > camx || uint64_t(y) + ysize > camy ||
        left + xsize > row.camx || top + ysize > row.verticalSize) {
        ZLOG("ZORVEX|ZRVK16S|SetChipResolution|region %u %u %u %u refused", x, y, xsize, ysize);
        return ccd::FAILED;
    }
    Window(row, static_cast<uint32_t>(left), static_cast<uint32_t>(top), y, xsize, ysize);
    return 0;
}

void ZRVK16S::Window(const oldccd::BinModeGeometry& row, uint32_t left, uint32_t top, uint32_t y, uint32_t xsize,
                     uint32_t ysize) {
    StoreRowAreas(row);
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = ccdreg.LineSize;
    chipoutputsizey = ysize;
    ccdreg.VericalSize = static_cast<uint16_t>(ysize);
    ccdreg.SKIP_TOP = static_cast<uint16_t>(top);
    ccdreg.SKIP_BOTTOM = static_cast<uint16_t>(row.verticalSize - ysize - y);
    roixsize = xsize;
    roiysize = ysize;
    roixstart = left;
    roiystart = 0;
}

uint32_t ZRVK16S::SetFocusSetting(void* handle, uint32_t x, uint32_t y) {
    const uint32_t r = ZRVOLDBASE::SetFocusSetting(handle, x, y);
    oldccd::SetSixteenStripAreas(*this);
    return r;
}

namespace oldccd {

void SetSixteenStripAreas(ZRVOLDBASE& camera) {
    camera.ccdreg.Word20 = 0;
    camera.onlyStartX = 40;
    camera.onlySizeX = 3336;
}

}  // namespace oldccd

uint32_t ZRVK16S::ControlShutter(void* handle, uint8_t state) {
    ZLOG("ZORVEX|ZRVK16S|ControlShutter|ControlShutter   START");
    ccdreg.ShutterMode = state == 1 ? 1 : 0;
    uint8_t byte = state == 1 ? SHUTTER_OPEN : state != 0 ? SHUTTER_OTHER : SHUTTER_CLOSED;
    const uint32_t r = vendTXD(handle, oldccd::REQ_SHUTTER, &byte, 1);
    ZLOG("ZORVEX|ZRVK16S|ControlShutter|ControlShutter   END");
    return r;
}
