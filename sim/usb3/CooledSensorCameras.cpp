#include "sim/usb3/CooledSensorCameras.h"

#include "sim/usb3/CooledFamilies.h"

namespace sim {
namespace {

struct Model {
    uint32_t type;
    uint16_t product;
    uint8_t colour;
    std::shared_ptr<const Usb3Family> (*family)();
};

const Model kModels[] = {
    {4036, 0x4201, 0, gk30mFamily},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeCooledSensorCamera(uint32_t typeCode) {
    for (const Model& m : kModels) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.colour = m.colour;
        config.cooler = true;
        config.filterWheel = true;
        config.family = m.family();
        return Usb3Camera::make(std::move(config));
    }
    return nullptr;
}

}  // namespace sim
