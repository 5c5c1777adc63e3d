#include "cameras/OlderCcdBodies.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "transport/TransferScope.h"

namespace olderccd {
namespace {

constexpr uint32_t FAILED = 0xFFFFFFFFu;
constexpr double MANUAL = -100.0;
constexpr uint8_t STATUS_ENDPOINT = 0x81;
constexpr uint32_t STATUS_BYTES = 64;
constexpr uint32_t POSITION_BYTE = 9;
constexpr char FIRST_SLOT_BELOW = 47;  // position 1 reads as '0'
constexpr char FIRST_SLOT = FIRST_SLOT_BELOW + 1;

}  // namespace

uint32_t SetChipCoolPWM(ZRVBASE& camera, void* handle, double pwm, bool holdWhileReadingOut) {
    camera.targetTEMP = MANUAL;
    camera.lasttargetTEMP = MANUAL;
    const double drive = std::isfinite(pwm) ? std::clamp(pwm, 0.0, 255.0) : 0.0;
    camera.isautotemp = 0;
    if (holdWhileReadingOut && camera.isreadingout == 1) return FAILED;
    if (drive == camera.lastPWM) return holdWhileReadingOut ? FAILED : 0;
    const TransferScope sent;
    const uint32_t r = camera.sendCoolerCommand(handle, static_cast<uint8_t>(drive), 1);
    // A drive the camera did not take leaves the one in force: the same
    // drive asked for again goes out.
    if (!sent.failed()) camera.lastPWM = drive;
    return r;
}

uint32_t GetCFWStatus(ZRVBASE& camera, void* handle, char* status) {
    uint8_t packet[STATUS_BYTES] = {};
    const uint32_t r = camera.iRXD_Ex(handle, packet, STATUS_BYTES, STATUS_ENDPOINT);
    const char position = r == 0 ? static_cast<char>(packet[POSITION_BYTE] + FIRST_SLOT_BELOW) : camera.cfwlastorder;
    if (status != nullptr) status[0] = position;
    if (r == 0) {
        ZLOG("ZORVEX|OLDCCD|GetCFWStatus|cfw status(range 0-n) %c number:%d", position, packet[POSITION_BYTE]);
    } else {
        ZLOG("ZORVEX|OLDCCD|GetCFWStatus|Error cfw status(range 0-n) %c", position);
    }
    Sleep(100);
    return r;
}

bool WheelTakes(char order, uint32_t slots) { return order >= FIRST_SLOT && order - FIRST_SLOT < int64_t(slots); }

void WheelOrderRange(uint32_t slots, double* min, double* max, double* step) {
    const double range[3] = {double(FIRST_SLOT), double(FIRST_SLOT) + std::max<uint32_t>(slots, 1) - 1, 1};
    double* out[3] = {min, max, step};
    for (int k = 0; k < 3; ++k) {
        if (out[k] != nullptr) *out[k] = range[k];
    }
}

}  // namespace olderccd
