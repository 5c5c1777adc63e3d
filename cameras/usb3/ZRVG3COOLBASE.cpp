#include "cameras/usb3/ZRVG3COOLBASE.h"

#include <cmath>

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/QUSB.h"

namespace {

// The camera's target law: 0.7 degrees plus or minus tenths of a degree.
constexpr double TARGET_ZERO = 0.7;
constexpr double MANUAL_TARGET = -100.0;
constexpr double MAX_PWM = 255.0;
constexpr DWORD CFW_ORDER_PAUSE_MS = 20;
constexpr DWORD CFW_REPLY_PAUSE_MS = 100;
constexpr size_t CFW_PLUGGED_REPLY = 8;
constexpr char CFW_PLUGGED = '2';
// A status reply of these means the wheel did not answer (it is moving).
constexpr uint8_t CFW_NO_REPLY = 0;
constexpr uint8_t CFW_NOT_READY = 'N';
// Exposure states from which a DDR transfer is under way.
constexpr uint8_t TRANSFER_STATE = 2;

// The integer part of a non-negative value, within 16 bits; what is not a
// number sends 0.
uint16_t truncate16(double v) {
    if (!(v > 0)) return 0;
    return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

double clampPWM(double power) {
    if (!(power > 0)) return 0;
    return power > MAX_PWM ? MAX_PWM : power;
}

uint32_t query(ZRVCAM& camera, void* handle, const char* text) {
    uint8_t bytes[3] = {static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2])};
    return camera.vendTXD_Ex(handle, REQ_CFW_ORDER, 0, 0, bytes, sizeof bytes);
}

}  // namespace

// ---- Cooler ----

// The target is kept only once the camera took it, so that sending the same
// target again after a failure is not suppressed.
uint32_t ZRVG3COOLBASE::AutoTempControl(void* handle, double target) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|AutoTempControl|targetTEMP ttemp %f %f", targetTEMP.load(), target);
    if (target == targetTEMP) {
        ZLOG("ZORVEX|ZRVG3COOLBASE|AutoTempContro|ZRV CHILLMOS AutoTempControl Same Target temperature. Ignore set "
             "it via vendrequest");
        return 0;
    }
    uint8_t mode[2] = {1, 0};
    if (vendTXD_Ex(handle, REQ_COOLER_MODE, 0, 0, mode, sizeof mode) != 0) {
        OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|AutoTempControl|AutoTempControl vendTXD(h,0xF4,data,2) failed");
    } else {
        ZLOG("ZORVEX|ZRVG3COOLBASE|AutoTempControl|AutoTempControl vendTXD(h,0xF4,data,2) success");
    }
    const bool below = target < TARGET_ZERO;
    const uint16_t magnitude = truncate16((target - TARGET_ZERO) * (below ? -10.0 : 10.0));
    uint8_t payload[3] = {static_cast<uint8_t>(below ? 1 : 0), static_cast<uint8_t>(magnitude >> 8),
                          static_cast<uint8_t>(magnitude)};
    const uint32_t result = vendTXD_Ex(handle, REQ_COOLER_TARGET, 0, 0, payload, sizeof payload);
    ZLOG("ZORVEX|ZRVG3COOLBASE|AutoTempControl|AutoTempControl LOOP");
    if (result != 0) {
        OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|AutoTempControl|AutoTempControl vendTXD(h,0xF3,data,3) failed");
        return result;
    }
    ZLOG("ZORVEX|ZRVG3COOLBASE|AutoTempControl|AutoTempControl vendTXD(h,0xF3,data,3) success");
    targetTEMP = target;
    isautotemp = 1;
    return result;
}

uint32_t ZRVG3COOLBASE::SetChipCoolPWM(void* handle, double power) {
    targetTEMP = MANUAL_TARGET;
    OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|SetChipCoolPWM|set PWM = %f", power);
    const double clamped = clampPWM(power);
    uint8_t payload[2] = {0, static_cast<uint8_t>(clamped * 0.5)};
    const uint32_t result = vendTXD_Ex(handle, REQ_COOLER_MODE, 0, 0, payload, sizeof payload);
    lastPWM = clamped;
    if (result != 0) {
        OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|SetChipCoolPWM|SetChipCoolPWM failed");
    } else {
        ZLOG("ZORVEX|ZRVG3COOLBASE|SetChipCoolPWM|SetChipCoolPWM success");
    }
    isautotemp = 0;
    return result;
}

// No request while a frame read runs, so that the bulk read is not
// interrupted; a failed read keeps the values read before.
double ZRVG3COOLBASE::GetChipCoolTemp(void* handle) {
    OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|GetChipCoolTemp|");
    if (isreadingframe == 0) {
        uint8_t reply[4] = {};
        if (vendRXD_Ex(handle, REQ_COOLER_READ, 0, 0, reply, sizeof reply) == 0) {
            currentPWM = reply[3];
            const double magnitude = (reply[1] * 256 + reply[2]) / 10.0;
            currentTEMP = reply[0] != 0 ? -magnitude : magnitude;
        }
    }
    OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|GetChipCoolTemp|currentPWM = %f", currentPWM.load());
    return currentTEMP;
}

double ZRVG3COOLBASE::GetChipCoolPWM(void*) {
    if (isautotemp == 1) {
        const double read = currentPWM;
        if (read <= 1) currentPWM = 0;
        else if (read > MAX_PWM) currentPWM = MAX_PWM;
    } else {
        currentPWM = lastPWM;
    }
    OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|GetChipCoolPWM|currentPWM = %f", currentPWM.load());
    return currentPWM;
}

// ---- Filter wheel ----

// A wrong length still shifts the remembered orders, but an empty order has
// no first character to remember: the caller's buffer may hold nothing.
uint32_t ZRVG3COOLBASE::SendOrder2CFW(void* handle, char* order, uint32_t length) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|SendOrder2CFW|SendOrder2CFW");
    if (order == nullptr || length == 0) return ZORVEX_ERROR;
    cfwlastorder = cfworder;
    cfworder = order[0];
    if (length != 1) return ZORVEX_ERROR;
    uint8_t position = static_cast<uint8_t>(order[0]);
    const uint32_t result = vendTXD_Ex(handle, REQ_CFW_ORDER, 0, 0, &position, 1);
    if (result != 0) return result;
    Sleep(CFW_ORDER_PAUSE_MS);
    return 0;
}

// A wheel that does not answer (moving, or a lost reply) is where it was
// before the last order.
uint32_t ZRVG3COOLBASE::GetCFWStatus(void* handle, char* status) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|GetCFWStatus|GetCFWStatus");
    if (status == nullptr) return ZORVEX_ERROR;
    if (query(*this, handle, "NOW") != 0) {
        OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|GetCFWStatus|GetCFWStatus - vendTXD error");
        return ZORVEX_ERROR;
    }
    Sleep(CFW_REPLY_PAUSE_MS);
    uint8_t reply = CFW_NO_REPLY;
    const uint32_t read = vendRXD_Ex(handle, REQ_CFW_REPLY, 0, 0, &reply, 1);
    if (read != 0 || reply == CFW_NO_REPLY || reply == CFW_NOT_READY) {
        *status = cfwlastorder;
        OutputDebugPrintf(2, "ZORVEX|ZRVG3COOLBASE|GetCFWStatus|GetCFWStatus - vendRXD error");
    } else {
        *status = static_cast<char>(reply);
        ZLOG("ZORVEX|ZRVG3COOLBASE|GetCFWStatus|GetCFWStatus - vendRXD success");
    }
    return 0;
}

uint32_t ZRVG3COOLBASE::IsCFWPlugged(void* handle) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|IsCFWPlugged|IsCFWPlugged");
    if (query(*this, handle, "VRS") != 0) return ZORVEX_ERROR;
    Sleep(CFW_REPLY_PAUSE_MS);
    uint8_t reply[CFW_PLUGGED_REPLY] = {};
    const uint32_t read = vendRXD_Ex(handle, REQ_CFW_REPLY, 0, 0, reply, sizeof reply);
    return read == 0 && reply[0] == CFW_PLUGGED ? 0 : ZORVEX_ERROR;
}

// A reply that is not a digit (the wheel did not answer) is a failure, not a
// slot count.
uint32_t ZRVG3COOLBASE::GetCFWSlotsNum(void* handle) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|GetCFWSlotsNum|GetCFWSlotsNum");
    if (query(*this, handle, "MXP") != 0) return ZORVEX_ERROR;
    Sleep(CFW_REPLY_PAUSE_MS);
    uint8_t reply = CFW_NO_REPLY;
    if (vendRXD_Ex(handle, REQ_CFW_REPLY, 0, 0, &reply, 1) != 0) return ZORVEX_ERROR;
    if (reply < '0' || reply > '9') return ZORVEX_ERROR;
    return static_cast<uint32_t>(reply - '0');
}

// ---- Cancels that can interrupt a DDR frame read ----

void ZRVG3COOLBASE::AbortReaderTransfer(void* handle) {
    if (UsbStreamReader* reader = usb3shared::CyusbReader(handle)) AbortTransfer(reader);
}

uint32_t ZRVG3COOLBASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|CancelExposing| CancelExposing");
    flagquit = 1;
    WaitForExposureThread(handle, "ZRVG3COOLBASE|CancelExposing");
    if (exposurestate > TRANSFER_STATE) {
        if (UsbStreamReader* reader = usb3shared::CyusbReader(handle)) QUsbAbortWait(reader);
    }
    return 0;
}

uint32_t ZRVG3COOLBASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3COOLBASE|CancelExposingAndReadout|CancelExposuringAndReadout");
    flagquit = 1;
    WaitForExposureThread(handle, "ZRVG3COOLBASE|CancelExposingAndReadout");
    ZLOG("ZORVEX|ZRVG3COOLBASE|CancelExposingAndReadout| CancelExposingAndReadout");
    AbortReaderTransfer(handle);
    isasylive = 0;
    flagquit = 1;
    return 0;
}

uint32_t ZRVG3COOLBASE::StoreAndSend(double& setting, double value, const char* logPrefix,
                                     const std::function<void(double)>& send) {
    setting = value;
    ZLOG("%s %f", logPrefix, value);
    send(value);
    return 0;
}

uint32_t ZRVG3COOLBASE::StoreAndUpdate(void* handle, double& setting, double value) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    setting = value;
    UpdateParameters(handle);
    return 0;
}

uint16_t ZRVG3COOLBASE::ReportDDR(const char* name) const {
    ZLOG("ZORVEX|%s|GetDDR|GetDDR %d", name, camddr);
    return camddr;
}

double ZRVG3COOLBASE::ReportDDRLevel(void* handle, const char* name) {
    const uint32_t level = streammode == 1 ? readDDRNum(handle) : 0;
    ZLOG("ZORVEX|%s|GetDDRBufferValue|GetDDRBufferValue %d", name, level);
    return level;
}

void ZRVG3COOLBASE::EnterStreamMode(void* handle, uint8_t mode, const char* name) {
    const uint8_t wanted = mode != 0 ? 1 : 0;
    if (streammode == wanted) return;
    if (wanted == 0) StopStreamReader(handle);
    SwitchStreamMode(handle, wanted, name);
}

bool ZRVG3COOLBASE::PulseNewFrame(void* handle) {
    PulseFPGAReg1(handle);
    return true;
}
