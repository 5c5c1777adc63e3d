#include "cameras/usb3/SensorTiming.h"

#include <algorithm>

#include "cameras/usb3/Usb3SharedOps.h"

namespace sensortiming {

using usb3shared::Truncate;

Frame FitExposure(double lines, int32_t vmaxRef, int32_t shsMax, int32_t shsLess) {
    const int32_t shs = Truncate(vmaxRef - lines - shsLess);
    if (shs >= 0 && shs <= shsMax) return {vmaxRef, shs, false};
    const int32_t vmax = Truncate(lines);
    if (vmax < vmaxRef) return {vmaxRef, std::max(Truncate(vmaxRef - lines), 0), true};
    return {vmax, 0, true};
}

Line StretchLine(double microseconds, double clockUs, int32_t shortest) {
    const int32_t hmax = Truncate(microseconds / LONG_LINES / clockUs);
    if (hmax >= shortest) return {hmax, 0};
    return {shortest, std::max(Truncate(LONG_LINES - microseconds / clockUs / shortest), 0)};
}

uint32_t LineBase(const LineBases& bases, bool superspeed, uint32_t bits) {
    if (superspeed) return bits == 8 ? bases.superspeed8 : bases.superspeed16;
    return bits == 8 ? bases.slower8 : bases.slower16;
}

}  // namespace sensortiming
