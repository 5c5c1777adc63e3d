#include "cameras/cooled/K93Rules.h"

#include <vector>

#include "cameras/usb3/Usb3SharedOps.h"
#include "sdk/ZRVBASE.h"

namespace cooled {
namespace {

constexpr double ANALOG_MOST = 32;
constexpr int32_t DIGITAL_FROM = 24;
constexpr uint16_t DIGITAL_UNIT = 8;
constexpr int32_t HDR_MODE = 2;

ControlTable Table(bool pro) {
    std::vector<ControlTable::Offered> offered;
    for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 60, 62}) {
        offered.push_back({id, ControlTable::Offer::All});
    }
    if (pro) offered.push_back({CAM_GPSON, ControlTable::Offer::All});
    const char* offerLog = pro ? "ZORVEX|ZRVK93PRO|IsChipHasFunction|IsChipHasFunction"
                               : "ZORVEX|ZRVK93|IsChipHasFunction|IsChipHasFunction";
    const char* rangeLog = pro ? "ZORVEX|ZRVK93PRO|GetControlMinMaxStepValue|GetControlMinMaxStepValue"
                               : "ZORVEX|ZRVK93|GetControlMinMaxStepValue|GetControlMinMaxStepValue";
    return ControlTable(offered,
                        {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                         {CONTROL_WBRED, 1, 4000, 1}, {CONTROL_WBBLUE, 1, 4000, 1}, {CONTROL_WBGREEN, 1, 4000, 1},
                         {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 279, 1}, {CONTROL_OFFSET, 0, 67, 1},
                         {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, pro ? 3.0 : 4.0, 1},
                         {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 60, 1},
                         {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLER, -50, 50, 0.5},
                         {CONTROL_COOLPWM, 0, 255, 1}, {CONTROL_COOLPWMSET, 0, 255, 1}},
                        {}, offerLog, rangeLog);
}

}  // namespace

const ControlTable& K93Controls() {
    static const ControlTable table = Table(false);
    return table;
}

const ControlTable& K93PROControls() {
    static const ControlTable table = Table(true);
    return table;
}

K93Gain K93GainSplit(double gain, int32_t readmode, bool pro) {
    const int32_t g = usb3shared::Truncate(gain);
    const auto analog = static_cast<uint16_t>(ANALOG_MOST);
    if (pro && readmode == HDR_MODE) return {analog, static_cast<uint16_t>(g + DIGITAL_UNIT)};
    if (pro && readmode != 0 && readmode != 1) return {analog, DIGITAL_UNIT};
    if (gain <= ANALOG_MOST) return {static_cast<uint16_t>(g), DIGITAL_UNIT};
    return {analog, static_cast<uint16_t>(g - DIGITAL_FROM)};
}

}  // namespace cooled
