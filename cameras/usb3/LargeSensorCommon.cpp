#include "cameras/usb3/LargeSensorCommon.h"

#include <algorithm>

#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"
#include "sdk/SingleWait.h"
#include "platform/win32.h"

namespace largesensor {
namespace {

constexpr DWORD WARM_UP_POLL_MS = 200;
constexpr double DEFAULT_SINGLE_TIMEOUT_MS = 60000;
// The shortest exposure the remaining-time counter counts.
constexpr double COUNTED_EXPOSURE_MS = 3000;

}  // namespace

std::vector<ControlTable::Offered> ColourOffers() {
    using O = ControlTable::Offer;
    std::vector<ControlTable::Offered> offers;
    for (uint32_t control :
         {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED, CONTROL_WBBLUE, CONTROL_WBGREEN, CONTROL_GAMMA,
          CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_BITSMODE, CONTROL_USBTRAFFIC, CONTROL_COOLTEMP,
          CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BITS8, CAM_BITS16,
          CAM_IGNOREOVERSCANAREA, CONTROL_AMPV, CONTROL_VCAM, CONTROL_DDR, CONTROL_DDRBUFFERCAP, CONTROL_DDRLIMIT,
          CAM_SINGLEFRAME, CAM_LIVEFRAME, CAM_ISCOLOR}) {
        offers.push_back({control, O::All});
    }
    offers.push_back({CAM_BAYERTYPE, O::Bayer});
    return offers;
}

uint32_t SelectBinMode(ZRVBASE& camera, const char* name, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|%s|SetChipBinMode|SetChipBinMode BIN%d%d", name, xbin, ybin);
    static const uint32_t MODES[] = {CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BIN3X3MODE, CAM_BIN4X4MODE};
    if (xbin == ybin && xbin >= 1 && xbin <= 4) {
        const uint32_t available = camera.IsChipHasFunction(MODES[xbin - 1]);
        if (available != 0) {
            ZLOG("ZORVEX|%s|SetChipBinMode|IsChipHasFunction(CAM_BIN%dX%dMODE) ?", name, xbin, xbin);
            return available;
        }
        camera.camxbin = camera.camybin = xbin;
        return 0;
    }
    const uint32_t available = camera.IsChipHasFunction(CAM_BIN1X1MODE);
    if (available != 0) {
        ZLOG("ZORVEX|%s|SetChipBinMode|the settings not support,using the defaut binmode %d%d", name, xbin, ybin);
        return available;
    }
    camera.camxbin = camera.camybin = 1;
    return 0;
}

bool RegionOnImage(const ZRVBASE& camera, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                   uint32_t ysize, bool sizesInLog) {
    if ((uint64_t(x) + xsize) * camera.camxbin <= camera.ccdimagew &&
        (uint64_t(y) + ysize) * camera.camybin <= camera.ccdimageh) {
        return true;
    }
    if (sizesInLog) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > %d || y + ysize > %d", name, camera.ccdimagew,
             camera.ccdimageh);
    } else {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > ccdimagew || y + ysize > ccdimageh", name);
    }
    return false;
}

bool OutputHoldsRegion(const char* name, uint32_t startX, uint32_t width, uint32_t outputWidth) {
    if (uint64_t(startX) + width <= outputWidth) return true;
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", name, startX, width,
         outputWidth);
    return false;
}

void KeepRegion(ZRVBASE& camera, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    camera.onlyStartX = x;
    camera.onlyStartY = y;
    camera.onlySizeX = xsize;
    camera.onlySizeY = ysize;
}

uint32_t ApplySettings(ZRVBASE& camera, void* handle, const char* name, const std::function<void()>& gain) {
    struct Step {
        uint32_t control;  // 0xFFFFFFFF: sent whatever is offered
        const char* what;
        std::function<uint32_t()> send;
    };
    const Step steps[] = {
        {CONTROL_SPEED, "SetChipSpeed", [&] { return camera.SetChipSpeed(handle, camera.camspeed); }},
        {0xFFFFFFFFu, "SetChipResolution",
         [&] { return camera.SetChipResolution(handle, 0, 0, camera.camx, camera.camy); }},
        {CONTROL_USBTRAFFIC, "SetChipUSBTraffic", [&] { return camera.SetChipUSBTraffic(handle, camera.usbtraffic); }},
        {CONTROL_GAIN, "SetChipGain",
         [&] {
             if (!gain) return camera.SetChipGain(handle, camera.camgain);
             gain();
             return 0u;
         }},
        {CONTROL_OFFSET, "SetChipOffset", [&] { return camera.SetChipOffset(handle, camera.camoffset); }},
        {CONTROL_BITSMODE, "SetChipBitsMode", [&] { return camera.SetChipBitsMode(handle, camera.cambits); }},
        {CONTROL_EXPOSETIME, "SetChipExposeTime", [&] { return camera.SetChipExposeTime(handle, camera.camtime); }},
        {CONTROL_WBRED, "SetChipWBRed", [&] { return camera.SetChipWBRed(handle, camera.camred2green); }},
        {CONTROL_WBGREEN, "SetChipWBGreen", [&] { return camera.SetChipWBGreen(handle, camera.camgreen); }},
        {CONTROL_WBBLUE, "SetChipWBBlue", [&] { return camera.SetChipWBBlue(handle, camera.camblue2green); }},
    };
    for (const Step& s : steps) {
        if (s.control != 0xFFFFFFFFu && camera.IsChipHasFunction(s.control) != 0) continue;
        const uint32_t result = s.send();
        if (result != 0) {
            ZLOG("ZORVEX|%s|InitChipRegs|InitChipRegs %s error", name, s.what);
            return result;
        }
    }
    return 0;
}

double DDRWaitLimitMs(const ZRVBASE& camera, double exposureUs) {
    const uint32_t timeout = camera.singleframetimeout.load();
    return exposureUs / 1000 + (timeout != 0 ? timeout : DEFAULT_SINGLE_TIMEOUT_MS);
}

// An exposure long enough to be counted has no rest once its count ended;
// a shorter one is not counted and may still run.
double SingleReadLimitMs(const ZRVBASE& camera, void* handle) {
    const double exposure = camera.remainingexpms.load();
    double rest = camera.camtime / 1000;
    if (camera.isremainingcount.load() == 1) {
        const uint32_t elapsed = timeGetTime() - static_cast<uint32_t>(camera.remainingstarttick.load());
        rest = std::max(0.0, exposure - elapsed);
    } else if (exposure >= COUNTED_EXPOSURE_MS) {
        rest = 0;
    }
    const uint32_t timeout = camera.singleframetimeout.load();
    return SingleWaitLimitMs(handle, rest + (timeout != 0 ? timeout : DEFAULT_SINGLE_TIMEOUT_MS));
}

bool AwaitWarmUpFrame(ZRVG3BASE& camera, void* handle, double exposureUs, const WarmUpLogs& logs) {
    const DWORD start = timeGetTime();
    const double limit = DDRWaitLimitMs(camera, exposureUs);
    const auto late = [&] {
        if (double(DWORD(timeGetTime() - start)) <= limit) return false;
        ZLOG("%s", logs.late);
        return true;
    };
    uint32_t level = camera.readDDRNum(handle);
    while (level == 0 && camera.flagquit == 0) {
        if (late()) return false;
        Sleep(WARM_UP_POLL_MS);
        ZLOG("%s", logs.empty);
        level = camera.readDDRNum(handle);
    }
    if (level == 0) return true;
    uint32_t previous = 0;
    while (level != previous && camera.flagquit == 0) {
        if (late()) return false;
        previous = level;
        Sleep(WARM_UP_POLL_MS);
        level = camera.readDDRNum(handle);
        ZLOG("%s %d", logs.settling, level);
    }
    return true;
}

}  // namespace largesensor
