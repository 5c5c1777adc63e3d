#include "sim/camera/FrameStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "sim/bus/PixelCode.h"

namespace sim {
namespace {

constexpr size_t TRANSFER_UNIT = 0x80000;
constexpr uint8_t AA_ENDING[4] = {0xAA, 0x11, 0xCC, 0xEE};
constexpr uint8_t EE_ENDING[4] = {0xEE, 0x11, 0xDD, 0x22};
// A camera with a full buffer drops a frame rather than queue a third one.
constexpr size_t UNREAD_RUNS_KEPT = 2;

// Writes frame `frame`'s image, cut to `length` bytes, zero beyond its pixels.
void writeImage(const FrameFormat& f, uint32_t frame, uint8_t* out, size_t length) {
    std::memset(out, 0, length);
    const size_t bytesPerSample = f.depth == 8 ? 1 : 2;
    const size_t samples = std::min<size_t>(size_t(f.width) * f.height, length / bytesPerSample);
    for (size_t i = 0; i < samples; ++i) {
        const uint32_t x = static_cast<uint32_t>(i % f.width);
        const uint32_t y = static_cast<uint32_t>(i / f.width);
        if (bytesPerSample == 1) {
            out[i] = pixel8(x, y, frame);
        } else {
            const uint16_t v = pixel16(x, y, frame);
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

void writeRun(const FrameFormat& f, uint32_t frame, uint8_t* run) {
    const size_t frameLength = f.frameLength();
    const size_t lead = std::min<size_t>(f.lead, frameLength);
    std::memset(run, 0, lead);
    for (size_t i = 0; i < lead && i < 4; ++i) run[lead - 1 - i] = static_cast<uint8_t>(frame >> (8 * i));
    writeImage(f, frame, run + lead, frameLength - lead);
    uint8_t* ending = run + frameLength;
    if (f.ending == FrameFormat::Ending::Aa) {
        std::memcpy(ending, AA_ENDING, sizeof AA_ENDING);
        ending[4] = f.temperature;
    } else {
        std::memcpy(ending, EE_ENDING, sizeof EE_ENDING);
    }
}

}  // namespace

FrameFormat FrameFormat::aa(uint32_t width, uint32_t height, uint32_t depth, bool padded, uint8_t temperature) {
    FrameFormat f;
    f.ending = Ending::Aa;
    f.width = width;
    f.height = height;
    f.depth = depth;
    f.padded = padded;
    f.temperature = temperature;
    return f;
}

FrameFormat FrameFormat::ee(uint32_t width, uint32_t height, uint32_t depth, uint32_t lead) {
    FrameFormat f;
    f.width = width;
    f.height = height;
    f.depth = depth;
    f.lead = lead;
    return f;
}

size_t FrameFormat::frameLength() const {
    const size_t bytes = size_t(width) * height * depth / 8;
    return padded ? (bytes + TRANSFER_UNIT - 1) / TRANSFER_UNIT * TRANSFER_UNIT : bytes;
}

FrameStream::FrameStream(const FrameFormat& format, uint32_t distinctFrames)
    : format_(format), state_(std::make_shared<State>()) {
    state_->distinct = std::max<uint32_t>(distinctFrames, 1);
    state_->runLength = format_.runLength();
    auto storage = std::make_shared<std::vector<uint8_t>>(state_->runLength * state_->distinct);
    for (uint32_t n = 0; n < state_->distinct; ++n) writeRun(format_, n, storage->data() + n * state_->runLength);
    state_->storage = std::move(storage);
}

FrameStream::~FrameStream() { detach(); }

const uint8_t* FrameStream::run(uint32_t n) const {
    return state_->storage->data() + (n % state_->distinct) * state_->runLength;
}

bool FrameStream::State::claim(uint32_t* n) {
    uint32_t current = next.load();
    do {
        const uint32_t most = limit.load();
        if (most != 0 && current >= most) return false;
    } while (!next.compare_exchange_weak(current, current + 1));
    *n = current;
    return true;
}

void FrameStream::State::pushRun(InEndpoint& endpoint, uint32_t n) const {
    endpoint.pushUnit(storage, (n % distinct) * runLength, runLength);
}

void FrameStream::push(InEndpoint& endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) state_->pushRun(endpoint, state_->next++);
}

InEndpoint* FrameStream::streamEndpoint(UsbCamera& camera) {
    std::shared_ptr<const UsbDescriptors> descriptors = camera.descriptors();
    if (!descriptors) return nullptr;
    for (const UsbDescriptors::Endpoint& e : descriptors->endpoints()) {
        if ((e.address & 0x80) != 0 && e.type == UsbDescriptors::EndpointType::Bulk) {
            return camera.inEndpoint(e.address);
        }
    }
    return nullptr;
}

bool FrameStream::attach(std::shared_ptr<UsbCamera> camera, uint32_t count, double framesPerSecond) {
    detach();
    InEndpoint* endpoint = camera ? streamEndpoint(*camera) : nullptr;
    if (endpoint == nullptr) return false;
    camera_ = std::move(camera);
    endpoint_ = endpoint;
    state_->stopping = false;
    state_->limit = count == 0 ? 0 : state_->next.load() + count;
    std::shared_ptr<State> state = state_;
    if (framesPerSecond <= 0) {
        endpoint->setSource([state](InEndpoint& e) {
            uint32_t n = 0;
            if (!state->stopping.load() && state->claim(&n)) state->pushRun(e, n);
        });
        return true;
    }
    const double periodMs = 1000.0 / framesPerSecond;
    pacer_ = std::thread([state, endpoint, periodMs] {
        const double start = platform::clock::nowMs();
        for (uint32_t k = 0; !state->stopping.load();) {
            // Short sleeps, so that a detach is seen soon.
            const double wait = start + k * periodMs - platform::clock::nowMs();
            if (wait > 0) {
                platform::clock::sleepMs(std::min(wait, 5.0));
                continue;
            }
            ++k;
            uint32_t n = 0;
            if (!state->claim(&n)) break;
            if (endpoint->queuedBytes() < UNREAD_RUNS_KEPT * state->runLength) state->pushRun(*endpoint, n);
        }
    });
    return true;
}

void FrameStream::detach() {
    state_->stopping = true;
    if (pacer_.joinable()) pacer_.join();
    if (endpoint_ != nullptr) endpoint_->setSource(nullptr);
    endpoint_ = nullptr;
    camera_.reset();
}

}  // namespace sim
