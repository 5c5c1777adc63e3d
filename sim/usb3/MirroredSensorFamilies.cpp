#include "sim/usb3/MirroredSensorFamilies.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint16_t kMirroredBank = 2;
constexpr uint8_t kBurstMark = 0x02;
constexpr uint32_t kMirroredSignificantBits = 14;

// Where the image starts in a frame, and the sensor pixel it starts with,
// counted from column 0 and the crop start row.
struct Placement {
    uint32_t leadCols, leadRows;
    uint32_t firstCol = 0, rowsIn = 0;
};

// The sensor's shutter line: (its 16-bit register + unitsBefore) x
// linesPerUnit lines into the first frame of an exposure.
struct Shutter {
    uint16_t reg;  // low byte; the high byte follows
    uint32_t linesPerUnit, unitsBefore;
};

struct MirroredSensor {
    uint32_t width;
    uint16_t cropStartReg;  // low byte; the high byte follows
    Shutter shutter;
    double clock2Us, clock3Us, defaultClockUs;
    Placement live, single;
};

uint32_t word(const Usb3Registers& regs, uint16_t first, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | regs.fpga[first + i];
    return v;
}

class MirroredSensorFamily : public Usb3Family {
public:
    explicit MirroredSensorFamily(const MirroredSensor& sensor) : sensor_(sensor) {}

    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length >= 1) regs.setSensor(setup.value, setup.index, data[0]);
    }

    void sensorBurst(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length < 3 || data[0] != kBurstMark) return;
        for (uint16_t i = 2; i < setup.length; ++i) {
            regs.setSensor(kMirroredBank, static_cast<uint16_t>(data[1] + i - 2), data[i]);
        }
    }

    bool running(const Usb3Registers& regs) const override {
        const Usb3FrameLayout l = layout(regs);
        return l.cols > 0 && l.rows > 0 && framePeriodUs(regs) > 0;
    }

    double framePeriodUs(const Usb3Registers& regs) const override {
        return double(word(regs, kRegVmax, 4)) * lineUs(regs) * exposureFrames(regs);
    }

    // From the shutter line of the first frame to the end of the last.
    double exposureUs(const Usb3Registers& regs) const override {
        const Shutter& s = sensor_.shutter;
        const double line = double(regs.sensorValue(kMirroredBank, s.reg, 2) + s.unitsBefore) * s.linesPerUnit;
        return std::max(framePeriodUs(regs) - line * lineUs(regs), 0.0);
    }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
        l.significantBits = l.depth == 16 ? kMirroredSignificantBits : 8;
        l.rows = word(regs, kRegRows, 2);
        if (l.rows == 0) return {};
        l.cols = sensor_.width;
        const Placement& p = regs.fpga[kRegMode] == 1 ? sensor_.single : sensor_.live;
        l.leadCols = p.leadCols;
        l.leadRows = std::min(p.leadRows, l.rows);
        l.originX = p.firstCol;
        l.originY = regs.sensorValue(kMirroredBank, sensor_.cropStartReg, 2) + p.rowsIn;
        return l;
    }

    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, 2048, 1}; }
    bool runStopClearsOutput() const override { return true; }

private:
    double lineUs(const Usb3Registers& regs) const { return word(regs, kRegHmax, 4) * clockUs(regs); }

    double clockUs(const Usb3Registers& regs) const {
        switch (regs.fpga[kRegClock]) {
            case 2: return sensor_.clock2Us;
            case 3: return sensor_.clock3Us;
            default: return sensor_.defaultClockUs;
        }
    }

    const MirroredSensor sensor_;
};

}  // namespace

std::shared_ptr<const Usb3Family> k67Family() {
    static const auto family = std::make_shared<const MirroredSensorFamily>(
        MirroredSensor{6088, 16, {4, 2, 2}, 1 / 33.3, 1 / 33.3, 1 / 33.3, {54, 104, 56, 28}, {0, 76}});
    return family;
}

std::shared_ptr<const Usb3Family> k29Family() {
    static const auto family = std::make_shared<const MirroredSensorFamily>(
        MirroredSensor{5056, 8, {6, 1, 0}, 0.02, 1 / 33.33, 0.02, {4, 70, 4, 58}, {0, 12}});
    return family;
}

std::shared_ptr<Usb3Camera> makeMirroredSensorCamera(uint32_t typeCode) {
    Usb3CameraConfig config;
    config.colour = 1;
    config.cooler = true;
    config.filterWheel = true;
    if (typeCode == 4048) {
        config.productId = 0xC248;
        config.family = k67Family();
    } else if (typeCode == 4051) {
        config.productId = 0xC168;
        config.family = k29Family();
    } else {
        return nullptr;
    }
    auto camera = std::make_shared<Usb3Camera>(std::move(config));
    camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
    return camera;
}

}  // namespace sim
