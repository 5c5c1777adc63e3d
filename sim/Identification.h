// What a simulated camera tells the scan about itself, and the generic
// cameras that tell nothing more: enough to be found, identified and opened.
//
// A camera on the CyUSB driver answers vendor IN 0xCA (wValue 0) with its
// sub-model in byte 0 and its colour flag in byte 1 (USB 3 cameras are asked
// at wIndex 8, USB 2 cameras at wIndex 16; both are answered), its serial at
// wValue 16, wIndex 16, and its firmware date to 0xC2: a USB 3 controller
// sends year, month, day; a USB 2 controller packs the year's low 4 bits and
// the month into byte 0 and the day into byte 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/bus/SimDevice.h"
#include "sim/bus/UsbCamera.h"

namespace sim {

struct CyUsbIdentity {
    uint16_t vendorId;
    uint16_t productId;
    uint8_t subModel;
    uint8_t colour;  // 0 mono, 1 colour
    bool usb3;       // a USB 3 controller (SuperSpeed, firmware date unpacked)
};

// Builds a camera with the given ids; families supply their own.
using CyUsbCameraFactory = std::function<std::shared_ptr<UsbCamera>(uint16_t vendorId, uint16_t productId)>;

// USB 3: SuperSpeed descriptors, streaming bulk IN 0x81, bulk OUT 0x01.
std::shared_ptr<UsbCamera> genericUsb3Camera(uint16_t vendorId, uint16_t productId);
// USB 2: bulk IN 0x82, bulk OUT 0x01, interrupt IN 0x81.
std::shared_ptr<UsbCamera> genericUsb2Camera(uint16_t vendorId, uint16_t productId);

// A date no model's firmware check objects to.
constexpr uint8_t kFirmwareYear = 24, kFirmwareMonth = 6, kFirmwareDay = 1;
constexpr uint8_t kUsb2FirmwareYear = 19, kUsb2FirmwareMonth = 12, kUsb2FirmwareDay = 1;

void setFirmwareDate(UsbCamera& camera, bool usb3, uint8_t year, uint8_t month, uint8_t day);
// The sub-model and colour answer, the serial and the default firmware date.
void answerIdentification(UsbCamera& camera, const CyUsbIdentity& identity, const std::vector<uint8_t>& serial);

// Builds the camera (generic when `factory` is null), gives it its
// identification and plugs it on the CyUSB driver; null when that fails.
std::shared_ptr<SimDevice> plugCyUsbCamera(const CyUsbIdentity& identity, const std::vector<uint8_t>& serial,
                                           CyUsbCameraFactory factory = nullptr);

}  // namespace sim
