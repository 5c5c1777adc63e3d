// The switches of the automatic white balance, exposure/gain step and focus
// measure; the live paths read them on every frame.
#include "sdk/ControlValue.h"
#include "sdk/ZORVEX3A.h"
#include "sdk/ZRVBASE.h"

namespace {
constexpr uint8_t WHITE_BALANCE_FRAMES = 15;  // frames balanced after each switch-on
constexpr int64_t AECAGC_MODES = 9;
}  // namespace

// Only a colour camera (Bayer pattern 1..4) balances.
uint32_t ZRVBASE::SetAutoWhiteBalance(void*, double value) {
    if (bayerpattern < 1 || bayerpattern > 4) return ZORVEX_ERROR;
    const bool on = TruncateControlValue<int64_t>(value) != 0;
    autowbframes = on ? WHITE_BALANCE_FRAMES : 0;
    autowbon = on ? 1 : 0;
    return 0;
}

// Modes 1..9 pick the metering method (m - 1) / 3 and the control mode
// (exposure, gain, measure only) from (m - 1) mod 3; 0 switches off.
uint32_t ZRVBASE::SetAECAGCMode(void* handle, double value) {
    const int64_t m = TruncateControlValue<int64_t>(value);
    if (m == 0) {
        aecagcon = 0;
        Release3A(handle);
    } else {
        Init3A(handle, camtime, camgain);
        aecagcon = 1;
    }
    static const uint8_t controlModes[3] = {1, 0, 2};
    const bool known = m >= 1 && m <= AECAGC_MODES;
    MessureMethod = known ? static_cast<uint8_t>((m - 1) / 3) : 0;
    ControlMode = known ? controlModes[(m - 1) % 3] : 1;
    return 0;
}

uint32_t ZRVBASE::SetFocusCandy(void*, double value) {
    focuscandyon = TruncateControlValue<int64_t>(value) != 0 ? 1 : 0;
    return 0;
}
