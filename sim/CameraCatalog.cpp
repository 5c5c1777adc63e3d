#include "sim/CameraCatalog.h"

#include <atomic>
#include <cctype>
#include <functional>
#include <vector>

#include "sim/ccd/ByteRegisterCamera.h"
#include "sim/ccd/CcdCameras.h"
#include "sim/ccd/G1Camera.h"
#include "sim/ccd/OldCcdCameras.h"
#include "sim/ccd/VitaCamera.h"
#include "sim/usb2/Usb2Cameras.h"
#include "sim/cooled/CooledCamera.h"
#include "sim/cooled/CooledPcieCamera.h"
#include "sim/usb3/CommonCamera.h"
#include "sim/usb3/CooledSensorCameras.h"
#include "sim/usb3/FullFrameFamily.h"
#include "sim/usb3/CooledK96K94Cameras.h"
#include "sim/Identification.h"
#include "sim/usb3/K28Camera.h"
#include "sim/usb3/K44Camera.h"
#include "sim/usb3/K97Camera.h"
#include "sim/usb3/MirroredSensorFamilies.h"
#include "sim/bus/SimBus.h"
#include "sim/usb3/UncooledSensorCameras.h"
#include "sim/bus/UsbCamera.h"
#include "sim/bus/WinUsbDevice.h"
#include "sim/bus/WinUsbModels.h"

namespace sim {
namespace {

constexpr uint16_t kVendorId = 0x1618;
constexpr uint16_t kGenericProductId = 0x0E01;
constexpr uint8_t kGenericBulkIn = 0x82;

using Serial = std::vector<uint8_t>;
using CameraFactory = std::function<std::shared_ptr<UsbCamera>()>;
constexpr uint16_t kCypressVendorId = 0x04B4;
constexpr uint16_t kOlderVendorId = 0x16C0;
constexpr uint16_t kPcieVendorId = 0x6618;

struct CatalogEntry {
    uint32_t typeCode;
    // Builds the camera with the serial and plugs it; null when that fails.
    std::function<std::shared_ptr<SimDevice>(const Serial& serial)> plug;
};

// A camera that answers the vendor table only: enough to be found, opened
// and identified, with the bulk-IN pipe its class reads.
std::shared_ptr<UsbCamera> genericCamera(uint8_t bulkIn = kGenericBulkIn) {
    auto camera = std::make_shared<UsbCamera>(kVendorId, kGenericProductId);
    camera->addInEndpoint(bulkIn);
    return camera;
}

// An older model on a WinUSB driver of its own, listed under its model
// code's interface class and named after the model.
CatalogEntry winUsbModel(const char* modelCode, CameraFactory makeCamera, uint8_t bulkInPipe = kGenericBulkIn,
                         uint8_t statusPipe = 0) {
    const WinUsbModel* model = findWinUsbModel(modelCode);
    return {model->typeCode.value_or(0xFFFFFFFFu), [model, makeCamera, bulkInPipe, statusPipe](const Serial& serial) {
                std::shared_ptr<UsbCamera> camera = makeCamera();
                camera->setSerial(serial);
                auto device = std::make_shared<WinUsbDevice>(model->code, camera, bulkInPipe);
                device->setStatusPipe(statusPipe);
                bool plugged = !SimBus::instance().plug(model->interfaceClass, device).empty();
                return plugged ? std::shared_ptr<SimDevice>(device) : nullptr;
            }};
}

// A camera on the CyUSB driver: its product id and, where that id covers
// several models, the sub-model and colour it answers.
CatalogEntry cyUsbModel(uint32_t typeCode, CyUsbIdentity identity, CyUsbCameraFactory makeCamera) {
    return {typeCode, [identity, makeCamera](const Serial& serial) {
                return plugCyUsbCamera(identity, serial, makeCamera);
            }};
}

CatalogEntry usb3Model(uint32_t typeCode, uint16_t productId, uint8_t subModel, uint8_t colour,
                       CyUsbCameraFactory makeCamera = genericUsb3Camera) {
    return cyUsbModel(typeCode, {kVendorId, productId, subModel, colour, true}, std::move(makeCamera));
}

CatalogEntry usb2Model(uint32_t typeCode, uint16_t productId, uint8_t subModel = 0, uint8_t colour = 0,
                       uint16_t vendorId = kVendorId, CyUsbCameraFactory makeCamera = genericUsb2Camera) {
    return cyUsbModel(typeCode, {vendorId, productId, subModel, colour, false}, std::move(makeCamera));
}

// The large cooled cameras behind the card (a PCIe camera is known by vendor
// id << 16 | product id) report the colour flag.
CatalogEntry cooledPcieModel(uint16_t productId) {
    return {uint32_t{kPcieVendorId} << 16 | productId,
            [productId](const Serial& serial) { return plugCooledPcieCamera(productId, true, serial); }};
}

// The simulated 1920 x 1200 sensor family.
CyUsbCameraFactory k28Camera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeK28Camera(typeCode)); };
}

// The simulated cooled large sensors with an FPGA sensor mirror.
CyUsbCameraFactory mirroredSensorCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeMirroredSensorCamera(typeCode)); };
}

// The simulated 5544 x 3684 sensor family.
CyUsbCameraFactory k97Camera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeK97Camera(typeCode)); };
}

// The simulated uncooled sensor families with 16-bit sensor addresses.
CyUsbCameraFactory cooledCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeCooledSensorCamera(typeCode)); };
}

CyUsbCameraFactory uncooledCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeUncooledSensorCamera(typeCode)); };
}

// The simulated cooled full-frame colour cameras.
CyUsbCameraFactory fullFrameCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeFullFrameCamera(typeCode)); };
}

// The simulated cooled 1920 x 1080 and 4656 x 3522 families.
CyUsbCameraFactory cooledK96K94Camera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeCooledK96K94Camera(typeCode)); };
}

// The simulated USB2 CMOS cameras.
CyUsbCameraFactory usb2Camera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeUsb2Camera(typeCode)); };
}

// The simulated streamed CCD cameras.
CyUsbCameraFactory ccdCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeCcdCamera(typeCode)); };
}

// The simulated byte-register CCD cameras (the second reads its rows folded).
CyUsbCameraFactory byteRegisterCamera(bool folded) {
    return [folded](uint16_t vendorId, uint16_t productId) {
        return std::shared_ptr<UsbCamera>(std::make_shared<ByteRegisterCamera>(vendorId, productId, folded));
    };
}

// An older CCD camera on its own WinUSB driver, with its status pipe.
CatalogEntry oldCcdWinUsb(const char* modelCode, uint32_t typeCode) {
    const uint8_t bulkIn = oldCcdConfig(typeCode)->bulkIn;
    return winUsbModel(modelCode, [typeCode] { return std::shared_ptr<UsbCamera>(makeOldCcdCamera(typeCode)); },
                       bulkIn, 0x81);
}

// An older CCD camera on the CyUSB driver.
CyUsbCameraFactory oldCcdCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeOldCcdCamera(typeCode)); };
}

// The simulated large cooled cameras.
CyUsbCameraFactory largeCooledCamera(uint32_t typeCode) {
    return [typeCode](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeCooledCamera(typeCode)); };
}

// One row per simulated type code. A camera family replaces the generic
// camera of its models (the factory at the end of a row), or adds the row of
// a model on another driver. Types that are both an older WinUSB model and a
// CyUSB product are plugged as the WinUSB model.
const std::vector<CatalogEntry>& catalog() {
    static const std::vector<CatalogEntry>* table = new std::vector<CatalogEntry>{
        winUsbModel("VISK81E", [] { return genericCamera(0x86); }, 0x86),
        winUsbModel("ZRVG1S", [] { return std::shared_ptr<UsbCamera>(std::make_shared<G1Camera>(kVendorId, 0x296D)); },
                    0x82),
        oldCcdWinUsb("ZRVK15L", 891),
        oldCcdWinUsb("ZRVK15P", 453),
        oldCcdWinUsb("ZRVK16S", 892),
        oldCcdWinUsb("ZRVK16T", 905),
        oldCcdWinUsb("ZRVK15", 400),
        oldCcdWinUsb("ZRVK24", 893),
        oldCcdWinUsb("ZRVK77", 894),
        oldCcdWinUsb("ZRVK64", 613),
        oldCcdWinUsb("ZRVK12", 895),
        oldCcdWinUsb("ZRVK21", 896),
        oldCcdWinUsb("ZRVK55", 897),
        oldCcdWinUsb("VISK73P", 220),
        // CCD and older models on the CyUSB driver.
        usb2Model(16, 0x1601, 0, 0, kVendorId, oldCcdCamera(16)),
        usb2Model(60, 0x025A, 0, 0, kVendorId, oldCcdCamera(60)),
        usb2Model(70, 0x4023, 0, 0, kVendorId, oldCcdCamera(70)),
        usb2Model(221, 0x2971, 0, 0, kOlderVendorId, oldCcdCamera(221)),
        usb2Model(361, 0x1611, 0, 0, kVendorId, byteRegisterCamera(false)),
        usb2Model(890, 0x8311, 0, 0, kVendorId, ccdCamera(890)),
        usb2Model(898, 0x1501, 0, 0, kVendorId, oldCcdCamera(898)),
        usb2Model(899, 0x1651, 0, 0, kVendorId, ccdCamera(899)),
        usb2Model(900, 0x8323, 0, 0, kVendorId, ccdCamera(900)),
        usb2Model(901, 0x1623, 0, 0, kVendorId, ccdCamera(901)),
        usb2Model(902, 0x1671, 0, 0, kVendorId, ccdCamera(902)),
        usb2Model(903, 0xA815, 0, 0, kVendorId, ccdCamera(903)),
        usb2Model(906, 0x1633, 0, 0, kVendorId, ccdCamera(906)),
        usb2Model(907, 0x2951, 0, 0, kVendorId, ccdCamera(907)),
        usb2Model(916, 0x6953, 0, 0, kVendorId, ccdCamera(916)),
        usb2Model(930, 0x9001, 0, 0, kVendorId, ccdCamera(930)),
        usb2Model(1001, 0xA618, 0, 0, kVendorId,
                  [](uint16_t vendorId, uint16_t productId) {
                      return std::shared_ptr<UsbCamera>(std::make_shared<VitaCamera>(vendorId, productId));
                  }),
        usb2Model(9009, 0x8614, 0, 0, kCypressVendorId, byteRegisterCamera(true)),
        // USB 2 CMOS models: product id, sub-model, colour.
        usb2Model(3001, 0x0921, 1, 0, kVendorId, usb2Camera(3001)),
        usb2Model(3002, 0x0921, 6, 0, kVendorId, usb2Camera(3002)),
        usb2Model(3003, 0x0921, 6, 1, kVendorId, usb2Camera(3003)),
        usb2Model(3008, 0x0921, 22, 0, kVendorId, usb2Camera(3008)),
        usb2Model(3009, 0x0931, 6, 0, kVendorId, usb2Camera(3009)),
        usb2Model(3010, 0x0931, 6, 1, kVendorId, usb2Camera(3010)),
        usb2Model(3011, 0x0921, 5, 1, kVendorId, usb2Camera(3011)),
        usb2Model(3012, 0x0921, 9, 1, kVendorId, usb2Camera(3012)),
        usb2Model(3013, 0x0931, 7, 0, kVendorId, usb2Camera(3013)),
        usb2Model(3014, 0x0921, 5, 0, kVendorId, usb2Camera(3014)),
        usb2Model(3015, 0x0921, 2, 1, kVendorId, usb2Camera(3015)),
        usb2Model(3016, 0x0941, 0, 0, kVendorId, usb2Camera(3016)),
        // USB 3 models: product id, sub-model, colour.
        usb3Model(4001, 0x0175, 0, 0, k28Camera(4001)),
        usb3Model(4002, 0x0175, 0, 1, k28Camera(4002)),
        usb3Model(4004, 0xC175, 0, 0, k28Camera(4004)),
        usb3Model(4005, 0xC175, 0, 1, k28Camera(4005)),
        usb3Model(4007, 0x0179, 0, 1, uncooledCamera(4007)),
        usb3Model(4008, 0x0179, 0, 0, uncooledCamera(4008)),
        usb3Model(4010, 0xC179, 0, 0, cooledCamera(4010)),
        usb3Model(4011, 0xC179, 0, 1, cooledCamera(4011)),
        usb3Model(4013, 0x0186, 0, 1, uncooledCamera(4013)),
        usb3Model(4019, 0x0225, 0, 1, uncooledCamera(4019)),
        usb3Model(4023, 0xC225, 0, 1, cooledCamera(4023)),
        usb3Model(4025, 0x0291, 0, 1, uncooledCamera(4025)),
        usb3Model(4026, 0x0291, 0, 0, uncooledCamera(4026)),
        usb3Model(4028, 0xC291, 0, 0, cooledK96K94Camera(4028)),
        usb3Model(4029, 0xC291, 0, 1, cooledK96K94Camera(4029)),
        usb3Model(4031, 0x0237, 0, 1, uncooledCamera(4031)),
        usb3Model(4036, 0x4201, 0, 0, cooledCamera(4036)),
        usb3Model(4038, 0xC164, 0, 0, cooledK96K94Camera(4038)),
        usb3Model(4039, 0xC164, 0, 1, cooledK96K94Camera(4039)),
        usb3Model(4041, 0xC166, 0, 1, [](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeK44Camera()); }),
        usb3Model(4043, 0xC368, 0, 1, fullFrameCamera(4043)),
        usb3Model(4044, 0xC184, 0, 0, k97Camera(4044)),
        usb3Model(4045, 0xC184, 0, 1, k97Camera(4045)),
        usb3Model(4046, 0x5301, 0, 0, [](uint16_t, uint16_t) { return std::shared_ptr<UsbCamera>(makeCommonCamera()); }),
        usb3Model(4048, 0xC248, 0, 1, mirroredSensorCamera(4048)),
        usb3Model(4049, 0xC179, 1, 0, cooledCamera(4049)),
        usb3Model(4051, 0xC168, 0, 1, mirroredSensorCamera(4051)),
        usb3Model(4053, 0xC129, 0, 1, fullFrameCamera(4053)),
        usb3Model(4054, 0xC295, 0, 0, largeCooledCamera(4054)),
        usb3Model(4055, 0x2021, 0, 0, largeCooledCamera(4055)),
        usb3Model(4056, 0x4041, 0, 0, largeCooledCamera(4056)),
        usb3Model(4057, 0xC551, 0, 0, largeCooledCamera(4057)),
        usb3Model(4058, 0x4203, 0, 0, largeCooledCamera(4058)),
        usb3Model(4059, 0x6061, 0, 0, largeCooledCamera(4059)),
        usb3Model(4060, 0xC412, 0, 0, largeCooledCamera(4060)),
        usb3Model(4062, 0xC601, 0, 1, largeCooledCamera(4062)),
        usb3Model(4063, 0xC601, 0, 0, largeCooledCamera(4063)),
        usb3Model(4064, 0x0205, 0, 0, largeCooledCamera(4064)),
        usb3Model(4066, 0xC414, 0, 0, largeCooledCamera(4066)),
        usb3Model(4067, 0xC414, 0, 1, largeCooledCamera(4067)),
        usb3Model(4068, 0xC36A, 0, 1, fullFrameCamera(4068)),
        usb3Model(4069, 0xC269, 0, 1, largeCooledCamera(4069)),
        usb3Model(4070, 0x0411, 0, 1, largeCooledCamera(4070)),
        usb3Model(4071, 0x0433, 0, 0, largeCooledCamera(4071)),
        usb3Model(4072, 0x0343, 0, 0, largeCooledCamera(4072)),
        usb3Model(4073, 0x4043, 0, 0, largeCooledCamera(4073)),
        usb3Model(4074, 0xC12B, 0, 1, fullFrameCamera(4074)),
        usb3Model(4076, 0x0463, 0, 1, uncooledCamera(4076)),
        usb3Model(4078, 0xC534, 0, 1, largeCooledCamera(4078)),
        usb3Model(4079, 0xC493, 0, 0, largeCooledCamera(4079)),
        // PCIe models.
        cooledPcieModel(0xC414),
        cooledPcieModel(0xC603),
        cooledPcieModel(0x4043),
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
