#include "sim/usb3/CooledSensorCameras.h"

#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

struct Model {
    uint32_t type;
    uint16_t product;
    uint8_t subModel;
    uint8_t colour;
    std::shared_ptr<const Usb3Family> (*family)();
};

const Model kModels[] = {
    {4010, 0xC179, 0, 0, k80CoolFamily},
    {4011, 0xC179, 0, 1, k80CoolFamily},
    {4049, 0xC179, 1, 0, k80CoolFamily},
    {4023, 0xC225, 0, 1, k25CoolFamily},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeCooledSensorCamera(uint32_t typeCode) {
    for (const Model& m : kModels) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.subModel = m.subModel;
        config.colour = m.colour;
        config.cooler = true;
        config.filterWheel = true;
        config.family = m.family();
        auto camera = std::make_shared<Usb3Camera>(std::move(config));
        camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
        return camera;
    }
    return nullptr;
}

}  // namespace sim
