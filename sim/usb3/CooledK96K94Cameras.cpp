#include "sim/usb3/CooledK96K94Cameras.h"

#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

struct CooledK96K94Model {
    uint32_t type;
    uint16_t product;
    uint8_t colour;
    bool gps;
    std::shared_ptr<const Usb3Family> (*family)();
};

const CooledK96K94Model kCooledK96K94Models[] = {
    {4028, 0xC291, 0, false, k96CoolFamily},
    {4029, 0xC291, 1, false, k96CoolFamily},
    {4038, 0xC164, 0, true, k94Family},
    {4039, 0xC164, 1, true, k94Family},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeCooledK96K94Camera(uint32_t typeCode) {
    for (const CooledK96K94Model& m : kCooledK96K94Models) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.colour = m.colour;
        config.cooler = true;
        config.filterWheel = true;
        config.gps = m.gps;
        config.family = m.family();
        return Usb3Camera::make(std::move(config));
    }
    return nullptr;
}

}  // namespace sim
