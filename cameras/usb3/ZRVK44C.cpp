#include "cameras/usb3/ZRVK44C.h"

#include <algorithm>
#include <iterator>

#include "core/Log.h"

namespace {

constexpr uint32_t K44C_OFFERED[] = {
    CONTROL_BRIGHTNESS, CONTROL_CONTRAST,  CONTROL_WBRED,          CONTROL_WBBLUE,   CONTROL_WBGREEN,
    CONTROL_GAMMA,      CONTROL_GAIN,      CONTROL_OFFSET,         CONTROL_EXPOSETIME, CONTROL_BITSMODE,
    CONTROL_USBTRAFFIC, CONTROL_COOLTEMP,  CONTROL_COOLPWM,        CONTROL_COOLPWMSET, CONTROL_COOLER,
    CAM_BIN1X1MODE,     CAM_BIN2X2MODE,    CAM_BITS8,              CAM_BITS16,       CAM_IGNOREOVERSCANAREA,
    CONTROL_AMPV,       CONTROL_VCAM,      CONTROL_DDR,            CONTROL_DDRBUFFERCAP, CONTROL_DDRLIMIT,
    CAM_SINGLEFRAME,    CAM_LIVEFRAME,     CAM_ISCOLOR,
};

}  // namespace

uint32_t ZRVK44C::IsChipHasFunction(uint32_t id) {
    if (id == CAM_BAYERTYPE) return bayerpattern;
    const bool offered = std::find(std::begin(K44C_OFFERED), std::end(K44C_OFFERED), id) != std::end(K44C_OFFERED);
    const uint32_t answer = offered ? 0 : ZORVEX_ERROR;
    ZLOG("ZORVEX|ZRVK44C|IsChipHasFunction|IsChipHasFunction|ret:%d", answer);
    return answer;
}

uint16_t ZRVK44C::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK44C|GetDDR|camddr %d", camddr);
    return camddr;
}

double ZRVK44C::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVK44C"); }
