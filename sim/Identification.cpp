#include "sim/Identification.h"

#include <cstdio>
#include <string>

#include "sim/bus/CyUsbDriver.h"

namespace sim {
namespace {

constexpr uint8_t kSubModelRequest = 0xCA;
constexpr uint16_t kUsb3SubModelIndex = 8;
constexpr uint16_t kUsb2SubModelIndex = 16;
constexpr uint8_t kFirmwareDateRequest = 0xC2;
constexpr size_t kFirmwareDateLength = 10;

std::string deviceName(uint16_t vendorId, uint16_t productId) {
    char name[32];
    std::snprintf(name, sizeof name, "CYUSB %04X:%04X", vendorId, productId);
    return name;
}

}  // namespace

std::shared_ptr<UsbCamera> genericUsb3Camera(uint16_t vendorId, uint16_t productId) {
    auto camera = std::make_shared<UsbCamera>(vendorId, productId);
    camera->setDescriptors(UsbDescriptors::usb3().bulkIn(0x81).bulkOut(0x01));
    return camera;
}

std::shared_ptr<UsbCamera> genericUsb2Camera(uint16_t vendorId, uint16_t productId) {
    auto camera = std::make_shared<UsbCamera>(vendorId, productId);
    camera->setDescriptors(UsbDescriptors::usb2().bulkIn(0x82).bulkOut(0x01).interruptIn(0x81));
    return camera;
}

void setFirmwareDate(UsbCamera& camera, bool usb3, uint8_t year, uint8_t month, uint8_t day) {
    std::vector<uint8_t> date(kFirmwareDateLength, 0);
    if (usb3) {
        date[0] = year;
        date[1] = month;
        date[2] = day;
    } else {
        date[0] = static_cast<uint8_t>((year & 0x0F) << 4 | (month & 0x0F));
        date[1] = day;
    }
    camera.setVendorAnswer(kFirmwareDateRequest, 0, 0, std::move(date));
}

void answerIdentification(UsbCamera& camera, const CyUsbIdentity& identity, const std::vector<uint8_t>& serial) {
    const std::vector<uint8_t> subModel = {identity.subModel, identity.colour};
    camera.setVendorAnswer(kSubModelRequest, 0, kUsb3SubModelIndex, subModel);
    camera.setVendorAnswer(kSubModelRequest, 0, kUsb2SubModelIndex, subModel);
    camera.setSerial(serial);
    if (identity.usb3) {
        setFirmwareDate(camera, true, kFirmwareYear, kFirmwareMonth, kFirmwareDay);
    } else {
        setFirmwareDate(camera, false, kUsb2FirmwareYear, kUsb2FirmwareMonth, kUsb2FirmwareDay);
    }
}

std::shared_ptr<SimDevice> plugCyUsbCamera(const CyUsbIdentity& identity, const std::vector<uint8_t>& serial,
                                           CyUsbCameraFactory factory) {
    std::shared_ptr<UsbCamera> camera = factory                 ? factory(identity.vendorId, identity.productId)
                                        : identity.usb3 ? genericUsb3Camera(identity.vendorId, identity.productId)
                                                        : genericUsb2Camera(identity.vendorId, identity.productId);
    if (!camera) return nullptr;
    answerIdentification(*camera, identity, serial);
    return CyUsbDriver::plug(deviceName(identity.vendorId, identity.productId), camera);
}

}  // namespace sim
