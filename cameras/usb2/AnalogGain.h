// The best analog factor for a total gain: of the factors 10, 8, 5, 4, 2.5,
// 2, 1.25 and 1, the one whose whole part d (1..3) and 32nds e come closest
// to the gain (the earlier factor on a tie). Shared by the cameras whose
// sensor takes an analog factor and a fine gain 32 x d + e.
#pragma once

#include <cstdint>

namespace usb2 {

struct AnalogFactor {
    uint32_t index;  // into FACTORS
    uint32_t whole, fraction;
    uint16_t fine() const { return static_cast<uint16_t>(32 * whole + fraction); }
    // The sensor's column gain (bits 5..4 of 0x30B0) and ADC word (0x3EE4):
    // factors 10, 8 | 5, 4 | 2.5, 2 | 1.25, 1 take column bits 11, 10, 01,
    // 00, the first of each pair the doubled ADC gain.
    uint32_t columnBits() const { return 3 - index / 2; }
    uint16_t adcWord() const { return index % 2 == 0 ? 0xD308 : 0xD208; }
};

constexpr double ANALOG_FACTORS[] = {10, 8, 5, 4, 2.5, 2, 1.25, 1};

AnalogFactor BestAnalogFactor(double total);

}  // namespace usb2
