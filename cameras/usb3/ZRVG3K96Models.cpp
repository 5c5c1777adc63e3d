#include "cameras/usb3/ZRVG3K96Models.h"

#include "cameras/usb3/SensorControls.h"

uint32_t ZRVG3K96C::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable offers(SensorOffers(ColourControls::Always), {}, {},
                                     "ZORVEX|ZRVG3K96C|IsChipHasFunction|IsChipHasFunction", "");
    return offers.Availability(*this, controlId);
}

uint32_t ZRVG3K96M::IsChipHasFunction(uint32_t controlId) {
    static const ControlTable offers(SensorOffers(ColourControls::None), {}, {},
                                     "ZORVEX|ZRVG3K96M|IsChipHasFunction|IsChipHasFunction", "");
    return offers.Availability(*this, controlId);
}
