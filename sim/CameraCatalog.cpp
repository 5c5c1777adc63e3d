#include "sim/CameraCatalog.h"

#include <atomic>
#include <cctype>
#include <functional>
#include <vector>

#include "sim/CyUsbDriver.h"
#include "sim/K28Camera.h"
#include "sim/SimBus.h"
#include "sim/UsbCamera.h"
#include "sim/WinUsbDevice.h"
#include "transport/OldDriverDevice.h"

namespace sim {
namespace {

constexpr uint16_t kVendorId = 0x1618;
constexpr uint16_t kGenericProductId = 0x0E01;
constexpr uint8_t kGenericBulkIn = 0x82;

using Serial = std::vector<uint8_t>;
using CameraFactory = std::function<std::shared_ptr<UsbCamera>()>;

struct CatalogEntry {
    uint32_t typeCode;
    // Builds the camera with the serial and plugs it; null when that fails.
    std::function<std::shared_ptr<SimDevice>(const Serial& serial)> plug;
};

// A camera that answers the vendor table only: enough to be found, opened
// and identified.
std::shared_ptr<UsbCamera> genericCamera() {
    auto camera = std::make_shared<UsbCamera>(kVendorId, kGenericProductId);
    camera->addInEndpoint(kGenericBulkIn);
    return camera;
}

// An older model on a WinUSB driver of its own, listed under its model
// code's interface class and named after the model.
CatalogEntry winUsbModel(const char* modelCode, CameraFactory makeCamera, uint8_t bulkInPipe = kGenericBulkIn) {
    std::string model = modelCode;
    return {GetOldDriverCamType(modelCode), [model, makeCamera, bulkInPipe](const Serial& serial) {
                std::shared_ptr<UsbCamera> camera = makeCamera();
                camera->setSerial(serial);
                auto device = std::make_shared<WinUsbDevice>(model, camera, bulkInPipe);
                bool plugged = !SimBus::instance().plug(GetOldDriverGuid(model.c_str()), device).empty();
                return plugged ? std::shared_ptr<SimDevice>(device) : nullptr;
            }};
}

// A camera on the CyUSB driver (its factory sets the camera's descriptors),
// listed under the driver's interface class and named after the model.
CatalogEntry cyUsbModel(uint32_t typeCode, const char* modelName, CameraFactory makeCamera) {
    std::string model = modelName;
    return {typeCode, [model, makeCamera](const Serial& serial) {
                std::shared_ptr<UsbCamera> camera = makeCamera();
                camera->setSerial(serial);
                return std::shared_ptr<SimDevice>(CyUsbDriver::plug(model, camera));
            }};
}

CatalogEntry k28Model(uint32_t typeCode, const char* modelName) {
    return cyUsbModel(typeCode, modelName, [typeCode] { return makeK28Camera(typeCode); });
}

// One row per simulated type code. A camera family replaces the generic
// camera of its models, or adds the row of a model on another driver.
const std::vector<CatalogEntry>& catalog() {
    static const std::vector<CatalogEntry>* table = new std::vector<CatalogEntry>{
        winUsbModel("VISK81E", genericCamera),
        winUsbModel("ZRVG1S", genericCamera),
        winUsbModel("ZRVK15L", genericCamera),
        winUsbModel("ZRVK15P", genericCamera),
        winUsbModel("ZRVK16S", genericCamera),
        winUsbModel("ZRVK16T", genericCamera),
        winUsbModel("ZRVK15", genericCamera),
        winUsbModel("ZRVK24", genericCamera),
        winUsbModel("ZRVK77", genericCamera),
        winUsbModel("ZRVK64", genericCamera),
        winUsbModel("ZRVK12", genericCamera),
        winUsbModel("ZRVK21", genericCamera),
        winUsbModel("ZRVK55", genericCamera),
        winUsbModel("VISK73P", genericCamera),
        k28Model(4001, "ZRVG3K28M"),
        k28Model(4002, "ZRVG3K28C"),
        k28Model(4004, "ZRVK28M"),
        k28Model(4005, "ZRVK28C"),
    };
    return *table;
}

const CatalogEntry* find(uint32_t typeCode) {
    for (const CatalogEntry& entry : catalog()) {
        if (entry.typeCode == typeCode) return &entry;
    }
    return nullptr;
}

// Hexadecimal digits as bytes from the first; an odd count reads as if it
// had a leading zero.
bool parseSerial(const std::string& text, Serial* serial) {
    if (text.size() > 2 * UsbCamera::kSerialLength) return false;
    std::string digits = text.size() % 2 != 0 ? "0" + text : text;
    serial->clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1]))) {
            return false;
        }
        serial->push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// Type code and a plug count, so that cameras plugged without a serial differ.
Serial defaultSerial(uint32_t typeCode) {
    static std::atomic<uint32_t> plugged{0};
    uint32_t n = ++plugged;
    Serial serial(UsbCamera::kSerialLength, 0);
    serial[0] = static_cast<uint8_t>(typeCode >> 8);
    serial[1] = static_cast<uint8_t>(typeCode);
    serial[14] = static_cast<uint8_t>(n >> 8);
    serial[15] = static_cast<uint8_t>(n);
    return serial;
}

}  // namespace

bool hasSimulatedCamera(uint32_t typeCode) { return find(typeCode) != nullptr; }

std::shared_ptr<SimDevice> plugCamera(uint32_t typeCode, const std::string& serialText) {
    const CatalogEntry* entry = find(typeCode);
    Serial serial;
    if (entry == nullptr || !parseSerial(serialText, &serial)) return nullptr;
    return entry->plug(serial.empty() ? defaultSerial(typeCode) : serial);
}

}  // namespace sim
