// The settings operations every USB3 class shares: disconnect, first set-up,
// re-sending the stored settings, white balance, traffic, speed, guide port,
// binning and the plain region setter.
#include <cmath>
#include <functional>
#include <initializer_list>

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint16_t REG_DIGITAL_GAIN_FIRST = 18;
constexpr uint16_t REG_DIGITAL_GAIN_LAST = 21;
constexpr uint16_t DIGITAL_GAIN_START = 64;
constexpr DWORD EXPOSURE_THREAD_POLL_MS = 5;

// A stored setting, its control and the name its failure is logged with.
constexpr uint32_t ALWAYS_SENT = 0xFFFFFFFFu;  // a step without an availability test
struct Step {
    uint32_t control;
    const char* name;
    std::function<uint32_t()> send;
};

// The value's integer part, cut to its low 8 bits; values that are not
// finite send 0 rather than an undefined conversion.
uint8_t wbByte(double value) {
    if (!std::isfinite(value)) return 0;
    const double low = std::fmod(std::trunc(value), 256.0);
    return static_cast<uint8_t>(static_cast<int>(low < 0 ? low + 256.0 : low));
}

struct GuidePin {
    uint16_t index;
    uint8_t on;
};
constexpr GuidePin GUIDE_PINS[] = {{0x20, 0x80}, {0x40, 0x10}, {0x10, 0x20}, {0x80, 0x40}};

}  // namespace

uint32_t ZRVG3BASE::DepthInForce() const {
    const uint32_t set = programbits.load();
    return set != 0 ? set : ModeDepth(streammode);
}

uint32_t ZRVG3BASE::TakeDepthInForce(void* handle) {
    const uint32_t bits = DepthInForce();
    return bits == cambits ? 0 : SetChipBitsMode(handle, bits);
}

uint32_t ZRVG3BASE::SetStreamModeAndDepth(void* handle, uint8_t mode) {
    const uint32_t result = ZRVBASE::SetStreamMode(handle, mode);
    TakeDepthInForce(handle);
    return result;
}

bool ZRVG3BASE::SwitchStreamMode(void* handle, uint8_t mode, const char* name) {
    const uint8_t wanted = mode != 0 ? 1 : 0;
    if (streammode == wanted) return false;
    TakeStreamModeForStart(handle, wanted, name);
    return true;
}

void ZRVG3BASE::ClearLastGeometry() { lastx = lasty = lastxsize = lastysize = lastcambits = 0; }

void ZRVG3BASE::ScaleRegionToBin(uint32_t oldxbin, uint32_t oldybin) {
    if (camxbin == 0 || camybin == 0 || (oldxbin == camxbin && oldybin == camybin)) return;
    onlyStartX = static_cast<uint32_t>(uint64_t(onlyStartX) * oldxbin / camxbin);
    onlyStartY = static_cast<uint32_t>(uint64_t(onlyStartY) * oldybin / camybin);
    onlySizeX = static_cast<uint32_t>(uint64_t(onlySizeX) * oldxbin / camxbin);
    onlySizeY = static_cast<uint32_t>(uint64_t(onlySizeY) * oldybin / camybin);
}

void ZRVG3BASE::WholeImageAtBin() {
    camx = camxbin > 1 ? ccdimagew / camxbin : ccdimagew;
    camy = camybin > 1 ? ccdimageh / camybin : ccdimageh;
}

// A camera not yet initialised has no region to program again (0 x 0 would
// become its image, which the init then keeps): its init programs one.
uint32_t ZRVG3BASE::ReapplyRegion(void* handle) {
    if (onlySizeX == 0 || onlySizeY == 0) return 0;
    return SetChipResolution(handle, onlyStartX, onlyStartY, onlySizeX, onlySizeY);
}

void ZRVG3BASE::KeepExposureTimed(void* handle, const TimingBases& bases) {
    if (bases == timedbases_) return;
    const bool first = timedbases_ == TimingBases{};
    timedbases_ = bases;
    if (first) return;
    retiming_ = true;
    SetChipExposeTime(handle, camtime);
    retiming_ = false;
}

void ZRVG3BASE::WaitForExposureThread(void* handle, const char* who) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    const DWORD start = timeGetTime();
    while (cydev[index].expThreadRunning.load() == 1) {
        if (timeGetTime() - start > ExposureThreadWaitMs()) {
            ZLOG("ZORVEX|%s|exposure thread still running, not waited for", who);
            return;
        }
        Sleep(EXPOSURE_THREAD_POLL_MS);
    }
}

uint32_t ZRVG3BASE::DisConnectCamera(void* handle) {
    flagquit = 1;
    WaitForExposureThread(handle, "ZRVG3BASE|DisConnectCamera");
    if (isasylive == 1) StopAsyQCamLive(handle);
    closeCamera();
    ClearLastGeometry();
    isasylive = 0;
    ZLOG("ZORVEX|ZRVG3BASE|DisConnectCamera|DisConnectCamera");
    return 0;
}

uint32_t ZRVG3BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|InitChipRegs");
    ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|  InitChipoRegs   START");
    readframes = 0;
    cambits = DepthInForce();
    uint8_t on = 1;
    vendTXD_Ex(handle, REQ_RUN, 0, 0, &on, 1);

    // Each step runs when the class offers its control (the region always);
    // the first failure ends the set-up with its code.
    int progress = 0;
    auto run = [&](std::initializer_list<Step> steps) -> uint32_t {
        for (const Step& s : steps) {
            if (s.control != ALWAYS_SENT && IsChipHasFunction(s.control) != 0) continue;
            const uint32_t result = s.send();
            if (result != 0) {
                ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|InitChipRegs %s error", s.name);
                return result;
            }
            ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|  InitChipoRegs   MID%d", ++progress);
        }
        return 0;
    };
    uint32_t result = run({
        {CONTROL_SPEED, "SetChipSpeed", [&] { return SetChipSpeed(handle, camspeed); }},
        {ALWAYS_SENT, "SetChipResolution", [&] { return SetChipResolution(handle, 0, 0, camx, camy); }},
        {CONTROL_USBTRAFFIC, "SetChipUSBTraffic", [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
        {CONTROL_GAIN, "SetChipGain", [&] { return SetChipGain(handle, camgain); }},
        {CONTROL_OFFSET, "SetChipOffset", [&] { return SetChipOffset(handle, camoffset); }},
        {CONTROL_BITSMODE, "SetChipBitsMode", [&] { return SetChipBitsMode(handle, cambits); }},
        {CONTROL_EXPOSETIME, "SetChipExposeTime", [&] { return SetChipExposeTime(handle, camtime); }},
    });
    if (result != 0) return result;
    for (uint16_t reg = REG_DIGITAL_GAIN_FIRST; reg <= REG_DIGITAL_GAIN_LAST; ++reg) {
        WriteFPGAReg(handle, reg, DIGITAL_GAIN_START);
    }
    result = run({
        {CONTROL_WBRED, "SetChipWBRed", [&] { return SetChipWBRed(handle, camred2green); }},
        {CONTROL_WBGREEN, "SetChipWBGreen", [&] { return SetChipWBGreen(handle, camgreen); }},
        {CONTROL_WBBLUE, "SetChipWBBlue", [&] { return SetChipWBBlue(handle, camblue2green); }},
    });
    if (result != 0) return result;
    if (IsChipHasFunction(CONTROL_COOLER) == 0) {
        result = SetChipCoolPWM(handle, 0);
        if (result != 0) {
            ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|SetChipCoolPWM error");
            return result;
        }
    }
    ZLOG("ZORVEX|ZRVG3BASE|InitChipRegs|  InitChipoRegs  END");
    return 0;
}

uint32_t ZRVG3BASE::ReSetParams2cam(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|ReSetParams2cam|ReSetParams2cam");
    const Step steps[] = {
        {CONTROL_USBTRAFFIC, "ReSetChipUSBTraffic", [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
        {CONTROL_SPEED, "ReSetChipSpeed", [&] { return SetChipSpeed(handle, camspeed); }},
        {CONTROL_OFFSET, "ReSetChipOffset", [&] { return SetChipOffset(handle, camoffset); }},
        {CONTROL_EXPOSETIME, "ReSetChipExposeTime", [&] { return SetChipExposeTime(handle, camtime); }},
        {CONTROL_WBRED, "ReSetChipWBRed", [&] { return SetChipWBRed(handle, camred2green); }},
        {CONTROL_WBGREEN, "ReSetChipWBGreen", [&] { return SetChipWBGreen(handle, camgreen); }},
        {CONTROL_WBBLUE, "ReSetChipWBBlue", [&] { return SetChipWBBlue(handle, camblue2green); }},
    };
    for (const Step& s : steps) {
        if (IsChipHasFunction(s.control) != 0) continue;
        const uint32_t result = s.send();
        if (result != 0) {
            ZLOG("ZORVEX|ZRVG3BASE|ReSetParams2cam|%s", s.name);
            return result;
        }
    }
    // Gain last: a class without it answers the availability code.
    const uint32_t gain = IsChipHasFunction(CONTROL_GAIN);
    return gain != 0 ? gain : SetChipGain(handle, camgain);
}

// The byte goes to each request in turn; the last one answers.
uint32_t ZRVG3BASE::SendWhiteBalance(void* handle, std::initializer_list<uint8_t> requests, double value) {
    uint8_t byte = wbByte(value);
    uint32_t result = 0;
    for (uint8_t request : requests) result = vendTXD_Ex(handle, request, 0, 0, &byte, 1);
    return result;
}

uint32_t ZRVG3BASE::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    ZLOG("ZORVEX|ZRVG3BASE|SetChipWBRed|SetChipWBRed %f", value);
    return SendWhiteBalance(handle, {REQ_WB_RED}, value);
}

uint32_t ZRVG3BASE::SetChipWBGreen(void* handle, double value) {
    camgreen = value;
    ZLOG("ZORVEX|ZRVG3BASE|SetChipWBGreen|SetChipWBGreen %f", value);
    return SendWhiteBalance(handle, {REQ_WB_GREEN_FIRST, REQ_WB_GREEN}, value);
}

uint32_t ZRVG3BASE::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    ZLOG("ZORVEX|ZRVG3BASE|SetChipWBBlue|SetChipWBBlue %f", value);
    return SendWhiteBalance(handle, {REQ_WB_BLUE}, value);
}

// The class re-programs its line timing with the new traffic.
uint32_t ZRVG3BASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    if (IsChipHasFunction(CONTROL_USBTRAFFIC) != 0) return ZORVEX_ERROR;
    usbtraffic = traffic;
    ZLOG("ZORVEX|ZRVG3BASE|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return SetChipExposeTime(handle, camtime);
}

// Stored only: the class's timing operations read it.
uint32_t ZRVG3BASE::SetChipSpeed(void*, uint32_t speed) {
    if (IsChipHasFunction(CONTROL_SPEED) != 0) return ZORVEX_ERROR;
    ZLOG("ZORVEX|ZRVG3BASE|SetChipSpeed|SetChipSpeed %d", speed);
    camspeed = speed;
    return 0;
}

// A pulse on one relay of the ST4 port: on, the duration, off (bit 0 set).
// Directions other than the four relays send nothing.
uint32_t ZRVG3BASE::Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) {
    ZLOG("ZORVEX|ZRVG3BASE|Send2GuiderPort|Send2GuiderPort");
    if (IsChipHasFunction(CONTROL_ST4PORT) != 0) return ZORVEX_ERROR;
    if (direction >= sizeof GUIDE_PINS / sizeof GUIDE_PINS[0]) return ZORVEX_ERROR;
    const GuidePin pin = GUIDE_PINS[direction];
    uint8_t byte = pin.on;
    const uint32_t on = vendTXD_Ex(handle, REQ_GUIDE, 0, pin.index, &byte, 1);
    Sleep(durationMs);
    byte = static_cast<uint8_t>(pin.on | 1);
    const uint32_t off = vendTXD_Ex(handle, REQ_GUIDE, 0, pin.index, &byte, 1);
    return on | off;
}

// Equal factors 1..4 when the class offers them; any other pair falls back
// to 1x1 where that is offered. The factors are compared as a pair.
uint32_t ZRVG3BASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|ZRVG3BASE|SetChipBinMode|SetChipBinMode BIN%d%d", xbin, ybin);
    const uint32_t oldxbin = camxbin, oldybin = camybin;
    struct Mode {
        uint32_t control;
        const char* missing;
    };
    static const Mode MODES[] = {
        {CAM_BIN1X1MODE, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?"},
        {CAM_BIN2X2MODE, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"},
        {CAM_BIN3X3MODE, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN3X3MODE) ?"},
        {CAM_BIN4X4MODE, "ZORVEX|ZRVG3BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN4X4MODE) ?"},
    };
    if (xbin == ybin && xbin >= 1 && xbin <= 4) {
        const Mode& mode = MODES[xbin - 1];
        const uint32_t available = IsChipHasFunction(mode.control);
        if (available != 0) {
            ZLOG("%s", mode.missing);
            return available;
        }
        camxbin = camybin = xbin;
        ScaleRegionToBin(oldxbin, oldybin);
        return 0;
    }
    const uint32_t available = IsChipHasFunction(CAM_BIN1X1MODE);
    if (available != 0) {
        ZLOG("ZORVEX|ZRVG3BASE|SetChipBinMode|the settings not support,using the defaut binmode %d%d", xbin, ybin);
        return available;
    }
    camxbin = camybin = 1;
    ScaleRegionToBin(oldxbin, oldybin);
    return 0;
}

// The region is in binned pixels; its binned extent must lie on the chip,
// since the output (and the raw frame) grows with the binning.
uint32_t ZRVG3BASE::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const char* name = SharedLogName();
    ZLOG("ZORVEX|%s|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", name, x, y, xsize, ysize);
    if ((uint64_t(x) + xsize) * camxbin > ccdimagew || (uint64_t(y) + ysize) * camybin > ccdimageh) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > %d || y + ysize > %d", name, ccdimagew, ccdimageh);
        return ZORVEX_ERROR;
    }
    ZLOG("ZORVEX|%s|SetChipResolution|the real resolution is %dx%d", name, xsize, ysize);
    const uint32_t w = xsize * camxbin;
    const uint32_t h = ysize * camybin;
    chipoutputsizex = roixsize = camx = w;
    chipoutputsizey = roiysize = camy = h;
    lastcambits = cambits;
    psize = static_cast<uint32_t>(uint64_t(cambits) * h * w / 8);
    totalp = 1;
    readp = 1;
    chipoutputx = chipoutputy = roixstart = roiystart = 0;
    onlyStartX = onlyStartY = 0;
    onlySizeX = xsize;
    onlySizeY = ysize;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d", name,
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", name, roixstart,
         roiystart, roixsize, roiysize);
    return 0;
}
