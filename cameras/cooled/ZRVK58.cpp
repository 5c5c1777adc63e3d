#include "cameras/cooled/ZRVK58.h"

#include <algorithm>
#include <vector>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K58_WIDTH = 14304, K58_HEIGHT = 10748;
constexpr double GAIN_ANALOG_TOP = 100;
constexpr uint16_t K58_GAIN_DIGITAL_UNITY = 16;
// The exposure start: FPGA register, value, then the pause in ms.
struct Pulse {
    uint16_t reg, value;
    uint32_t pauseMs;
};
constexpr Pulse START_PULSES[] = {{63, 0, 50}, {63, 1, 50}, {63, 0, 50}, {98, 1, 50}, {57, 1, 100}, {57, 0, 100}};

const cooled::CooledShape K58_SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, K58_WIDTH, K58_HEIGHT, true, 3.76,
    53.78304, 40.41248, 50, 0, -1, true, {0, 0, K58_WIDTH, K58_HEIGHT}, {0, 0, 0, 0}, 0, 0};

const ControlTable& K58Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        // A mono sensor: no CAM_ISCOLOR and no Bayer pattern.
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 10, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 60}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_WBRED, 1, 4000, 1}, {CONTROL_WBBLUE, 1, 4000, 1}, {CONTROL_WBGREEN, 1, 4000, 1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 339, 1}, {CONTROL_OFFSET, 0, 255, 1},
                             {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 1, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 60, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLPWM, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK58|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK58|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

}  // namespace

ZRVK58::ZRVK58() { cooled::Construct(*this, K58_SHAPE); }

// No FPGA run to stop after a single frame, no image steps on live ones,
// and the frame number on live frames only.
const cooled::CooledProfile& ZRVK58::Profile() {
    static const cooled::CooledProfile profile{"ZRVK58", K58_WIDTH, 0, 0, false, true, 11, false, {}, false, false,
                                               false};
    return profile;
}

void ZRVK58::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK58PixelReAlignment(rawarray, x, y, bits);
}

uint32_t ZRVK58::ReadSingleRaw(void* handle, uint32_t, uint32_t, uint32_t) {
    return cooled::ReadDDRFrameInline(*this, handle, cooled::ZRVK58_DDR).status;
}

uint32_t ZRVK58::InitChipRegs(void* handle) {
    readframes = 0;
    ZLOG("ZORVEX|ZRVK58|InitChipRegs|ccdimagew = %d ccdimageh = %d", ccdimagew, ccdimageh);
    camspeed = 0;
    if (streammode == 1) {
        cambits = chipoutputbits = 8;
        ZLOG("ZORVEX|ZRVK58|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, 0);
        skipframes = 1;
    } else {
        cambits = chipoutputbits = 16;
        ZLOG("ZORVEX|ZRVK58|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(200);
        skipframes = 0;
    }
    Sleep(200);
    cooled::FinishInit(*this, handle);
    return 0;
}

uint32_t ZRVK58::IsChipHasFunction(uint32_t controlId) { return K58Controls().Availability(*this, controlId); }

uint32_t ZRVK58::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, K58Controls(), controlId, min, max, step);
}

// Analog up to 100 (A = gain / 100 x 4000), then the digital factor over
// its unity 16. A live frame after it is dropped.
uint32_t ZRVK58::SetChipGain(void* handle, double gain) {
    camgain = gain;
    const bool analog = gain <= GAIN_ANALOG_TOP;
    const auto a = static_cast<uint16_t>(
        analog ? std::max(0, usb3shared::Truncate(gain / GAIN_ANALOG_TOP * cooled::GAIN_ANALOG_FULL))
               : cooled::GAIN_ANALOG_FULL);
    const auto d = static_cast<uint16_t>(
        analog ? K58_GAIN_DIGITAL_UNITY : usb3shared::Truncate(gain - GAIN_ANALOG_TOP + K58_GAIN_DIGITAL_UNITY));
    LowLevelA4(handle, a, d, 0, 0, 0, 0);
    isgainupdate = 1;
    return 0;
}

uint32_t ZRVK58::SetChipOffset(void* handle, double offset) { return cooled::SendOffset(*this, handle, offset); }

uint32_t ZRVK58::SetChipExposeTime(void* handle, double microseconds) {
    return cooled::SendExposure(*this, handle, microseconds);
}

// The white balance is only stored: the camera gets the exposure again.
uint32_t ZRVK58::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVK58::SetChipWBGreen(void* handle, double value) {
    camgreen = value;
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVK58::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    return SetChipExposeTime(handle, camtime);
}

// The output and the region cut from it do not depend on the depth.
uint32_t ZRVK58::SetChipBitsMode(void* handle, uint32_t bits) { return cooled::SetChipBitsMode(*this, handle, bits); }

// The camera is never told a window: it sends its whole output, from which
// the region is cut and binned on the host. An empty window, or a binned one
// that leaves the image once unbinned, is refused.
uint32_t ZRVK58::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (xsize == 0 || ysize == 0 || !cooled::WindowOnImage(*this, x, y, xsize, ysize)) {
        ZLOG("ZORVEX|ZRVK58|SetChipResolution|x + xsize > ccdimagew || y + ysize > ccdimageh");
        return ZORVEX_ERROR;
    }
    return cooled::SetWholeOutputWindow(*this, handle, "ZRVK58", K58_WIDTH, K58_HEIGHT, x, y, xsize, ysize);
}

uint32_t ZRVK58::SetFocusSetting(void*, uint32_t, uint32_t) {
    usb3shared::FocusWindow(*this);
    return 0;
}

uint32_t ZRVK58::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK58|BeginSingleExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK58");
    flagquit = 0;
    skipframes = 0;
    Beep(1000, 100);
    for (const Pulse& p : START_PULSES) {
        WriteFPGAReg(handle, p.reg, p.value);
        Sleep(p.pauseMs);
    }
    exposurestate = cooled::EXPOSURE_STARTED;
    ZLOG("ZORVEX|ZRVK58|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK58::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK58::BeginLiveExposure(void* handle) { return cooled::BeginLiveExposure(*this, handle); }

uint32_t ZRVK58::StopLiveExposure(void* handle) { return cooled::StopLiveExposure(*this, handle); }

uint32_t ZRVK58::SetStreamMode(void* handle, uint8_t mode) {
    return cooled::TakeStreamMode(*this, handle, mode, "ZRVK58");
}

uint32_t ZRVK58::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                              uint8_t* data) {
    return cooled::GetLiveFrame(*this, handle, width, height, bpp, channels, data);
}

uint16_t ZRVK58::GetDDR(void*) { return cooled::ReportDDR(*this, "ZRVK58"); }

double ZRVK58::GetDDRBufferValue(void* handle) { return cooled::ReportDDRFill(*this, handle, "ZRVK58"); }

double ZRVK58::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK58", [&] { return readDDRNum(handle); });
}
