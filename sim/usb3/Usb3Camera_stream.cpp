// The sensor clock of a simulated USB3 camera and the runs it sends.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/Clock.h"
#include "sim/camera/FrameTimes.h"
#include "sim/camera/GpsHeader.h"
#include "sim/usb3/FrameWriter.h"
#include "sim/usb3/Usb3Camera.h"

namespace sim {
namespace {

constexpr uint8_t kEnding[4] = {0xEE, 0x11, 0xDD, 0x22};
// Products whose frame starts at the run's first byte; every other product
// sends a 4-byte frame counter first.
constexpr uint16_t kOffsetProducts[] = {0x5301, 0xC166, 0xC368, 0xC36A, 0xC12B, 0x0463, 0xC601, 0xC414,
                                        0x0205, 0x2021, 0x4041, 0x4043,
                                        // the later large cooled models but 0xC269
                                        0x0411, 0x0433, 0x0343, 0xC534, 0xC493,
                                        // the large cooled cameras with their own frame paths
                                        0x4203, 0x6061, 0xC551, 0xC412};
constexpr size_t kCounterBytes = 4;
constexpr size_t kUnreadRunsKept = 2;
constexpr double kShortestPeriodMs = 0.01;
constexpr size_t kDdrBlock = 81920;
constexpr size_t kDdrTailPadding = 4096;
constexpr uint8_t kExtraByte = 0xA5;
constexpr size_t kGpsHeaderBytes = 512;

bool counterFirst(uint16_t product) {
    return std::find(std::begin(kOffsetProducts), std::end(kOffsetProducts), product) == std::end(kOffsetProducts);
}

size_t frameBytes(const Usb3FrameLayout& l) { return size_t(l.cols) * l.rows * (l.depth == 16 ? 2 : 1); }

// The frame's samples in the family's arrival order, cut at `limit` bytes.
void writeArrivalOrder(const Usb3Family& family, const Usb3FrameLayout& l, uint32_t frame, uint8_t* out,
                       size_t limit) {
    writeInterleaved(
        l, family.placePeriod(l), [&family, &l](uint32_t s, uint32_t* col, uint32_t* row) { family.samplePlace(l, s, col, row); },
        frame, out, limit);
}

// The frame number, big-endian, in 4 bytes.
void putCounter(uint8_t* out, uint32_t n) {
    for (size_t i = 0; i < kCounterBytes; ++i) out[i] = static_cast<uint8_t>(n >> (8 * (kCounterBytes - 1 - i)));
}

// One DDR record: the marker ends the first 80 KiB block, the frame (and any
// extra image bytes) follows, then zeros up to the next multiple of 80 KiB
// with at least 4 KiB of them.
size_t recordHead(const Usb3Camera::DdrFaults& faults) {
    return kDdrBlock - std::min<size_t>(faults.markerBefore, kDdrBlock - sizeof kEnding);
}

size_t recordLength(const Usb3FrameLayout& layout, uint32_t lead, uint32_t extraBytes,
                    const Usb3Camera::DdrFaults& faults) {
    const size_t used = recordHead(faults) + lead + frameBytes(layout) + extraBytes + kDdrTailPadding;
    return (used + kDdrBlock - 1) / kDdrBlock * kDdrBlock;
}

// Writes one record, every byte of it, into `record`; answers where its
// frame starts.
size_t writeRecord(uint8_t* record, const Usb3Family& family, const Usb3FrameLayout& layout, uint32_t n,
                   uint32_t extraBytes, const Usb3Camera::DdrFaults& faults) {
    const size_t frameLength = frameBytes(layout);
    const uint32_t lead = family.ddr().leadBytes;
    const size_t head = recordHead(faults) + lead;
    const size_t used = head + frameLength + extraBytes;
    std::memset(record, 0, head);
    std::memset(record + used, 0, recordLength(layout, lead, extraBytes, faults) - used);
    if (!faults.noMarker) std::memcpy(record + head - lead - sizeof kEnding, kEnding, sizeof kEnding);
    if (family.interleaved()) {
        writeArrivalOrder(family, layout, n, record + head, frameLength);
    } else {
        writeFrame(layout, n, record + head, frameLength);
    }
    std::memset(record + head + frameLength, kExtraByte, extraBytes);
    return head;
}

}  // namespace

double Usb3Camera::exposedShare() const {
    const double periodUs = config_.family->framePeriodUs(regs_);
    return periodUs > 0 ? std::min(config_.family->exposureUs(regs_) / periodUs, 1.0) : 1.0;
}

void Usb3Camera::pushIfCurrent(InEndpoint* endpoint, std::shared_ptr<std::vector<uint8_t>> unit, uint32_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (discards_ != generation) return;
    const size_t length = unit->size();
    endpoint->pushUnit(std::move(unit), 0, length);
}

void Usb3Camera::storeShot(const Usb3FrameLayout& layout, uint32_t n, uint32_t frames, const DdrFaults& faults,
                           double startMs, double endMs, double exposedMs, uint32_t generation) {
    InEndpoint* endpoint = inEndpoint(config_.streamEndpoint);
    if (endpoint == nullptr || frames == 0 || frameBytes(layout) == 0 || frameBytes(layout) > kLargestFrame) return;
    const uint32_t lead = config_.family->ddr().leadBytes;
    const size_t first = recordLength(layout, lead, faults.extraBytes, faults);
    const size_t next = recordLength(layout, lead, 0, faults);
    auto ddr = buffers_->takeToFill(first + size_t(frames - 1) * next);
    size_t at = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        uint8_t* record = ddr->data() + at;
        const size_t head = writeRecord(record, *config_.family, layout, n + i, i == 0 ? faults.extraBytes : 0, faults);
        stampHead(layout, n + i, record + head, frameBytes(layout), startMs, endMs, false);
        noteExposure(n + i, startMs, endMs - startMs, exposedMs);
        at += i == 0 ? first : next;
    }
    pushIfCurrent(endpoint, std::move(ddr), generation);
}

void Usb3Camera::run() {
    using platform::clock::nowMs;
    std::unique_lock<std::mutex> lock(mutex_);
    double startMs = nowMs();
    const auto woken = [this] { return stopping_ || changed_ || restart_; };
    while (!stopping_) {
        if (!producing()) {
            changed_ = restart_ = false;
            wake_.wait(lock, woken);
            startMs = nowMs();
            continue;
        }
        if (restart_) {
            restart_ = false;
            startMs = nowMs();
        }
        // The period is read again after every request: new timing applies
        // to the frame in progress.
        const double periodMs = std::max(config_.family->framePeriodUs(regs_) / 1000, kShortestPeriodMs);
        const double endMs = startMs + periodMs;
        const double waitMs = endMs - nowMs();
        if (waitMs > 0) {
            changed_ = false;
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(waitMs * 1e6)), woken);
            continue;
        }
        const Usb3FrameLayout layout = config_.family->layout(regs_);
        const double exposedMs = (endMs - startMs) * exposedShare();
        if (singleMode()) {
            // One shot per run start: all its frames land together.
            const uint32_t frames = std::max<uint32_t>(config_.family->ddr().framesPerShot, 1);
            const uint32_t n = made_;
            made_ += frames;
            shotPending_ = false;
            ++shots_;
            const bool buffered = ddrBuffering();
            const bool kept = ddrFaults_.shotsKept != 0;
            if (buffered && ddrFaults_.shotsKept > 0) --ddrFaults_.shotsKept;
            const DdrFaults faults = ddrFaults_;
            const uint32_t generation = discards_;
            lock.unlock();
            if (buffered) {
                if (kept) storeShot(layout, n, frames, faults, startMs, endMs, exposedMs, generation);
            } else {
                for (uint32_t i = 0; i < frames; ++i) emit(layout, n + i, startMs, endMs, exposedMs, generation);
            }
            lock.lock();
            continue;
        }
        const uint32_t n = made_++;
        const uint32_t generation = discards_;
        lock.unlock();
        emit(layout, n, startMs, endMs, exposedMs, generation);
        lock.lock();
        // A clock that fell behind by more than a frame starts afresh instead
        // of sending a burst.
        const double t = nowMs();
        startMs = t - endMs > periodMs ? t : endMs;
    }
}

void Usb3Camera::emit(const Usb3FrameLayout& layout, uint32_t n, double startMs, double endMs, double exposedMs,
                      uint32_t generation) {
    InEndpoint* endpoint = inEndpoint(config_.streamEndpoint);
    const size_t frameLength = frameBytes(layout);
    if (endpoint == nullptr || frameLength <= kCounterBytes || frameLength > kLargestFrame) return;
    const size_t runLength = frameLength + sizeof kEnding;
    if (endpoint->queuedBytes() >= kUnreadRunsKept * runLength) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++dropped_;
        return;
    }
    auto run = buffers_->takeToFill(runLength);
    uint8_t* payload = run->data();
    size_t lead = 0;
    if (counterFirst(productId())) {
        putCounter(payload, n);
        lead = kCounterBytes;
    }
    uint8_t* frame = payload + lead;
    const size_t room = frameLength - lead;
    if (config_.family->interleaved()) {
        writeArrivalOrder(*config_.family, layout, n, frame, room);
    } else {
        writeFrame(layout, n, frame, room);
    }
    stampHead(layout, n, frame, room, startMs, endMs, true);
    std::memcpy(payload + frameLength, kEnding, sizeof kEnding);
    noteExposure(n, startMs, endMs - startMs, exposedMs);
    pushIfCurrent(endpoint, std::move(run), generation);
}

void Usb3Camera::stampHead(const Usb3FrameLayout& layout, uint32_t n, uint8_t* frame, size_t room, double startMs,
                           double endMs, bool configured) const {
    const bool counter = layout.counterHead || (configured && config_.stampFrameNumber);
    if (counter && room >= kCounterBytes) putCounter(frame, n);
    if (!(configured && config_.gps) && !layout.gps) return;
    GpsStamp stamp;
    stamp.sequence = layout.gps ? GpsHeader::kUnitFirstSequence + n : n;
    stamp.temperature = config_.sensorTemperature;
    stamp.width = static_cast<uint16_t>(layout.cols);
    stamp.height = static_cast<uint16_t>(layout.rows);
    stamp.startMs = startMs;
    stamp.endMs = endMs;
    stamp.nowMs = platform::clock::nowMs();
    if (layout.gps) {
        if (room > layout.gpsOffset) {
            GpsHeader::write(stamp, frame + layout.gpsOffset, std::min(room - layout.gpsOffset, kGpsHeaderBytes));
        }
        return;
    }
    const size_t leadArea = std::min(room, size_t(layout.cols) * layout.leadRows * (layout.depth == 16 ? 2 : 1));
    GpsHeader::write(stamp, frame, leadArea);
}

}  // namespace sim
