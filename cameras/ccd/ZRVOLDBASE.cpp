#include "cameras/ccd/ZRVOLDBASE.h"

#include <algorithm>
#include <cmath>

#include "cameras/OlderCcdBodies.h"
#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/OldCcdRequests.h"
#include "core/Log.h"
#include "transport/TransferScope.h"

namespace {

constexpr double FULL_DRIVE = 255;
constexpr uint32_t CFW_PAUSE_MS = 20;
constexpr double OLDBASE_LONGEST_EXPOSURE_US = 3.6e9;
// The targets the host's regulation tells apart: the thermistor conversion
// holds any other to the nearer end.
constexpr double HOST_COOLER_COLDEST = -50, HOST_COOLER_WARMEST = 50, HOST_COOLER_STEP = 0.5;

// The low byte of a setting's whole part; values beyond 32 bits keep their
// low byte as if they had wrapped there.
uint8_t lowByte(double value) {
    const double whole = std::trunc(value);
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(whole, 4294967296.0)));
}

void setRange(double* min, double* max, double* step, double lo, double hi, double by) {
    if (min != nullptr) *min = lo;
    if (max != nullptr) *max = hi;
    if (step != nullptr) *step = by;
}

}  // namespace

ZRVOLDBASE::ZRVOLDBASE(const oldccd::Model& model) : model_(model) {
    ZLOG("ZORVEX|ZRVOLDBASE|ZRVOLDBASE|ZRVOLDBASE");
    camtime = 1000.0;
    camoffset = 140.0;
    camgain = 0;
    cambits = chipoutputbits = 16;
    camchannels = 1;
    pidKp = 0.4;
    pidTd = 0;
    pidlasterror = pidpreverror = 0;
    lastPWM = -100.0;
    targetTEMP = -100.0;
    ccdreg = CcdRegisterBlock{};
    ccdreg.FrameModeFlag = 1;
    ccdreg.Word20 = 1;
    ccdreg.Const30 = 30;
    ccdreg.Const36 = 100;
}

void ZRVOLDBASE::Describe(const oldccd::Sensor& sensor) {
    camx = ccdimagew = sensor.width;
    camy = ccdimageh = sensor.height;
    ccdpixelw = ccdpixelh = sensor.pixel;
    ccdchipw = sensor.chipw;
    ccdchiph = sensor.chiph;
    bulkinep = sensor.bulkIn;
    camspeed = sensor.speed;
    pidTi = sensor.integralTime;
    IsColor = sensor.colour ? 1 : 0;
    bayerpattern = sensor.colour ? 3 : 0;
    isautotemp = 0;
}

// ---- Settings that wait for the next exposure's block ----

// The models that take their settings at once get the whole block now; the
// send's result is not the setter's.
void ZRVOLDBASE::SettingChanged(void* handle) {
    if (!model_.settingsSentAtOnce) return;
    const uint32_t r = sendRegisterZORVEXOld(handle, ccdreg, psize, &totalp, &patchnumber);
    ZLOG("ZORVEX|%s|SettingChanged|sendRegister ret=%d", model_.name, static_cast<int>(r));
}

uint32_t ZRVOLDBASE::SetChipOffset(void* handle, double offset) {
    if (!std::isfinite(offset)) return ccd::FAILED;
    camoffset = offset;
    ccdreg.Offset = lowByte(offset);
    SettingChanged(handle);
    return 0;
}

uint32_t ZRVOLDBASE::SetChipGain(void* handle, double gain) {
    if (!std::isfinite(gain)) return ccd::FAILED;
    camgain = gain;
    ccdreg.Gain = lowByte(gain);
    SettingChanged(handle);
    return 0;
}

uint32_t ZRVOLDBASE::SetChipSpeed(void* handle, uint32_t speed) {
    if (speed > 1) return model_.settingsSentAtOnce ? 0 : ccd::FAILED;
    camspeed = speed;
    ccdreg.Speed = static_cast<uint8_t>(speed);
    SettingChanged(handle);
    return 0;
}

// Longer than the control's range or not a number is refused: the block
// carries 24 bits of milliseconds.
uint32_t ZRVOLDBASE::SetChipExposeTime(void* handle, double microseconds) {
    if (!(microseconds >= 0 && microseconds <= OLDBASE_LONGEST_EXPOSURE_US)) return ccd::FAILED;
    if (model_.exposureLog != nullptr) ZLOG("ZORVEX|%s|SetChipExposeTime|%s %f", model_.name, model_.exposureLog, microseconds);
    camtime = microseconds;
    ccdreg.Exptime = static_cast<uint32_t>(microseconds / 1000);
    SettingChanged(handle);
    return 0;
}

uint32_t ZRVOLDBASE::SetChipBitsMode(void*, uint32_t bits) {
    cambits = bits == 8 ? 8 : 16;
    ZLOG("ZORVEX|%s|SetChipBitsMode|SetChipBitMode|cambit=%d", model_.name, static_cast<int>(cambits));
    return 0;
}

uint32_t ZRVOLDBASE::CorrectWH(void*) { return 0; }

// ---- Commands ----

uint32_t ZRVOLDBASE::CancelExposing(void* handle) {
    uint8_t command[2] = {oldccd::CMD_STOP_EXPOSURE, 0};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVOLDBASE::CancelExposingAndReadout(void* handle) {
    const std::lock_guard<std::mutex> lock(startOrCancel_);
    flagquit = 1;
    abortPacketWait(handle);  // a read waiting for the frame ends now
    uint8_t command[2] = {oldccd::CMD_ABORT_READOUT, 0};
    return iTXD_Ex(handle, command, sizeof command, bulkoutep);
}

uint32_t ZRVOLDBASE::SetTrigerFunction(void* handle, uint8_t on) {
    if (!model_.trigger) return ZRVBASE::SetTrigerFunction(handle, on);
    uint8_t command[2] = {oldccd::CMD_TRIGGER, static_cast<uint8_t>(on != 0 ? 1 : 0)};
    const uint32_t r = iTXD_Ex(handle, command, sizeof command, bulkoutep);
    trigerflag = 1;
    return r;
}

// ---- Filter wheel ----

// An order names one of the wheel's slots by the character its status reads
// back; any other is refused with nothing sent. It is answered once sent: the
// status tells when the wheel stands there.
uint32_t ZRVOLDBASE::SendOrder2CFW(void* handle, char* order, uint32_t length) {
    if (order == nullptr || !olderccd::WheelTakes(order[0], olderccd::CFW_SLOTS)) return ccd::FAILED;
    if (model_.prefixedCfwOrder) return SendPrefixedOrder(handle, order, length);
    cfwlastorder = cfworder;
    cfworder = order[0];
    if (length != 1) return ccd::FAILED;
    // One character: its decimal value.
    uint8_t slot = static_cast<uint8_t>(order[0] - '0');
    ZLOG("ZORVEX|%s|SendOrder2CFW|Send VendRequest 0XC1|buf[0] %d", model_.name, slot);
    const uint32_t r = vendTXD(handle, oldccd::REQ_CFW_ORDER, &slot, 1);
    if (r != 0) return r;
    Sleep(CFW_PAUSE_MS);
    return 0;
}

// Two bytes, the prefix and the slot number; the order is recorded only once
// the camera took it.
uint32_t ZRVOLDBASE::SendPrefixedOrder(void* handle, char* order, uint32_t length) {
    if (length != 1) return ccd::FAILED;
    uint8_t data[2] = {oldccd::CFW_ORDER_PREFIX, static_cast<uint8_t>(order[0] - '0')};
    const uint32_t r = vendTXD(handle, oldccd::REQ_CFW_ORDER, data, sizeof data);
    if (r == ccd::FAILED) return r;
    cfwlastorder = cfworder;
    cfworder = order[0];
    return r;
}

uint32_t ZRVOLDBASE::GetCFWStatus(void* handle, char* status) { return olderccd::GetCFWStatus(*this, handle, status); }

uint32_t ZRVOLDBASE::GetCFWSlotsNum(void*) { return olderccd::CFW_SLOTS; }

uint32_t ZRVOLDBASE::IsCFWPlugged(void*) { return model_.wheelReported ? 0 : ccd::FAILED; }

// ---- Controls ----

uint32_t ZRVOLDBASE::IsChipHasFunction(uint32_t controlId) {
    if (controlId == CAM_BAYERTYPE && model_.bayerAnswer != 0) return model_.bayerAnswer;
    const auto& ids = model_.controls;
    return std::find(ids.begin(), ids.end(), controlId) != ids.end() ? 0 : ccd::FAILED;
}

uint32_t ZRVOLDBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_GAIN: setRange(min, max, step, 0, 63, 1); return 0;
        case CONTROL_OFFSET: setRange(min, max, step, 0, 255, 1); return 0;
        case CONTROL_EXPOSETIME: setRange(min, max, step, 1000, OLDBASE_LONGEST_EXPOSURE_US, 1000); return 0;
        case CONTROL_SPEED: setRange(min, max, step, 0, 1, 1); return 0;
        case CONTROL_COOLPWMSET: setRange(min, max, step, 0, 255, 1); return 0;
        default: break;
    }
    if (IsChipHasFunction(controlId) != 0) return ccd::FAILED;
    if (controlId == CONTROL_COOLER) {
        setRange(min, max, step, HOST_COOLER_COLDEST, HOST_COOLER_WARMEST, HOST_COOLER_STEP);
        return 0;
    }
    if (controlId == CONTROL_CFWORDER) {
        olderccd::WheelOrderRange(GetCFWSlotsNum(nullptr), min, max, step);
        return 0;
    }
    if (controlId == CONTROL_BITSMODE) {
        // The depths the model offers, 8 and 16 or one of them.
        const bool eight = IsChipHasFunction(CAM_BITS8) == 0, sixteen = IsChipHasFunction(CAM_BITS16) == 0;
        setRange(min, max, step, eight ? 8 : 16, sixteen ? 16 : 8, 8);
        return 0;
    }
    return ccd::FAILED;
}

// ---- Cooler: regulated on the host by the caller's repeated calls ----

void ZRVOLDBASE::ReadTemperature(void* handle) {
    currentmV = readTempSensorRaw(handle) * olderccd::MV_PER_COUNT;
    currentTEMP = mVToDegree(currentmV);
}

// A model that keeps the regulation's drive as the last one sent answers a
// manual drive of that same value as unchanged.
uint32_t ZRVOLDBASE::AutoTempControl(void* handle, double target) {
    if (!std::isfinite(target)) return ccd::FAILED;
    targetTEMP = target;
    if (!model_.autoKeepsLastPwm) lastPWM = -100.0;
    if (isreadingout == 0) {
        ZLOG("ZORVEX|%s|AutoTempControl|Target Cam Temperatue:%f", model_.name, target);
        const uint8_t stepPhase = pidupdatephase;
        const TransferScope step;
        ControlCamTemp(handle, FULL_DRIVE);
        // Only a drive the camera took is the one a manual drive compares with.
        if (model_.autoKeepsLastPwm && stepPhase == 1 && pidupdatephase == 0 && !step.failed()) {
            lastPWM = currentPWM;
        }
    }
    isautotemp = 1;
    return 0;
}

double ZRVOLDBASE::GetChipCoolTemp(void* handle) {
    if (isreadingout == 1) return currentTEMP;
    if (isautotemp == 1) return currentTEMP;
    currentmV = readTempSensorRaw(handle) * olderccd::MV_PER_COUNT;
    if (model_.coolReadPauseMs != 0) Sleep(model_.coolReadPauseMs);
    currentTEMP = mVToDegree(currentmV);
    return currentTEMP;
}

// Before any manual drive was sent (lastPWM -100) the cooler is off.
double ZRVOLDBASE::GetChipCoolPWM(void*) {
    if (isreadingout == 1) return currentPWM;
    if (isautotemp == 0) currentPWM = std::max(lastPWM, 0.0);
    return currentPWM;
}

uint32_t ZRVOLDBASE::SetChipCoolPWM(void* handle, double pwm) {
    return olderccd::SetChipCoolPWM(*this, handle, pwm, model_.pwmRefusesUnchanged);
}
