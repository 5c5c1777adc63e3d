#include "cameras/cooled/ZRVK35.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/cooled/LaterModel.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K35_WIDTH = 2496, K35_HEIGHT = 2080;
constexpr uint32_t K35_SINGLE_SPEED = 3;
constexpr uint16_t K35_GAIN_ANALOG_MOST = 511, K35_GAIN_DIGITAL_UNITY = 64;
// The columns of every single-frame row the column fix clears.
constexpr uint32_t FIX_FIRST_COLUMN = 2472, FIX_COLUMNS = 8;

const cooled::CooledShape K35_SHAPE{"ZRVK35 CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, K35_WIDTH, K35_HEIGHT,
    true, 3.45, 8.6112, 7.176, 0, 0, 4, true, {8, 12, 2456, 2068}, {8, 2, 2456, 10}, 0, 0};

const ControlTable& K35Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 21, 22, 34, 35, 44, 48, 57, 58, 59}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        offered.push_back({CAM_BAYERTYPE, ControlTable::Offer::Bayer});
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_WBRED, 64, 255, 1}, {CONTROL_WBBLUE, 64, 255, 1}, {CONTROL_WBGREEN, 64, 255, 1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 702, 1}, {CONTROL_OFFSET, 0, 3000, 1},
                             {CONTROL_EXPOSETIME, 50, 3e8, 100}, {CONTROL_SPEED, 0, 3, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 60, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLPWM, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK35|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK35|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

}  // namespace

namespace cooled {

void ZRVK35ColumnFix(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits) {
    const size_t sample = bits > 8 ? 2 : 1;
    if (raw == nullptr || width < FIX_FIRST_COLUMN + FIX_COLUMNS) return;
    for (uint64_t r = 0; r < rows; ++r) {
        std::memset(raw + (r * width + FIX_FIRST_COLUMN) * sample, 0, FIX_COLUMNS * sample);
    }
}

}  // namespace cooled

ZRVK35::ZRVK35() { cooled::Construct(*this, K35_SHAPE); }

ZRVK35::~ZRVK35() { ZLOG("ZORVEX|ZRVK35|~ZRVK35|ZRVK35 CLASS QUIT"); }

const cooled::CooledProfile& ZRVK35::Profile() {
    static const cooled::CooledProfile profile{"ZRVK35", K35_WIDTH, 0, 0, false, true, 11, false, {}, false};
    return profile;
}

void ZRVK35::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK35ColumnFix(rawarray, x, y, bits);
}

uint32_t ZRVK35::ReadSingleRaw(void* handle, uint32_t, uint32_t, uint32_t) {
    return cooled::ReadDDRFrameInline(*this, handle, cooled::ZRVK35_DDR).status;
}

uint32_t ZRVK35::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVK35|InitChipRegs|InitChipRegs ");
    readframes = 0;
    const bool live = streammode == 1;
    cambits = chipoutputbits = live ? 8 : 16;
    camspeed = live ? 0 : K35_SINGLE_SPEED;
    // The image of the mode: regions are given in it until the next init,
    // whatever the stream mode meanwhile.
    cooled::TakeInitImage(*this, LiveImage(), K35_WIDTH, K35_HEIGHT);
    SetAreas();
    LowLevelA0(handle, live ? 0 : 1, 0, 0, 0);
    // The other mode reads the window otherwise.
    lastx = lasty = lastxsize = lastysize = lastcambits = 0;
    if (IsChipHasFunction(CONTROL_SPEED) == 0) {
        const uint32_t r = SetChipSpeed(handle, camspeed);
        if (r != 0) return r;
    }
    cooled::FinishInit(*this, handle);
    if (IsChipHasFunction(CONTROL_BITSMODE) == 0) return SetChipBitsMode(handle, cambits);
    return 0;
}

uint32_t ZRVK35::IsChipHasFunction(uint32_t controlId) { return K35Controls().Availability(*this, controlId); }

uint32_t ZRVK35::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, K35Controls(), controlId, min, max, step);
}

uint32_t ZRVK35::SetChipGain(void* handle, double gain) {
    camgain = gain;
    isgainupdate = 1;
    const bool analogOnly = gain <= K35_GAIN_ANALOG_MOST;
    const auto analog =
        static_cast<uint16_t>(analogOnly ? std::max(0, usb3shared::Truncate(gain)) : K35_GAIN_ANALOG_MOST);
    const auto digital = static_cast<uint16_t>(
        analogOnly ? K35_GAIN_DIGITAL_UNITY
                   : usb3shared::Truncate(gain + K35_GAIN_DIGITAL_UNITY - K35_GAIN_ANALOG_MOST));
    LowLevelA4(handle, analog, digital, 0, digital, 0, digital);
    ZLOG("ZORVEX|ZRVK35|SetChipGain|SetGain=%f Analog Gain=%d  Digital Gain=%d", gain, analog, digital);
    return 0;
}

uint32_t ZRVK35::SetChipOffset(void* handle, double offset) { return cooled::SendStoredOffset(*this, handle, offset); }

uint32_t ZRVK35::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVK35|SetChipExposeTime|SetChipExposeTime begin");
    return cooled::SendExposure(*this, handle, microseconds);
}

uint32_t ZRVK35::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    return cooled::SendUSBTraffic(*this, handle, traffic);
}

uint32_t ZRVK35::SetChipSpeed(void* handle, uint32_t speed) { return cooled::LaterSetSpeed(*this, handle, speed); }

uint32_t ZRVK35::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVK35|SetChipBitsMode|bits=%d", bits);
    const bool sixteen = bits == 16;
    chipoutputbits = cambits = sixteen ? 16 : 8;
    LowLevelA7(handle, sixteen ? 1 : 0);
    return 0;
}

uint32_t ZRVK35::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const bool two = xbin == 2 && ybin == 2;
    const uint32_t control = two ? CAM_BIN2X2MODE : CAM_BIN1X1MODE;
    if (IsChipHasFunction(control) != 0) {
        ZLOG(two ? "ZORVEX|ZRVK35|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"
                 : "ZORVEX|ZRVK35|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?");
        return ZORVEX_ERROR;
    }
    // Any pair other than 2 x 2 is taken as 1 x 1.
    const uint32_t bin = two ? 2 : 1;
    camxbin = camybin = bin;
    SetAreas();
    return 0;
}

void ZRVK35::SetAreas() {
    const uint32_t bin = std::max<uint32_t>(camxbin, 1);
    const uint32_t w = K35_WIDTH - rightmargin - leftmargin, h = K35_HEIGHT - bottommargin - topmargin;
    cooled::TakeEffectiveArea(*this, {leftmargin / bin, topmargin / bin, w / bin, h / bin});
    overScanStartX = leftmargin / bin;
    overScanStartY = 2 / bin;
    overScanSizeX = w / bin;
    overScanSizeY = (topmargin - 2) / bin;
}

cooled::Window ZRVK35::LiveImage() const {
    return {leftmargin, topmargin, K35_WIDTH - rightmargin - leftmargin, K35_HEIGHT - bottommargin - topmargin};
}

// Buffers for the whole output, whichever image the init left.
uint32_t ZRVK35::GetChipMemoryLength() { return MemoryLengthFor(K35_WIDTH, K35_HEIGHT); }

// Coordinates in binned pixels of the image of the last init in either mode.
// A window must lie on it once unbinned. Live frames show its part on the
// light-sensitive image, read as those rows after the top margin, which
// always fit the frame buffers; while live runs, a window with no part there
// is refused.
uint32_t ZRVK35::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!cooled::WindowOnImage(*this, x, y, xsize, ysize)) return ZORVEX_ERROR;
    const bool live = streammode == 1;
    const cooled::Window on = cooled::OnSingleImage(*this, x, y, xsize, ysize);
    const cooled::Window part = cooled::PartOnLiveImage(*this, LiveImage(), on.x, on.y, xsize, ysize);
    if (live && part.xsize == 0 && isasylive == 1) return ZORVEX_ERROR;
    camx = xsize;
    camy = ysize;
    unbinningx = x * camxbin;
    unbinningy = y * camybin;
    unbinningxsize = xsize * camxbin;
    unbinningysize = ysize * camybin;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = K35_WIDTH;
    roixsize = unbinningxsize;
    roiysize = unbinningysize;
    if (live) {
        roixsize = part.xsize;
        roiysize = part.ysize;
        chipoutputsizey = part.ysize + topmargin;
        roixstart = part.x;
        roiystart = topmargin;
        // Sent on every call: the camera reads only these rows.
        if (part.ysize > 0) {
            LowLevelA2(handle, 0, 0, 0, static_cast<uint16_t>(chipoutputsizey),
                       static_cast<uint16_t>(part.y - topmargin));
        }
    } else {
        chipoutputsizey = K35_HEIGHT;
        roixstart = on.x * camxbin;
        roiystart = on.y * camybin;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits) return 0;
    ZLOG("ZORVEX|ZRVK35|SetChipResolution|Last dimention not the same.last x,y,xsize,ysize,cambit %d %d %d %d %d",
         lastx.load(), lasty.load(), lastxsize.load(), lastysize.load(), lastcambits.load());
    ZLOG("ZORVEX|ZRVK35|SetChipResolution|Last dimention not the same.curr x,y,xsize,ysize,cambit %d %d %d %d %d", x, y,
         xsize, ysize, cambits);
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    lastcambits = cambits;
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizey * chipoutputsizex / 8);
    totalp = readp = 1;
    camx = unbinningxsize / camxbin;
    camy = unbinningysize / camybin;
    isresolutionupdate = 1;
    ZLOG("ZORVEX|ZRVK35|SetChipResolution|the real resolution is %dx%d", camx, camy);
    ZLOG("ZORVEX|ZRVK35|SetChipResolution|chipoutputsizex=%d chipoutputsizey=%d roi %d %d %d %d", chipoutputsizex,
         chipoutputsizey, roixstart, roiystart, roixsize, roiysize);
    return 0;
}

uint32_t ZRVK35::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK35|BeginSingleExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK35");
    flagquit = 0;
    skipframes = 0;
    Beep(1000, 100);
    LowLevelA6(handle, 0);
    exposurestate = cooled::EXPOSURE_STARTED;
    ZLOG("ZORVEX|ZRVK35|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK35::BeginLiveExposure(void* handle) {
    cooled::ReinitForStreamMode(*this, handle, 1, "ZRVK35");
    if (!cooled::RegionInOutput(*this)) return ZORVEX_ERROR;  // no pixel of the region on the live image
    const uint32_t r = ZRVG3COOLBASE::BeginLiveExposure(handle);
    // Nothing from before the start or a change comes: no frame to drop.
    cooled::RestartLiveOutput(*this, handle);
    skipframes = 0;
    return r;
}

uint32_t ZRVK35::SetStreamMode(void* handle, uint8_t mode) {
    return cooled::TakeStreamMode(*this, handle, mode, "ZRVK35");
}

uint32_t ZRVK35::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                              uint8_t* data) {
    cooled::FollowSettings(*this, handle);
    return ZRVG3COOLBASE::GetLiveFrame(handle, width, height, bpp, channels, data);
}

uint32_t ZRVK35::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

void ZRVK35::UpdateParameters(void* handle) {
    cooled::RestartOnNewGeometry(*this, handle, &lastlivex, &lastlivey, &lastlivebits);
}

uint32_t ZRVK35::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint16_t ZRVK35::GetDDR(void*) { return cooled::ReportDDR(*this, "ZRVK35"); }

double ZRVK35::GetDDRBufferValue(void* handle) { return cooled::ReportDDRFill(*this, handle, "ZRVK35"); }

// The 3-byte level, most significant byte first (not the 4-byte TALO word).
double ZRVK35::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK35", [&] { return readDDRNum(handle); });
}

uint32_t ZRVK35::SetDDR(void* handle, double on) {
    return cooled::TakeDDRSwitch(*this, on == 1.0, [&] { return cooled::SendDDRSwitch(*this, handle, on); });
}

// The live stream starts again with the next read.
void ZRVK35::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    lastlivex = lastlivey = lastlivebits = -1;
}
