#include "sim/usb3/CooledSensorCameras.h"

#include "sim/usb3/SensorFamilies.h"
#include "sim/usb3/CooledFamilies.h"

namespace sim {
namespace {

struct CooledSensorModel {
    uint32_t type;
    uint16_t product;
    uint8_t subModel;
    uint8_t colour;
    std::shared_ptr<const Usb3Family> (*family)();
};

const CooledSensorModel kCooledSensorModels[] = {
    {4010, 0xC179, 0, 0, k80CoolFamily},
    {4011, 0xC179, 0, 1, k80CoolFamily},
    {4049, 0xC179, 1, 0, k80CoolFamily},
    {4023, 0xC225, 0, 1, k25CoolFamily},
    {4036, 0x4201, 0, 0, gk30mFamily},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeCooledSensorCamera(uint32_t typeCode) {
    for (const CooledSensorModel& m : kCooledSensorModels) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.subModel = m.subModel;
        config.colour = m.colour;
        config.cooler = true;
        config.filterWheel = true;
        config.family = m.family();
        return Usb3Camera::make(std::move(config));
    }
    return nullptr;
}

}  // namespace sim
