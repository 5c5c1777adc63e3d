// Cooler and filter-wheel bodies of the older CCD cameras, which the small
// cooled USB2 cameras share: the manual cooler drive, the wheel's status
// read and its slot count.
#pragma once

#include <cstdint>

#include "sdk/ZRVBASE.h"

namespace olderccd {

constexpr uint32_t CFW_SLOTS = 9;
// The temperature sensor's millivolts per count.
constexpr double MV_PER_COUNT = 1.024;

// Manual drive: leaves automatic regulation (the next target is sent again),
// clamps to 0..255 and sends only a changed drive. With `holdWhileReadingOut`
// nothing is sent during a frame transfer, and that and an unchanged drive
// answer 0xFFFFFFFF.
uint32_t SetChipCoolPWM(ZRVBASE& camera, void* handle, double pwm, bool holdWhileReadingOut = false);

// The wheel's position as a character ('0' for the first slot) from the
// camera's 64-byte status packet; the order before the last one when the
// read fails. Answers the read's result.
uint32_t GetCFWStatus(ZRVBASE& camera, void* handle, char* status);

// The orders a wheel of `slots` slots takes: the characters its status
// reads back, '0' for the first slot. The range SetZORVEXParam reports for
// CONTROL_CFWORDER is theirs.
bool WheelTakes(char order, uint32_t slots);
void WheelOrderRange(uint32_t slots, double* min, double* max, double* step);

}  // namespace olderccd
