#include "cameras/usb3/ZRVK29C.h"

#include "cameras/usb3/LargeSensorCommon.h"
#include "core/Log.h"

uint32_t ZRVK29C::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable offers(largesensor::ColourOffers(), {}, {},
                                     "ZORVEX|ZRVK29C|IsChipHasFunction|IsChipHasFunction", "");
    return offers.Availability(*this, controlId);
}

uint16_t ZRVK29C::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK29C|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK29C::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVK29C"); }
