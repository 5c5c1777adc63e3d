// The vendor requests a simulated USB3 camera's firmware answers, written
// down from the device's side. The simulator keeps its own copy so that a
// wrong code in the library fails the tests instead of agreeing with itself.
#pragma once

#include <cstdint>

namespace sim {
namespace usb3wire {

constexpr uint8_t kSensorWrite = 0xB8;
constexpr uint8_t kFpgaWrite = 0xB9;
constexpr uint8_t kFpgaRead = 0xBC;
constexpr uint8_t kFpgaAuxWrite = 0xBD;
constexpr uint8_t kGuide = 0xC0;
constexpr uint8_t kWheelOrder = 0xC1;
constexpr uint8_t kFirmwareDate = 0xC2;
constexpr uint8_t kWheelReply = 0xC3;
constexpr uint8_t kClock = 0xC8;
constexpr uint8_t kSensorBurst = 0xBA;
constexpr uint8_t kRun = 0xD0;
constexpr uint8_t kDepth = 0xD1;
constexpr uint8_t kLongExposure = 0xF0;
constexpr uint8_t kAmplifier = 0xF1;
constexpr uint8_t kCoolerRead = 0xF2;
constexpr uint8_t kCoolerTarget = 0xF3;
constexpr uint8_t kCoolerMode = 0xF4;
constexpr uint8_t kWhiteBalanceGreenFirst = 0xF5;
constexpr uint8_t kWhiteBalanceBlue = 0xF6;
constexpr uint8_t kWhiteBalanceRed = 0xF7;
constexpr uint8_t kWhiteBalanceGreen = 0xF8;

}  // namespace usb3wire
}  // namespace sim
