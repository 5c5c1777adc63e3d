// The run and DDR model of the FPGA-timed simulated USB3 cameras: what the
// FPGA's run, mode, reset, pulse and DDR registers do, and the DDR level.
#include <algorithm>

#include "sim/usb3/Usb3Camera.h"

namespace sim {
namespace {

constexpr uint16_t kRegReset = 0;
constexpr uint16_t kRegPulse = 1;
constexpr uint16_t kRegRun = 35;
// The family's encoding holds a level at what its bytes can say.
constexpr uint32_t kLargestLevel = 0xFFFFFFFF;

}  // namespace

bool Usb3Camera::singleMode() const { return config_.family->fpgaTimed() && config_.family->singleMode(regs_); }

bool Usb3Camera::ddrBuffering() const { return config_.family->ddr().present && config_.family->ddrBuffering(regs_); }

bool Usb3Camera::producing() const {
    if (regs_.standby || !config_.family->running(regs_)) return false;
    if (!config_.family->fpgaTimed()) return true;
    return config_.family->runOn(regs_) && (!singleMode() || shotPending_);
}

bool Usb3Camera::fpgaWritten(uint16_t reg, uint8_t before) {
    if (reg == kRegRun && before == 0 && regs_.fpga[reg] != 0 && config_.family->runStartRestartsCounter()) made_ = 0;
    if (reg == kRegRun && regs_.fpga[reg] == 0 && !singleMode() && config_.family->runStopRestartsStream()) {
        restart_ = true;
        return true;
    }
    // A family whose shots start by command leaves its run to the firmware.
    if (!config_.family->fpgaTimed() || !config_.family->shotOnRunStart()) return false;
    const uint8_t now = regs_.fpga[reg];
    const bool rising = before == 0 && now != 0;
    switch (reg) {
        case kRegReset:
            if (!rising) return false;
            shotPending_ = false;
            restart_ = true;
            return true;
        case kRegPulse:
            if (!rising) return false;
            restart_ = true;
            if (config_.family->pulseArmsShot() && singleMode() && regs_.fpga[kRegRun] == 1) shotPending_ = true;
            return true;
        case kRegRun:
            if (rising) {
                restart_ = true;
                shotPending_ = singleMode();
                return false;
            }
            if (now != 0) return false;
            shotPending_ = false;
            return before != 0 && !singleMode() && config_.family->runStopClearsOutput();
        default:
            return false;
    }
}

// The DDR holds what the stream endpoint still holds while the camera
// buffers single shots; otherwise nothing is counted. A fixed level reads
// in any mode.
uint32_t Usb3Camera::ddrLevelLocked() {
    if (ddrFaults_.levelFixed >= 0) {
        return static_cast<uint32_t>(std::min<int64_t>(ddrFaults_.levelFixed, kLargestLevel));
    }
    if (!singleMode() || !ddrBuffering()) return 0;
    const InEndpoint* endpoint = inEndpoint(config_.streamEndpoint);
    const size_t unit = std::max<uint32_t>(config_.family->ddr().unit, 1);
    size_t level = endpoint != nullptr ? endpoint->queuedBytes() / unit : 0;
    if (ddrFaults_.levelOneAhead && level > 0) ++level;
    const size_t capped = ddrFaults_.levelCap >= 0 ? std::min<size_t>(level, size_t(ddrFaults_.levelCap)) : level;
    return static_cast<uint32_t>(std::min<size_t>(capped, kLargestLevel));
}

uint32_t Usb3Camera::ddrLevel() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ddrLevelLocked();
}

uint32_t Usb3Camera::shotsTaken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shots_;
}

void Usb3Camera::setDdrFaults(const DdrFaults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    ddrFaults_ = faults;
}

void Usb3Camera::refresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
    }
    wake_.notify_all();
}

}  // namespace sim
