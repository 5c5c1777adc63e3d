#include <algorithm>
#include <vector>

#include "sim/usb3/CooledFamilies.h"

namespace sim {
namespace {

constexpr uint32_t kSide = 2048;
constexpr uint8_t kExposureCommand = 0xA3;
constexpr uint32_t kWideSignificantBits = 14;
constexpr double kShortestPeriodUs = 10000;

class GK30MFamily : public Usb3Family {
public:
    void sensorWrite(Usb3Registers&, const SetupPacket&, const uint8_t*) const override {}
    bool running(const Usb3Registers&) const override { return true; }

    double framePeriodUs(const Usb3Registers& regs) const override {
        auto it = regs.commands.find(kExposureCommand);
        double us = 0;
        if (it != regs.commands.end() && it->second.size() >= 5) {
            const std::vector<uint8_t>& b = it->second;
            us = double(uint32_t(b[1]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 8 | b[4]);
        }
        return std::max(us, kShortestPeriodUs);
    }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        l.cols = l.rows = kSide;
        l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
        l.significantBits = l.depth == 16 ? kWideSignificantBits : 8;
        return l;
    }

    bool takesCommandBlocks() const override { return true; }
    bool startRestartsFrame() const override { return true; }
    bool interleaved() const override { return true; }
    void samplePlace(const Usb3FrameLayout& l, uint32_t s, uint32_t* col, uint32_t* row) const override {
        const SamplePlace p = gk30mSamplePlace(s, l.depth);
        *col = p.col;
        *row = p.row;
    }
};

}  // namespace

// Groups of eight samples 256 columns apart; a block of 512 groups fills
// two rows, its even groups the lower one; rows turned by 1024 bytes.
SamplePlace gk30mSamplePlace(uint32_t s, uint32_t depth) {
    const uint32_t group = (s >> 3) & 511;
    const uint32_t turn = depth == 8 ? 4 : 2;
    return {(s >> 12) * 2 + ((group & 1) == 0 ? 1 : 0), (((s & 7) + turn) & 7) * 256 + (group >> 1)};
}

std::shared_ptr<const Usb3Family> gk30mFamily() {
    static const auto family = std::make_shared<const GK30MFamily>();
    return family;
}

}  // namespace sim
