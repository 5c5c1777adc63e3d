#include "cameras/usb3/ZRVG3K25C.h"

#include "cameras/usb3/SensorControls.h"

uint32_t ZRVG3K25C::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable offers(SensorOffers(ColourControls::Always), {}, {},
                                     "ZORVEX|ZRVG3K25C|IsChipHasFunction|IsChipHasFunction", "");
    return offers.Availability(*this, controlId);
}
