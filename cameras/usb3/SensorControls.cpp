#include "cameras/usb3/SensorControls.h"

#include "sdk/ZRVBASE.h"

std::vector<ControlTable::Offered> SensorOffers(ColourControls colour,
                                                std::initializer_list<ControlTable::Offered> more) {
    using O = ControlTable::Offer;
    std::vector<ControlTable::Offered> offers = {
        {CONTROL_BRIGHTNESS, O::All}, {CONTROL_CONTRAST, O::All},   {CONTROL_GAMMA, O::All},
        {CONTROL_GAIN, O::All},       {CONTROL_OFFSET, O::All},     {CONTROL_EXPOSETIME, O::All},
        {CONTROL_BITSMODE, O::All},   {CONTROL_USBTRAFFIC, O::All}, {CONTROL_ST4PORT, O::All},
        {CAM_BIN1X1MODE, O::All},     {CAM_BIN2X2MODE, O::All},     {CAM_BITS8, O::All},
        {CAM_BITS16, O::All},         {CONTROL_AMPV, O::All},       {CONTROL_VCAM, O::All},
        {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All},
    };
    if (colour != ColourControls::None) {
        const O rows = colour == ColourControls::Always ? O::All : O::Colour;
        for (uint32_t control : {CONTROL_WBRED, CONTROL_WBBLUE, CONTROL_WBGREEN, CAM_ISCOLOR}) {
            offers.push_back({control, rows});
        }
        offers.push_back({CAM_BAYERTYPE, colour == ColourControls::Always ? O::Bayer : O::ColourBayer});
    }
    offers.insert(offers.end(), more.begin(), more.end());
    return offers;
}

std::vector<ControlTable::Offered> CooledSensorOffers(ColourControls colour,
                                                      std::initializer_list<ControlTable::Offered> more) {
    using O = ControlTable::Offer;
    std::vector<ControlTable::Offered> offers =
        SensorOffers(colour, {{CONTROL_COOLTEMP, O::All}, {CONTROL_COOLPWM, O::All}, {CONTROL_COOLPWMSET, O::All},
                              {CONTROL_CFWORDER, O::All}, {CONTROL_COOLER, O::All}});
    offers.insert(offers.end(), more.begin(), more.end());
    return offers;
}

std::vector<ControlTable::Range> SensorRanges(std::initializer_list<ControlTable::Range> own, CoolerRanges cooler,
                                              double coolerMax) {
    // The class's own rows first: a table answers the first row of a control.
    std::vector<ControlTable::Range> ranges(own);
    ranges.insert(ranges.end(), {
        {CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1}, {CONTROL_CONTRAST, -1.0, 1.0, 0.1}, {CONTROL_WBRED, 1, 255, 1},
        {CONTROL_WBBLUE, 1, 255, 1},          {CONTROL_WBGREEN, 1, 255, 1},       {CONTROL_GAMMA, 0, 2.0, 0.1},
        {CONTROL_EXPOSETIME, 1, 3.6e9, 1},    {CONTROL_BITSMODE, 8, 16, 8},       {CONTROL_AMPV, 0, 2, 1},
    });
    ranges.push_back({CONTROL_COOLER, -50, coolerMax, 0.5});
    if (cooler == CoolerRanges::Cooler) return ranges;
    ranges.insert(ranges.end(), {{CONTROL_COOLTEMP, -50, coolerMax, 0.5}, {CONTROL_COOLPWM, 0, 255, 1},
                                 {CONTROL_COOLPWMSET, 0, 255, 1}});
    if (cooler == CoolerRanges::PowerAndWheel) ranges.push_back({CONTROL_CFWSLOTSNUM, 0, 9, 1});
    return ranges;
}
