#include "cameras/usb3/ZRVK67C.h"

#include "cameras/usb3/LargeSensorCommon.h"
#include "core/Log.h"

uint32_t ZRVK67C::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable offers(largesensor::ColourOffers(), {}, {},
                                     "ZORVEX|ZRVK67C|IsChipHasFunction|IsChipHasFunction", "");
    return offers.Availability(*this, controlId);
}

uint16_t ZRVK67C::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK67C|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK67C::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVK67C"); }
