#include "sim/bus/PcieCamera.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

uint32_t word(const std::vector<uint8_t>& p, size_t at) {
    return uint32_t{p[at]} | uint32_t{p[at + 1]} << 8 | uint32_t{p[at + 2]} << 16 | uint32_t{p[at + 3]} << 24;
}

uint32_t byteSum(const uint8_t* bytes, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}

constexpr uint32_t kMagic = 0xAAEE3322;
constexpr size_t kRegisterPacket = 48;
constexpr size_t kVendorPacket = 112;
constexpr size_t kVendorDataMax = 64;

// The tunnel carries no direction: the camera knows which of its request
// codes answer data. 0x10 has both forms; its OUT form carries 8 bytes.
bool isInRequest(uint8_t request, uint16_t length) {
    static constexpr uint8_t kIn[] = {0xB7, 0xBC, 0xC2, 0xC3, 0xCA, 0xD5, 0xF2};
    if (request == 0x10) return length != 8;
    return std::find(std::begin(kIn), std::end(kIn), request) != std::end(kIn);
}

}  // namespace

void PcieCamera::Segment::write(uint8_t* destination) const {
    if (frame) {
        frame->write(blockIndex * kPcieBlockBytes + offset, destination, length);
        return;
    }
    // Raw blocks are stored whole.
    std::memcpy(destination, raw->data() + blockIndex * kPcieBlockBytes + offset, length);
}

PcieCamera::PcieCamera(uint16_t productId, std::vector<uint8_t> id) {
    answers_[{0xD5, 4}] = {0x66, 0x18, static_cast<uint8_t>(productId >> 8), static_cast<uint8_t>(productId), 0x01};
    id.resize(kIdLength);
    answers_[{0xD5, 9}] = std::move(id);
}

std::array<uint8_t, 16> PcieCamera::regs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_;
}

std::vector<std::pair<uint8_t, uint8_t>> PcieCamera::register1Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return register1Writes_.entries();
}

uint32_t PcieCamera::startCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return startCommands_;
}

bool PcieCamera::dmaEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dma_;
}

void PcieCamera::setRegister(uint8_t n, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (n < kRegisterCount) registers_[n] = value;
}

void PcieCamera::pinDdrLevel(std::optional<uint32_t> level) {
    std::lock_guard<std::mutex> lock(mutex_);
    pinnedLevel_ = level;
}

void PcieCamera::setVendorAnswer(uint8_t request, uint16_t index, std::vector<uint8_t> answer) {
    answer.resize(std::min(answer.size(), kAnswerBytes));
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[{request, index}] = std::move(answer);
}

void PcieCamera::setStrictStart(bool strict) {
    std::lock_guard<std::mutex> lock(mutex_);
    strictStart_ = strict;
}

void PcieCamera::setCheckWords(bool check) {
    std::lock_guard<std::mutex> lock(mutex_);
    checkWords_ = check;
}

void PcieCamera::setStalled(bool stalled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = stalled;
    }
    notify();
}

uint32_t PcieCamera::injectFrames(uint32_t width, uint32_t height, uint32_t depth, uint32_t count) {
    uint32_t stored = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; stored < count; ++stored) {
            auto frame = std::make_shared<PcieFrame>();
            frame->width = width;
            frame->height = height;
            frame->depth = depth;
            frame->number = nextFrame_;
            if (!frame->valid() || ddr_.size() + frame->blocks() > kDdrBlocks) break;
            for (uint64_t b = 0; b < frame->blocks(); ++b) ddr_.push_back(Block{frame, nullptr, b});
            ++nextFrame_;
        }
    }
    notify();
    return stored;
}

bool PcieCamera::injectBlock(std::vector<uint8_t> bytes) {
    bytes.resize(kPcieBlockBytes);
    return injectBlocks(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

bool PcieCamera::injectBlocks(std::shared_ptr<const std::vector<uint8_t>> blocks) {
    if (!blocks || blocks->empty() || blocks->size() % kPcieBlockBytes != 0) return false;
    const size_t count = blocks->size() / kPcieBlockBytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ddr_.size() + count > kDdrBlocks) return false;
        for (size_t b = 0; b < count; ++b) ddr_.push_back(Block{nullptr, blocks, b});
    }
    notify();
    return true;
}

uint64_t PcieCamera::ddrBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ddrBytesLocked();
}

void PcieCamera::discardDdr() {
    std::lock_guard<std::mutex> lock(mutex_);
    ddr_.clear();
    frontOffset_ = 0;
}

void PcieCamera::setFirmware(PcieFirmware firmware) {
    std::lock_guard<std::mutex> lock(mutex_);
    firmware_ = std::move(firmware);
}

void PcieCamera::setListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

void PcieCamera::notify() {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listener = listener_;
    }
    if (listener) listener();
}

bool PcieCamera::decodeVendorPacket(const uint8_t* packet, size_t n, PcieVendorPacket* out) {
    if (packet == nullptr || n < kVendorPacket) return false;
    std::vector<uint8_t> p(packet, packet + kVendorPacket);
    if (word(p, 4) != 7 || word(p, 8) != 0x00007771 || word(p, 12) != kMagic) return false;
    out->sequence = word(p, 0);
    out->request = p[17];
    out->value = static_cast<uint16_t>(p[18] | p[19] << 8);
    out->index = static_cast<uint16_t>(p[20] | p[21] << 8);
    out->length = static_cast<uint16_t>(p[22] | p[23] << 8);
    const size_t data = std::min<size_t>(out->length, kVendorDataMax);
    out->data.assign(p.begin() + 24, p.begin() + 24 + static_cast<long>(data));
    out->in = isInRequest(out->request, out->length);
    return true;
}

bool PcieCamera::checkWord(const std::vector<uint8_t>& packet, size_t summed, size_t at) const {
    return !checkWords_ || byteSum(packet.data(), summed) == word(packet, at);
}

std::vector<uint8_t> PcieCamera::controlPacket(const std::vector<uint8_t>& packet) {
    if (packet.size() < 16) return {};
    const uint32_t w0 = word(packet, 0), w1 = word(packet, 4), w2 = word(packet, 8), w3 = word(packet, 12);
    if (w3 != kMagic) return {};
    if (w1 == 7 && w2 == 0x00007771) return vendorReply(packet);
    if (w1 != 3 || packet.size() < kRegisterPacket) return {};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (w0 == 0x40404040 && w2 == 0x00008881) {
            if (checkWord(packet, 32, 44)) std::copy(packet.begin() + 16, packet.begin() + 32, regs_.begin());
            return {};
        }
        if (w0 == 4 && w2 == 0x66666665) {
            if (!checkWord(packet, 32, 44)) return {};
            for (uint8_t i = 10; i <= 14; ++i) {
                const size_t at = 16 + 2 * (i - 10);
                if (packet[at] == i) register1Writes_.add({i, packet[at + 1]});
            }
            return {};
        }
        if (w0 != 0x11223344 || w2 != 0x66666665) return {};
        // The start command carries a fixed word, never checked.
        ++startCommands_;
        dma_ = true;
        ++credits_;
    }
    notify();
    return {};
}

std::vector<uint8_t> PcieCamera::vendorReply(const std::vector<uint8_t>& packet) {
    PcieVendorPacket v;
    if (!decodeVendorPacket(packet.data(), packet.size(), &v)) return {};
    std::function<void(const PcieVendorPacket&)> out;
    std::function<std::vector<uint8_t>(const PcieVendorPacket&)> in;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (checkWord(packet, 96, 108)) {
            if (v.in) {
                in = firmware_.vendorIn;
            } else {
                out = firmware_.vendorOut;
            }
        }
    }
    if (out) out(v);
    std::vector<uint8_t> answer = in ? in(v) : std::vector<uint8_t>{};
    answer.resize(std::min(answer.size(), kAnswerBytes));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!checkWord(packet, 96, 108)) return {};
    std::vector<uint8_t> reply(kReplyBytes, 0);
    std::copy(packet.begin(), packet.begin() + 16, reply.begin());  // return word = the sequence number
    if (v.in && answer.empty()) {
        auto it = answers_.find({v.request, v.index});
        if (it != answers_.end()) answer = it->second;
    }
    std::copy(answer.begin(), answer.end(), reply.begin() + 16);
    const uint32_t sum = byteSum(reply.data(), 96);
    for (int i = 0; i < 4; ++i) reply[108 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));  // big-endian
    return reply;
}

std::vector<uint8_t> PcieCamera::registerReply(const std::vector<uint8_t>& request) const {
    std::function<void()> poll;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        poll = firmware_.poll;
    }
    if (poll) poll();
    std::vector<uint8_t> reply(16 + kRegisterCount, 0);
    std::copy(request.begin(), request.begin() + static_cast<long>(std::min<size_t>(request.size(), 16)),
              reply.begin());
    std::lock_guard<std::mutex> lock(mutex_);
    std::copy(registers_.begin(), registers_.end(), reply.begin() + 16);
    const uint64_t level = pinnedLevel_ ? *pinnedLevel_ : stalled_ ? 0 : ddrBytesLocked() / 8;
    for (int i = 0; i < 4; ++i) reply[16 + 6 + i] = static_cast<uint8_t>(level >> (8 * i));
    return reply;
}

void PcieCamera::resetDma() {
    std::lock_guard<std::mutex> lock(mutex_);
    dma_ = false;
    credits_ = 0;
}

uint64_t PcieCamera::ddrBytesLocked() const { return ddr_.size() * uint64_t{kPcieBlockBytes} - frontOffset_; }

uint64_t PcieCamera::servableLocked() const {
    if (stalled_ || !dma_) return 0;
    const uint64_t held = ddrBytesLocked();
    if (!strictStart_) return held;
    // A credit covers the block being fetched, its fetched part included.
    return credits_ == 0 ? 0 : std::min(held, credits_ * uint64_t{kPcieBlockBytes} - frontOffset_);
}

uint64_t PcieCamera::servable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return servableLocked();
}

void PcieCamera::popFront() {
    ddr_.pop_front();
    frontOffset_ = 0;
    if (strictStart_ && credits_ > 0) --credits_;
}

std::vector<PcieCamera::Segment> PcieCamera::take(uint64_t n, bool cutBlock) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Segment> segments;
    uint64_t remaining = std::min(n, servableLocked());
    while (remaining > 0 && !ddr_.empty()) {
        const Block& front = ddr_.front();
        const uint64_t k = std::min<uint64_t>(remaining, kPcieBlockBytes - frontOffset_);
        segments.push_back(Segment{front.frame, front.raw, front.index, frontOffset_, k});
        frontOffset_ += k;
        remaining -= k;
        if (frontOffset_ == kPcieBlockBytes) popFront();
    }
    if (cutBlock && frontOffset_ > 0) popFront();
    return segments;
}

}  // namespace sim
