#include "cameras/usb2/PICOCAMK26BASE.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cameras/OlderCcdBodies.h"
#include "cameras/usb2/AnalogGain.h"
#include "cameras/usb2/ControlRows.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"
#include "transport/TransferScope.h"

namespace {

constexpr double MV_PER_COUNT = 1.024;

using usb2::among;
using usb2::offered;
using usb2::setRange;

}  // namespace

PICOCAMK26BASE::PICOCAMK26BASE() {
    cambits = plainbits = 16;
    chipoutputbits = 12;
    pidKp = 0.1;
    pidTi = 12.0;
    pidTd = 3.0;
    pidlasterror = pidpreverror = 0;
    camxbin = camybin = 1;
    lasttargetTEMP = -100;
    lastPWM = -100;
    isautotemp = 0;
    longexposure = 0;
    streammode = 0;
    forcebinupdate = 0;
}

PICOCAMK26S_M::PICOCAMK26S_M() {
    bayerpattern = 0;
    guideportonoff = 1;
}

PICOCAMK26S_C::PICOCAMK26S_C() {
    bayerpattern = 2;
    guideportonoff = 1;
    IsColor = 1;
}

PICOCAMK26F_M::PICOCAMK26F_M() {
    bayerpattern = 0;
    guideportonoff = 0;
}

// ---- Controls ----

uint32_t PICOCAMK26BASE::IsChipHasFunction(uint32_t controlId) {
    const int32_t t = camtype;
    if (usb2::offeredByEveryModel(controlId)) return 0;
    switch (controlId) {
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN:
        case CAM_ISCOLOR:
            return offered(t == 3010);
        case CONTROL_OFFSET:
        case CONTROL_CFWORDER:
        case CONTROL_CFWSLOTSNUM:
            return offered(t == 3013);
        case CONTROL_ST4PORT:
        case CONTROL_GUIDEMODE:
            return offered(among(t, {3009, 3010}));
        case CAM_BAYERTYPE:
            return t == 3010 ? bayerpattern : ZRVCAM_FAILED;
        case CONTROL_BITSMODE:
        case CONTROL_COOLTEMP:
        case CONTROL_COOLPWM:
        case CONTROL_COOLPWMSET:
        case CONTROL_COOLER:
        case CAM_FEATURE31:
        case CAM_BITS16:
            return 0;
        default:
            ZLOG("ZORVEX|PICOCAMK26BASE|IsChipHasFunction|IsChipHasFunction");
            return ZRVCAM_FAILED;
    }
}

uint32_t PICOCAMK26BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    const int32_t t = camtype;
    if (usb2::rangeOfEveryModel(controlId, min, max, step)) return 0;
    if (IsChipHasFunction(controlId) == 0 && usb2::rangeWhereOffered(controlId, min, max, step)) return 0;
    switch (controlId) {
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN:
            if (t != 3010) return ZRVCAM_FAILED;
            setRange(min, max, step, 50, controlId == CONTROL_WBGREEN ? 50 : 200, 1);
            return 0;
        case CONTROL_GAIN:
            setRange(min, max, step, 1, t == 3013 ? 29 : 100, 1);
            return 0;
        case CONTROL_OFFSET:
            if (t != 3013) return ZRVCAM_FAILED;
            setRange(min, max, step, 1, 512, 1);
            return 0;
        case CONTROL_USBTRAFFIC:
        case CONTROL_COOLPWM:
        case CONTROL_COOLPWMSET:
            setRange(min, max, step, 0, 255, 1);
            return 0;
        case CONTROL_COOLTEMP:
        case CONTROL_COOLER:
            setRange(min, max, step, -50, 50, 0.5);
            return 0;
        default:
            ZLOG("ZORVEX|PICOCAMK26BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
            return ZRVCAM_FAILED;
    }
}

// ---- First programming: the first UpdateParameters runs the start-up table ----

void PICOCAMK26BASE::ReadTemperature(void* handle) {
    currentmV = readTempSensorRaw(handle) * MV_PER_COUNT;
    currentTEMP = mVToDegree(currentmV);
}

uint32_t PICOCAMK26BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|PICOCAMK26BASE|InitChipRegs|InitChipRegs");
    uint32_t r = SetChipSpeed(handle, setspeed);
    if (r == 0) r = ProgramSettings(handle);
    if (r == 0) ReadTemperature(handle);
    return r;
}

// The colour model loads the start-up table itself and starts from a gain
// of its mode.
uint32_t PICOCAMK26S_C::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|PICOCAMK26S_C|InitChipRegs|InitChipRegs");
    uint32_t r = SetChipSpeed(handle, setspeed);
    if (r != 0) return r;
    camgain = streammode == 1 ? 30.0 : 1.0;
    InitCmos(handle);
    if ((r = ProgramSettings(handle)) != 0) return r;
    ReadTemperature(handle);
    return 0;
}

// The total gain by the analog factor closest to it, the rest as a fine gain.
uint32_t PICOCAMK26S_C::SetChipGain(void* /*handle*/, double gain) {
    ZLOG("ZORVEX|PICOCAMK26S_C|SetChipGain|SetChipGain %f", gain);
    camgain = gain;
    const usb2::AnalogFactor f = usb2::BestAnalogFactor(gain * 38.7652 / 100 + 1.0348);
    Shadow(0x3EE4).value = f.adcWord();
    ShadowEntry& columns = Shadow(0x30B0);
    columns.value = (columns.value & ~0x30u) | f.columnBits() << 4;
    const uint16_t v = f.fine();
    Shadow(0x305C).value = Shadow(0x3056).value = Shadow(0x305E).value = v;
    const auto scaled = [v](double balance) {
        const double x = std::isfinite(balance) ? (balance + 50) / 100 * v : 0;
        return static_cast<uint32_t>(static_cast<uint16_t>(std::max(x, 0.0)));
    };
    Shadow(0x3058).value = scaled(camblue2green);
    Shadow(0x305A).value = scaled(camred2green);
    return 0;
}

// ---- Cooler: the camera regulates itself ----

double PICOCAMK26BASE::GetChipCoolTemp(void* handle) {
    double temperature = 0, pwm = 0;
    ReadCoolerStatus(handle, &temperature, &pwm);
    currentTEMP = temperature;
    currentPWM = pwm;
    ZLOG("ZORVEX|PICOCAMK26BASE|GetChipCoolTemp|222222222222currentPWM %f", pwm);
    return temperature;
}

// The camera reports its drive inverted on 0..127.
double PICOCAMK26BASE::GetChipCoolPWM(void* /*handle*/) {
    ZLOG("ZORVEX|PICOCAMK26BASE|GetChipCoolPWM|333333333333333currentPWM %f", currentPWM.load());
    double answer;
    if (isautotemp == 1) {
        answer = std::clamp((127 - currentPWM.load()) * 2 + 1, 1.0, 255.0);
    } else {
        // Before any manual drive (lastPWM -100) the cooler is off.
        currentPWM = std::max(lastPWM, 0.0);
        answer = currentPWM;
    }
    ZLOG("ZORVEX|PICOCAMK26BASE|GetChipCoolPWM|1111111111111111currentPWM %f", currentPWM.load());
    return answer;
}

// The target counts as sent only once the camera took it, so a failed one
// goes out again with the next call.
uint32_t PICOCAMK26BASE::AutoTempControl(void* handle, double target) {
    lastPWM = -100;
    uint32_t r = 0;
    if (std::isfinite(target) && target != lasttargetTEMP) {
        const int32_t raw = static_cast<int32_t>(degreeToMV(target) / MV_PER_COUNT);
        uint8_t command[3] = {CMD_SET_TARGET_MV, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>((raw >> 8) & 0xFF)};
        const TransferScope sent;
        r = sendBulkCommand(handle, sizeof command, command);
        // The control reads the set-point the camera regulates to; a write
        // it did not take (answered as sent after a CyUSB recovery) goes
        // out again with the same target.
        if (r == 0 && !sent.failed()) targetTEMP = lasttargetTEMP = target;
    }
    isautotemp = 1;
    return r;
}

uint32_t PICOCAMK26BASE::SetChipCoolPWM(void* handle, double pwm) { return olderccd::SetChipCoolPWM(*this, handle, pwm); }

// ---- Filter wheel on the camera port ----

uint32_t PICOCAMK26BASE::SendOrder2CFW(void* handle, char* order, uint32_t length) {
    uint32_t r = ZRVCAM_FAILED;
    if (order == nullptr) return r;
    ZLOG("ZORVEX|PICOCAMK26BASE|SendOrder2CFW|SendOrder2CFW order=%c", order[0]);
    if (length == 1) {
        cfwlastorder = cfworder;
        cfworder = order[0];
        if (order[0] < '0' || order[0] > '8') {
            ZLOG("ZORVEX|PICOCAMK26BASE|SendOrder2CFW|vendTXD");
        } else {
            uint8_t byte = static_cast<uint8_t>(order[0]);
            r = vendTXD(handle, usb2::REQ_FILTER_ORDER, &byte, 1);
            if (r != 0) ZLOG("ZORVEX|PICOCAMK26BASE|SendOrder2CFW|vendTXD");
        }
    }
    Sleep(100);
    return r;
}

uint32_t PICOCAMK26BASE::GetCFWStatus(void* handle, char* status) { return olderccd::GetCFWStatus(*this, handle, status); }

uint32_t PICOCAMK26BASE::GetCFWSlotsNum(void* /*handle*/) { return olderccd::CFW_SLOTS; }

uint32_t PICOCAMK26BASE::IsCFWPlugged(void* /*handle*/) { return 0; }
