// The control rows the sensor-timed models share, so that each class's
// table names only what is its own.
#pragma once

#include <initializer_list>
#include <vector>

#include "cameras/usb3/ControlTable.h"

enum class ColourControls {
    None,          // a mono model: no white balance, colour flag or Bayer code
    ColourModels,  // offered to the class's colour type codes only
    Always,        // a colour model's own table
};

// Picture, gain, offset, exposure, depth, traffic, guide port, 1x1 and 2x2
// binning, amplifier, virtual camera, single and live frames, the colour
// rows as asked, then `more`.
std::vector<ControlTable::Offered> SensorOffers(ColourControls colour,
                                                std::initializer_list<ControlTable::Offered> more = {});
// SensorOffers with the camera-side cooler and the filter wheel's orders
// (temperature, power, power setting, wheel order, cooler switch) before `more`.
std::vector<ControlTable::Offered> CooledSensorOffers(ColourControls colour,
                                                      std::initializer_list<ControlTable::Offered> more);

// The cooler rows a base keeps answering although no model offers them.
enum class CoolerRanges {
    Cooler,          // the cooler target only
    Power,           // target, temperature and power
    PowerAndWheel,   // and the filter wheel's slots
};

// The class's `own` rows, then the brightness, contrast, white balance,
// gamma, exposure, depth and amplifier limits (an own row of one of these
// replaces it), then its cooler rows (the target and the temperature from
// -50 to `coolerMax`).
std::vector<ControlTable::Range> SensorRanges(std::initializer_list<ControlTable::Range> own, CoolerRanges cooler,
                                              double coolerMax = 50);
