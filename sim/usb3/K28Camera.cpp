#include "sim/usb3/K28Camera.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint16_t kBankTiming = 2;
constexpr uint16_t kBankWindow = 3;
constexpr uint16_t kBankGain = 4;
constexpr uint16_t kStandbyRegister = 512;
constexpr uint16_t kVmax = 0x17;
constexpr uint16_t kHmax = 0x1A;
constexpr uint16_t kShs = 0x9A;
constexpr uint16_t kK28WindowX = 28;
constexpr uint16_t kK28WindowY = 30;
constexpr uint16_t kK28WindowWidth = 32;
constexpr uint16_t kK28WindowHeight = 34;
constexpr uint32_t kK28LeadRows = 11;
constexpr uint32_t kK28SignificantBits = 12;
constexpr double kClockUs = 1.0 / 75;

class K28Family : public Usb3Family {
public:
    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length < 1) return;
        if (setup.value == kStandbyValue) {
            if (setup.index == kStandbyRegister) regs.standby = data[0] != 0;
            return;
        }
        if (setup.value == kBankTiming || setup.value == kBankWindow || setup.value == kBankGain) {
            regs.setSensor(setup.value, setup.index, data[0]);
        }
    }

    bool running(const Usb3Registers& regs) const override {
        return layout(regs).cols > 0 && framePeriodUs(regs) > 0;
    }

    double framePeriodUs(const Usb3Registers& regs) const override {
        return double(vmax(regs)) * regs.sensorValue(kBankTiming, kHmax, 2) * kClockUs;
    }

    // From the shutter line to the frame's end.
    double exposureUs(const Usb3Registers& regs) const override {
        const uint32_t lines = vmax(regs) - std::min(regs.sensorValue(kBankTiming, kShs, 3), vmax(regs));
        return double(lines) * regs.sensorValue(kBankTiming, kHmax, 2) * kClockUs;
    }

    static uint32_t vmax(const Usb3Registers& regs) { return regs.sensorValue(kBankTiming, kVmax, 3) & kVmaxMask; }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        l.cols = regs.sensorValue(kBankWindow, kK28WindowWidth, 2);
        const uint32_t height = regs.sensorValue(kBankWindow, kK28WindowHeight, 2);
        l.rows = height > 0 ? height + kK28LeadRows : 0;
        l.depth = regs.depthFlag == 1 ? 16 : 8;
        l.significantBits = l.depth == 16 ? kK28SignificantBits : 8;
        l.leadRows = kK28LeadRows;
        l.originX = regs.sensorValue(kBankWindow, kK28WindowX, 2);
        l.originY = regs.sensorValue(kBankWindow, kK28WindowY, 2);
        return l;
    }
};

struct K28Model {
    uint32_t type;
    uint16_t product;
    uint8_t colour;
    bool cooled;
};

constexpr K28Model kK28Models[] = {
    {4001, 0x0175, 0, false},
    {4002, 0x0175, 1, false},
    {4004, 0xC175, 0, true},
    {4005, 0xC175, 1, true},
};

}  // namespace

std::shared_ptr<Usb3Camera> makeK28Camera(uint32_t typeCode) {
    static const auto family = std::make_shared<const K28Family>();
    for (const K28Model& m : kK28Models) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.colour = m.colour;
        config.cooler = m.cooled;
        config.filterWheel = m.cooled;
        config.gps = m.cooled;
        config.family = family;
        auto camera = std::make_shared<Usb3Camera>(std::move(config));
        camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
        return camera;
    }
    return nullptr;
}

}  // namespace sim
