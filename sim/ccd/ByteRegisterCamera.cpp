#include "sim/ccd/ByteRegisterCamera.h"

#include <algorithm>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/bus/PixelCode.h"

namespace sim {
namespace {

constexpr uint8_t kRegister = 0xB5, kWideRegister = 0xB6, kGain = 0xB4, kStart = 0xB3, kFineTone = 0x14;
constexpr uint8_t kStreamEndpoint = 0x86;
constexpr uint32_t kK27Width = 4960, kK27Packet = 27648, kK27Packets = 597, kK27Binned = 2776576;
constexpr uint32_t kK47Rows = 3328, kK47Binned = 4258816, kK47BinnedRows = 832;

}  // namespace

ByteRegisterCamera::ByteRegisterCamera(uint16_t vendorId, uint16_t productId, bool folded)
    : UsbCamera(vendorId, productId), folded_(folded) {
    setDescriptors(UsbDescriptors::usb2().bulkIn(0x82).bulkIn(kStreamEndpoint).bulkOut(0x01).interruptIn(0x81));
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return onRequest(setup, data); };
    for (uint8_t request : {kRegister, kWideRegister, kGain, kStart, kFineTone}) setVendorHandler(request, handle);
    clock_ = std::thread([this] { run(); });
}

ByteRegisterCamera::~ByteRegisterCamera() { stopThreads(); }

void ByteRegisterCamera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

ControlResult ByteRegisterCamera::onRequest(const SetupPacket& setup, uint8_t* data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (setup.request) {
            case kRegister:
            case kGain:
                if (setup.length >= 2) regs_[data[0]] = data[1];
                break;
            case kWideRegister:
                if (setup.length >= 3) regs_[data[0]] = static_cast<uint16_t>(data[1] << 8 | data[2]);
                break;
            case kFineTone:
                fineTone_.assign(data, data + setup.length);
                break;
            case kStart: {
                // A new exposure replaces one under way, and the packets of
                // a frame the host did not read go.
                ++generation_;
                if (InEndpoint* in = inEndpoint(kStreamEndpoint)) in->clear();
                const uint8_t low = folded_ ? 21 : 25, high = folded_ ? 20 : 24;
                const uint32_t ms = uint32_t(regs_[high] & 0xFF) << 8 | (regs_[low] & 0xFF);
                exposureEnd_ = platform::clock::nowMs() + ms;
                exposing_ = true;
                break;
            }
            default:
                break;
        }
    }
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

std::shared_ptr<std::vector<uint8_t>> ByteRegisterCamera::build(uint32_t n, bool oneByOne) const {
    if (!folded_) {
        const size_t bytes = oneByOne ? size_t(kK27Packet) * kK27Packets : kK27Binned;
        auto frame = std::make_shared<std::vector<uint8_t>>(bytes);
        for (size_t i = 0; i < bytes; ++i) (*frame)[i] = pixel8(uint32_t(i % kK27Width), uint32_t(i / kK27Width), n);
        return frame;
    }
    const uint32_t gap = oneByOne ? 141 : 144;
    const uint32_t rows = oneByOne ? kK47Rows : kK47BinnedRows;
    auto frame = std::make_shared<std::vector<uint8_t>>(size_t(kRow) * rows);
    std::vector<uint8_t> u(kRow);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t x = 0; x < kRow; ++x) {
            u[x] = x < kSplit ? pixel8(x, r, n) : x < kSplit + gap ? 0 : pixel8(x - gap, r, n);
        }
        uint8_t* row = frame->data() + size_t(r) * kRow;
        for (uint32_t k = 0; k < kRow / 2; ++k) {
            row[2 * k + 1] = u[k];
            row[2 * k] = u[kRow - 1 - k];
        }
    }
    frame->resize(oneByOne ? size_t(kRow) * (kK47Rows - 1) : kK47Binned);
    return frame;
}

void ByteRegisterCamera::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!exposing_) {
            wake_.wait(lock);
            continue;
        }
        const double left = exposureEnd_ - platform::clock::nowMs();
        if (left > 0) {
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(left * 1e6)));
            continue;
        }
        exposing_ = false;
        const bool oneByOne = folded_ ? regs_[1] == 1 : regs_[0] == 0;
        const uint32_t n = made_++;
        const uint32_t generation = generation_;
        lock.unlock();
        std::shared_ptr<std::vector<uint8_t>> frame = build(n, oneByOne);
        lock.lock();
        // Pushed under the lock a new exposure clears the stream under, so
        // that a frame it replaced never lands after the clear.
        if (generation != generation_) continue;
        InEndpoint& stream = addInEndpoint(kStreamEndpoint);
        const size_t packet = !folded_ && oneByOne ? kK27Packet : frame->size();
        for (size_t at = 0; at < frame->size(); at += packet) stream.pushUnit(frame, at, packet);
    }
}

uint8_t ByteRegisterCamera::reg(uint8_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = regs_.find(address);
    return it != regs_.end() ? static_cast<uint8_t>(it->second) : 0;
}

uint16_t ByteRegisterCamera::wideReg(uint8_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = regs_.find(address);
    return it != regs_.end() ? it->second : 0;
}

uint32_t ByteRegisterCamera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

std::vector<uint8_t> ByteRegisterCamera::fineTone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fineTone_;
}

}  // namespace sim
