#include "sim/usb3/UncooledSensorCameras.h"

#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

// Answers the firmware's requests and never makes frames.
class IdleFamily : public Usb3Family {
public:
    void sensorWrite(Usb3Registers&, const SetupPacket&, const uint8_t*) const override {}
    bool running(const Usb3Registers&) const override { return false; }
    double framePeriodUs(const Usb3Registers&) const override { return 0; }
    Usb3FrameLayout layout(const Usb3Registers&) const override { return {}; }
};

struct UncooledSensorModel {
    uint32_t type;
    uint16_t product;
    uint8_t colour;
    std::shared_ptr<const Usb3Family> (*family)();
};

std::shared_ptr<const Usb3Family> idleFamily() {
    static const auto family = std::make_shared<const IdleFamily>();
    return family;
}

const UncooledSensorModel kUncooledSensorModels[] = {
    {4007, 0x0179, 1, k80Family}, {4008, 0x0179, 0, k80Family}, {4013, 0x0186, 1, k11Family},
    {4019, 0x0225, 1, k25Family}, {4025, 0x0291, 1, k96Family}, {4026, 0x0291, 0, k96Family},
    {4076, 0x0463, 1, k96Family}, {4031, 0x0237, 1, idleFamily},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeUncooledSensorCamera(uint32_t typeCode) {
    for (const UncooledSensorModel& m : kUncooledSensorModels) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.colour = m.colour;
        config.family = m.family();
        return Usb3Camera::make(std::move(config));
    }
    return nullptr;
}

}  // namespace sim
