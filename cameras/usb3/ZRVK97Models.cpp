#include "cameras/usb3/ZRVK97Models.h"

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "core/Log.h"

namespace {

constexpr uint32_t MONO_FRAMES = 2;
constexpr uint32_t MONO_DDR_UNIT = 2048;

std::vector<ControlTable::Offered> offers(bool colour) {
    using O = ControlTable::Offer;
    std::vector<ControlTable::Offered> out;
    for (uint32_t c : {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED, CONTROL_WBBLUE, CONTROL_WBGREEN,
                       CONTROL_GAMMA, CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_BITSMODE,
                       CONTROL_USBTRAFFIC, CONTROL_COOLTEMP, CONTROL_COOLPWM, CONTROL_COOLPWMSET, CONTROL_CFWORDER,
                       CONTROL_COOLER, CONTROL_ST4PORT, CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BITS8, CAM_BITS16,
                       CONTROL_AMPV, CONTROL_VCAM, CONTROL_CFWSLOTSNUM, CONTROL_DDR, CAM_SINGLEFRAME,
                       CAM_LIVEFRAME}) {
        out.push_back({c, O::All});
    }
    if (colour) {
        out.push_back({CAM_ISCOLOR, O::All});
        out.push_back({CAM_BAYERTYPE, O::Bayer});
    }
    return out;
}

}  // namespace

uint32_t ZRVK97C::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable table(offers(true), {}, {}, "ZORVEX|ZRVK97C|IsChipHasFunction|IsChipHasFunction", "");
    return table.Availability(*this, controlId);
}

uint16_t ZRVK97C::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK97C|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK97C::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVK97C"); }

// No wait for the first frame: the shot read is the first one the armed
// run takes.
uint32_t ZRVK97::BeginSingleExposure(void* handle) {
    const Programming programming(*this, handle);
    ArmSingleShot(handle, "ZORVEX|ZRVK97|BeginSingleExposure| BeginSingleExposure", false);
    ZLOG("ZORVEX|ZRVK97|BeginSingleExposure| hmax=%d", hmax);
    ThreadCountExposureTimeStart(handle);
    return 0;
}

uint32_t ZRVK97::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable table(offers(false), {}, {}, "ZORVEX|ZRVK97|IsChipHasFunction|IsChipHasFunction", "");
    return table.Availability(*this, controlId);
}

uint32_t ZRVK97::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                uint8_t* data) {
    ZLOG("ZORVEX|ZRVK97|GetSingleFrame|-------------------GetSingleFrame-------------------");
    const uint32_t result =
        ReadSingleFrame(handle, "ZRVK97", MONO_FRAMES, MONO_DDR_UNIT, true, pW, pH, pBpp, pChannels, data);
    ZLOG("ZORVEX|ZRVK97|GetSingleFrame|end of GetSingleFrame %d", result);
    return result;
}

uint16_t ZRVK97::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK97|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK97::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVK97"); }
