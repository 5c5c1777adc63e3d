// The control numbers the adapter passes to the control exports.
#pragma once

#include <cstdint>

namespace x2 {

using ControlId = uint32_t;

constexpr ControlId CONTROL_WBRED = 2;
constexpr ControlId CONTROL_WBBLUE = 3;
constexpr ControlId CONTROL_WBGREEN = 4;
constexpr ControlId CONTROL_GAIN = 6;
constexpr ControlId CONTROL_OFFSET = 7;
constexpr ControlId CONTROL_EXPOSETIME = 8;
constexpr ControlId CONTROL_SPEED = 9;
constexpr ControlId CONTROL_USBTRAFFIC = 12;
constexpr ControlId CONTROL_COOLTEMP = 14;
constexpr ControlId CONTROL_COOLPWM = 15;
constexpr ControlId CONTROL_COOLPWMSET = 16;
constexpr ControlId CONTROL_COOLER = 18;
constexpr ControlId CONTROL_ST4PORT = 19;
constexpr ControlId CAM_BAYERTYPE = 20;
constexpr ControlId CAM_BIN2X2MODE = 22;
constexpr ControlId CAM_BIN3X3MODE = 23;
constexpr ControlId CAM_BIN4X4MODE = 24;
constexpr ControlId CAM_BITS16 = 35;
constexpr ControlId CONTROL_CFWSLOTSNUM = 44;

}  // namespace x2
