#include "cameras/ccd/ZRVK73PRO.h"

#include <cmath>
#include <cstdio>

#include "cameras/ccd/CcdAnswers.h"
#include "core/Log.h"

namespace {

constexpr uint32_t SETTLE_MS = 1000;
constexpr uint32_t TEMPERATURE_PAUSE_MS = 50;

const oldccd::Model K73PRO = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK73PRO", {
        {1, 1, 1440, 1050, 0, 1513472, 1440, 1050, {0, 0, 0, 0}, {1424, 30, 10, 1000}},
        {2, 2, 720, 525, 0, 756736, 720, 525, {0, 0, 0, 0}, {716, 15, 2, 500}},
        {2, 4, 720, 263, 0, 102400, 360, 263, {0, 0, 0, 0}, {0, 7, 8, 240}},
    });
    m.formA = true;
    m.initReadsTemperature = false;
    m.focus = {4, 100, 0, 850, 850, 850, 850, 1, 1, 1440, 200, 1440, 200, 0, 4096, {1424, 7, 10, 180}, 30, false};
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CAM_BIN1X1MODE, CAM_BIN2X2MODE,
        CAM_BIN4X4MODE, CAM_BITS16, CAM_SINGLEFRAME};
    return m;
}();

}  // namespace

ZRVK73PRO::ZRVK73PRO() : ZRVOLDBASE(K73PRO) {
    Describe({1440, 1050, 6.45, 10.2, 8.3, 0x82, 1, 0, false});
    camxbin = camybin = 1;
    overScanStartX = 1424;
    overScanStartY = 30;
    overScanSizeX = 10;
    overScanSizeY = 1000;
}

// The camera settles for a second after its first programming; no
// temperature is read.
uint32_t ZRVK73PRO::InitChipRegs(void* handle) {
    const uint32_t r = ZRVOLDBASE::InitChipRegs(handle);
    if (r != 0) return r;
    Sleep(SETTLE_MS);
    return 0;
}

// The row and its whole frame as the region; the block waits for the exposure.
uint32_t ZRVK73PRO::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    ZRVOLDBASE::SetChipBinMode(handle, xbin, ybin);
    std::printf("Current bin mode is xbin:%d ybin:%d\n", static_cast<int>(xbin), static_cast<int>(ybin));
    return 0;
}

// The output is 16-bit only.
uint32_t ZRVK73PRO::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 16); }

// The family's ranges without the manual drive.
uint32_t ZRVK73PRO::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    if (controlId == CONTROL_COOLPWMSET) return ccd::FAILED;
    return ZRVOLDBASE::GetControlMinMaxStepValue(controlId, min, max, step);
}

// What the camera last held; nothing is read.
double ZRVK73PRO::GetChipCoolTemp(void*) {
    if (isautotemp == 0) Sleep(TEMPERATURE_PAUSE_MS);
    return currentTEMP;
}

// Reports the target and, on the regulation's cadence, the held temperature
// or drive; nothing is read or sent.
uint32_t ZRVK73PRO::AutoTempControl(void*, double target) {
    if (!std::isfinite(target)) return ccd::FAILED;
    targetTEMP = target;
    lastPWM = -100.0;
    ZLOG("ZORVEX|ZRVK73PRO|AutoTempControl|Target Cam Temperatue:%f", target);
    tempreadphase = tempreadphase == 1 ? 0 : 1;
    if (tempreadphase == 1) {
        ZLOG("ZORVEX|ZRVK73PRO|AutoTempControl|Current Cam Temperatue:%f", currentTEMP.load());
    } else {
        pidupdatephase = pidupdatephase == 1 ? 0 : 1;
        if (pidupdatephase == 0) ZLOG("ZORVEX|ZRVK73PRO|AutoTempControl|Current Cam PWM:%f", currentPWM.load());
    }
    isautotemp = 1;
    return 0;
}

// The strip leaves the frame mode, speed and line constant as they were.
uint32_t ZRVK73PRO::SetFocusSetting(void* handle, uint32_t x, uint32_t y) {
    const uint8_t frameMode = ccdreg.FrameModeFlag, speed = ccdreg.Speed, const30 = ccdreg.Const30;
    const uint32_t r = ZRVOLDBASE::SetFocusSetting(handle, x, y);
    ccdreg.FrameModeFlag = frameMode;
    ccdreg.Speed = speed;
    ccdreg.Const30 = const30;
    return r;
}
