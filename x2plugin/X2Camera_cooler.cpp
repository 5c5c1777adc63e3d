// Temperature regulation, guide relays, shutter, fan and the filter wheel on
// the camera's port.
#include <algorithm>

#include "x2plugin/X2Camera.h"
#include "x2plugin/X2CameraSupport.h"
#include "x2plugin/host/HostCodes.h"

namespace x2 {
namespace {

constexpr double PWM_PER_PERCENT = 2.55;
constexpr double RECOMMENDED_SETPOINT = -10.0;
constexpr double NO_COOLER_SETPOINT = 100.0;
constexpr int64_t MAX_PULSE_MS = 65535;   // the guide export takes 16-bit milliseconds
constexpr int64_t CAPPED_PULSE_MS = 3000;
constexpr int FILTER_POLLS = 10;
constexpr int FILTER_POLL_PAUSE_MS = 1000;
constexpr char LAST_SLOT_NAME = '9';  // one digit goes to the wheel
constexpr size_t FILTER_STATUS_SIZE = 256;
constexpr char NO_POSITION = char(0xFF);
constexpr double UNSUPPORTED_VALUE = 4294967295.0;  // the library's answer for a missing control

enum GuideDirection : uint32_t { GUIDE_X_MINUS = 0, GUIDE_Y_MINUS = 1, GUIDE_Y_PLUS = 2, GUIDE_X_PLUS = 3 };

}  // namespace

int X2Camera::CCRegulateTemp(bool on, double setPoint) {
    HostLock lock(m_pMutex);
    OperationLog logged(*this, "CCRegulateTemp");
    if (!m_Linked) return ERR_NOLINK;
    if (!m_HasCooler) return ERR_NOTAVAILABLE;
    zorvex_handle* handle = m_CamHandle.load();
    if (on) {
        m_Regulating = true;
        m_Api.ControlZORVEXTemp(handle, withinReportedRange(m_Api, handle, CONTROL_COOLER, setPoint));
        m_SetPoint = setPoint;
    } else {
        m_Api.SetZORVEXParam(handle, CONTROL_COOLPWMSET, 0.0);  // manual drive at 0
        m_Regulating = false;
    }
    return 0;
}

// The camera regulates one step per call, so the host's periodic query also
// drives the regulation toward the remembered set-point.
int X2Camera::CCQueryTemperature(double& temperature, double& power, char*, int, bool& enabled, double& setPoint) {
    HostLock lock(m_pMutex);
    if (!m_Linked) return ERR_NOLINK;
    if (!m_HasCooler) return ERR_NOTAVAILABLE;
    enabled = m_Regulating;
    if (!m_Regulating) return 0;
    zorvex_handle* handle = m_CamHandle.load();
    m_Api.SetZORVEXParam(handle, CONTROL_COOLER, withinReportedRange(m_Api, handle, CONTROL_COOLER, m_SetPoint));
    temperature = m_Api.GetZORVEXParam(handle, CONTROL_COOLTEMP);
    power = m_Api.GetZORVEXParam(handle, CONTROL_COOLPWM) / PWM_PER_PERCENT;
    setPoint = m_Api.GetZORVEXParam(handle, CONTROL_COOLER);
    log("CCQueryTemperature", "%s: X2Camera::CCQueryTemperature(): dCurTemp: %.1f, dCurPower: %.1f, dCurSetPoint: %.1f ",
        timeStamp(), temperature, power, setPoint);
    return 0;
}

int X2Camera::CCGetRecommendedSetpoint(double& setPoint) {
    HostLock lock(m_pMutex);
    setPoint = m_HasCooler ? RECOMMENDED_SETPOINT : NO_COOLER_SETPOINT;
    return m_HasCooler ? 0 : ERR_NOTAVAILABLE;
}

int X2Camera::CCSetFan(bool) {
    HostLock lock(m_pMutex);
    log("CCSetFan", "%s: X2Camera::CCSetFan() not implemented... ", timeStamp());
    return 0;
}

int X2Camera::CCPulseOut(int, bool, int) {
    HostLock lock(m_pMutex);
    log("CCPulseOut", "%s: X2Camera::CCPulseOut() not implemented... ", timeStamp());
    return 0;
}

int X2Camera::CCSetShutter(bool) {
    HostLock lock(m_pMutex);
    log("CCSetShutter", "%s: X2Camera::CCSetShutter() not implemented... ", timeStamp());
    return 0;
}

int X2Camera::hasNoShutter(int, int, bool& noShutter) {
    noShutter = false;
    return 0;
}

// Host durations are hundredths of a second. Milliseconds saturate at what
// the guide export carries rather than wrapping into a shorter pulse.
int X2Camera::CCActivateRelays(int xPlus, int xMinus, int yPlus, int yMinus, bool uncapped) {
    HostLock lock(m_pMutex);
    OperationLog logged(*this, "CCActivateRelays");
    const struct {
        int hundredths;
        GuideDirection direction;
        const char* logged;  // null: not logged
    } pulses[] = {
        {xPlus, GUIDE_X_PLUS, "%s: Guide nXPlus, %d milliseconds "},
        {xMinus, GUIDE_X_MINUS, "%s: Guide nXMinus, %d milliseconds "},
        {yPlus, GUIDE_Y_PLUS, "%s: Guide nYPlus, %d milliseconds "},
        {yMinus, GUIDE_Y_MINUS, nullptr},
    };
    zorvex_handle* handle = m_CamHandle.load();
    for (const auto& pulse : pulses) {
        int64_t ms = std::clamp<int64_t>(int64_t(pulse.hundredths) * 10, 0, MAX_PULSE_MS);
        if (!uncapped) ms = std::min(ms, CAPPED_PULSE_MS);
        if (pulse.hundredths <= 0 || m_Api.IsZORVEXControlAvailable(handle, CONTROL_ST4PORT) != 0) continue;
        if (pulse.logged != nullptr) log("CCActivateRelays", pulse.logged, timeStamp(), int(ms));
        m_Api.ControlZORVEXGuide(handle, pulse.direction, static_cast<uint16_t>(ms));
    }
    return 0;
}

// No wheel, or one that does not answer, has no slots; the host gets no
// more than one character can name.
int X2Camera::filterCount(int& count) {
    zorvex_handle* handle = m_CamHandle.load();
    log("filterCount", "%s: X2Camera::filterCount() ", timeStamp());
    count = 0;
    if (!m_Linked || m_Api.IsZORVEXControlAvailable(handle, CONTROL_CFWSLOTSNUM) != 0) return 0;
    const double slots = m_Api.GetZORVEXParam(handle, CONTROL_CFWSLOTSNUM);
    const int named = LAST_SLOT_NAME - m_WheelFirstSlot + 1;
    if (slots >= 0.0 && slots < UNSUPPORTED_VALUE) count = std::min(clampToInt(slots), named);
    return 0;
}

// The host's position n (from 0) is the wheel's n-th slot, whichever
// character the wheel names it by; the move is polled here until the wheel
// reports that slot.
int X2Camera::startFilterWheelMoveTo(int position) {
    OperationLog logged(*this, "startFilterWheelMoveTo");
    const char* op = "startFilterWheelMoveTo";
    const char first = m_WheelFirstSlot;
    if (position < 0 || position > LAST_SLOT_NAME - first) {
        log(op, "%s: X2Camera::startFilterWheelMoveTo() position %d not supported ", timeStamp(), position);
        return ERR_CMDFAILED;
    }
    zorvex_handle* handle = m_CamHandle.load();
    char order[2] = {static_cast<char>(first + position), '\0'};
    m_Api.SendOrder2ZORVEXCFW(handle, order, 1);
    bool arrived = false;
    for (int poll = 0; poll < FILTER_POLLS && !arrived; ++poll) {
        if (poll > 0 && m_pSleeper != nullptr) m_pSleeper->sleep(FILTER_POLL_PAUSE_MS);
        char status[FILTER_STATUS_SIZE] = {NO_POSITION};
        arrived = m_Api.GetZORVEXCFWStatus(handle, status) == 0 && status[0] == order[0];
    }
    if (!arrived) {
        log(op, "%s: X2Camera::startFilterWheelMoveTo() wheel did not reach %d ", timeStamp(), position);
        return ERR_CMDFAILED;
    }
    return 0;
}

int X2Camera::isCompleteFilterWheelMoveTo(bool& complete) {
    complete = true;  // the move finished inside startFilterWheelMoveTo
    log("isCompleteFilterWheelMoveTo", "%s: X2Camera::isCompleteFilterWheelMoveTo() not implemented... ",
        timeStamp());
    return 0;
}

int X2Camera::endFilterWheelMoveTo() {
    log("endFilterWheelMoveTo", "%s: X2Camera::endFilterWheelMoveTo() not implemented... ", timeStamp());
    return 0;
}

int X2Camera::abortFilterWheelMoveTo() {
    log("abortFilterWheelMoveTo", "%s: X2Camera::abortFilterWheelMoveTo() not implemented... ", timeStamp());
    return 0;
}

int X2Camera::filterWheelSlot6() { return 0; }

void X2Camera::filterWheelSlot7() {}

}  // namespace x2
