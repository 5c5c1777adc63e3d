#include "sim/bus/PcieCard.h"

#include <algorithm>
#include <cstring>

#include "sim/bus/FpgaWire.h"

namespace sim {
namespace {

// A send side that never sees last = 1 is dropped past this.
constexpr size_t kPacketLimit = 0x10000;
constexpr size_t kRegisterReplyBytes = 64;

int32_t readI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

PcieCard::PcieCard(std::string name, int32_t channels, int32_t vendorId, int32_t deviceId)
    : SimDevice(std::move(name)),
      channels_(std::max(channels, 1)),
      vendorId_(vendorId),
      deviceId_(deviceId),
      channel_(static_cast<size_t>(channels_)) {}

// Worker tasks reach the channels: stop it before they go.
PcieCard::~PcieCard() { worker().stop(); }

std::shared_ptr<PcieCamera> PcieCard::addCamera(uint16_t productId, std::vector<uint8_t> id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t control = static_cast<int32_t>(2 * cameras_.size() + 2);
    if (control >= channels_) return nullptr;
    auto camera = std::make_shared<PcieCamera>(productId, std::move(id));
    // The camera may outlive the card: it only reaches it through a weak reference.
    std::weak_ptr<SimDevice> card = weak_from_this();
    camera->setListener([card] {
        if (std::shared_ptr<SimDevice> self = card.lock()) {
            auto* pcie = static_cast<PcieCard*>(self.get());
            pcie->worker().post([pcie] { pcie->serveAll(); });
        }
    });
    cameras_.push_back(camera);
    return camera;
}

std::shared_ptr<PcieCamera> PcieCard::camera(size_t pair) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pair < cameras_.size() ? cameras_[pair] : nullptr;
}

size_t PcieCard::pendingReceives() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Channel& c : channel_) {
        n += static_cast<size_t>(
            std::count_if(c.pending.begin(), c.pending.end(), [](const Pending& p) { return p.receive; }));
    }
    return n;
}

std::shared_ptr<PcieCamera> PcieCard::cameraOf(int32_t channel, bool* data) const {
    *data = channel % 2 == 1;
    const size_t pair = static_cast<size_t>((channel - 1) / 2);
    std::lock_guard<std::mutex> lock(mutex_);
    return channel >= 1 && pair < cameras_.size() ? cameras_[pair] : nullptr;
}

platform::DispatchResult PcieCard::dispatch(const std::shared_ptr<platform::Irp>& irp) {
    if (irp->code != fpgawire::kSend && irp->code != fpgawire::kRecv && irp->code != fpgawire::kInfo && irp->code != fpgawire::kReset) {
        return SimDevice::dispatch(irp);
    }
    LogEntry entry{LogEntry::Kind::Ioctl};
    entry.code = irp->code;
    log().add(std::move(entry));
    if (irp->code == fpgawire::kInfo) return info(irp);
    if (irp->code == fpgawire::kReset) return reset(irp);

    const auto* in = static_cast<const uint8_t*>(irp->inBuffer);
    Request r;
    if (in == nullptr || irp->inLength < sizeof(fpgawire::TransferRequest)) {
        irp->complete(STATUS_INVALID_PARAMETER, 0);
        return platform::DispatchResult::completed();
    }
    // The card index selects this card already (one device per card).
    fpgawire::TransferRequest request;
    std::memcpy(&request, in, sizeof request);
    r.channel = request.channel;
    r.words = request.words;
    r.last = request.last;
    r.timeoutMs = request.timeoutMs;
    if (r.channel < 0 || r.channel >= channels_ || r.words < 0 ||
        uint64_t{static_cast<uint32_t>(r.words)} * 4 > irp->outLength) {
        irp->complete(STATUS_INVALID_PARAMETER, 0);
        return platform::DispatchResult::completed();
    }
    return irp->code == fpgawire::kSend ? send(irp, r) : receive(irp, r);
}

platform::DispatchResult PcieCard::info(const std::shared_ptr<platform::Irp>& irp) {
    if (!present()) {
        // The driver knows at once that its card was removed.
        irp->complete(STATUS_DEVICE_NOT_CONNECTED, 0);
        return platform::DispatchResult::completed();
    }
    auto* out = static_cast<uint8_t*>(irp->outBuffer);
    const int32_t index =
        irp->inLength >= 4 && irp->inBuffer != nullptr ? readI32(static_cast<const uint8_t*>(irp->inBuffer)) : -1;
    if (out == nullptr || irp->outLength < sizeof(fpgawire::CardList) || index < 0 || index >= fpgawire::kListEntries) {
        irp->complete(STATUS_INVALID_PARAMETER, 0);
        return platform::DispatchResult::completed();
    }
    // Only this card's entry is written; the others stay as the caller had them.
    fpgawire::CardList info;
    std::memcpy(&info, out, sizeof info);
    // The card's id is the index it was asked under: its place in the listing.
    info.id[index] = index;
    info.channels[index] = channels_;
    std::memset(info.name[index], 0, sizeof info.name[index]);
    std::memcpy(info.name[index], this->name().data(), std::min(this->name().size(), sizeof info.name[index] - 1));
    info.vid[index] = vendorId_;
    info.did[index] = deviceId_;
    std::memcpy(out, &info, sizeof info);
    irp->complete(STATUS_SUCCESS, static_cast<uint32_t>(sizeof info));
    return platform::DispatchResult::completed();
}

platform::DispatchResult PcieCard::send(const std::shared_ptr<platform::Irp>& irp, const Request& r) {
    const auto* data = static_cast<const uint8_t*>(irp->outBuffer);  // the driver reads the output buffer
    const size_t bytes = static_cast<size_t>(r.words) * 4;
    LogEntry out{LogEntry::Kind::BulkOut};
    out.endpoint = static_cast<uint8_t>(r.channel);
    out.bytes = static_cast<uint32_t>(bytes);
    if (bytes > 0) out.data.assign(data, data + bytes);
    if (std::optional<Fault> fault = faults().takeSend(static_cast<uint8_t>(r.channel))) {
        // The driver took nothing: no part of the packet is kept.
        out.status = fault->status;
        log().add(std::move(out));
        irp->complete(fault->status, 0);
        return platform::DispatchResult::completed();
    }
    log().add(out);

    std::vector<uint8_t> whole;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint8_t>& sending = channel_[static_cast<size_t>(r.channel)].sending;
        if (sending.size() + bytes > kPacketLimit) sending.clear();
        sending.insert(sending.end(), out.data.begin(), out.data.end());
        if (r.last == 1) whole.swap(sending);
    }
    if (r.last == 1 && present()) {
        bool isData = false;
        std::shared_ptr<PcieCamera> camera = cameraOf(r.channel, &isData);
        PcieVendorPacket vendor;
        if (camera && !isData && PcieCamera::decodeVendorPacket(whole.data(), whole.size(), &vendor)) {
            std::optional<Fault> fault = faults().takeControl(vendor.request);
            LogEntry control{LogEntry::Kind::Control};
            control.requestType = vendor.in ? 0xC0 : 0x40;
            control.request = vendor.request;
            control.value = vendor.value;
            control.index = vendor.index;
            control.length = vendor.length;
            control.data = vendor.data;
            control.bytes = static_cast<uint32_t>(vendor.data.size());
            control.status = fault ? ERROR_GEN_FAILURE : 0;
            log().add(std::move(control));
            if (fault && fault->kind == Fault::Kind::Hold) {
                std::lock_guard<std::mutex> lock(mutex_);
                const uint64_t id = nextId_++;
                channel_[static_cast<size_t>(r.channel)].pending.push_back(
                    Pending{id, irp, r.channel, false, false, 0, 0});
                worker().postAfterMs(static_cast<double>(r.timeoutMs), [this, id] { expire(id); });
                return platform::DispatchResult::pending();
            }
            if (fault && fault->kind != Fault::Kind::Short) whole.clear();  // the camera never answers
            packet(r.channel, whole, fault ? fault->bytes : UINT32_MAX);
        } else {
            packet(r.channel, whole, UINT32_MAX);
        }
    }
    irp->complete(STATUS_SUCCESS, static_cast<uint32_t>(r.words));
    return platform::DispatchResult::completed();
}

void PcieCard::packet(int32_t channel, const std::vector<uint8_t>& bytes, uint32_t replyLimit) {
    if (bytes.empty()) return;
    std::vector<uint8_t> reply;
    if (channel == 0) {
        std::shared_ptr<PcieCamera> first = camera(0);
        if (first) {
            reply = first->registerReply(bytes);
        } else {
            reply.assign(kRegisterReplyBytes, 0);
            std::copy(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 16)),
                      reply.begin());
        }
    } else {
        bool isData = false;
        std::shared_ptr<PcieCamera> camera = cameraOf(channel, &isData);
        if (!camera || isData) return;
        reply = camera->controlPacket(bytes);
    }
    reply.resize(std::min<size_t>(reply.size(), replyLimit & ~3u));
    if (reply.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<uint8_t>& received = channel_[static_cast<size_t>(channel)].received;
        received.insert(received.end(), reply.begin(), reply.end());
    }
    worker().post([this, channel] { serve(channel); });
}

platform::DispatchResult PcieCard::receive(const std::shared_ptr<platform::Irp>& irp, const Request& r) {
    if (!present()) {
        // Ends as a time-out does: through the pending path, with nothing.
        logIn(r.channel, nullptr, 0, STATUS_CANCELLED);
        irp->complete(STATUS_CANCELLED, 0);
        return platform::DispatchResult::pending();
    }
    const uint32_t want = static_cast<uint32_t>(r.words) * 4;
    Pending p{0, irp, r.channel, true, false, want, want};
    if (std::optional<Fault> fault = faults().takeBulk(static_cast<uint8_t>(r.channel))) {
        if (fault->kind == Fault::Kind::Hold) {
            p.held = true;
        } else if (fault->kind == Fault::Kind::Short) {
            p.cut = std::min(want, fault->bytes & ~3u);
        } else {
            const uint32_t status = fault->status != 0 ? fault->status : STATUS_UNSUCCESSFUL;
            logIn(r.channel, nullptr, 0, status);
            irp->complete(status, 0);
            return platform::DispatchResult::completed();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        p.id = nextId_++;
        channel_[static_cast<size_t>(r.channel)].pending.push_back(p);
    }
    const uint64_t id = p.id;
    const int32_t channel = r.channel;
    worker().post([this, channel] { serve(channel); });
    worker().postAfterMs(static_cast<double>(r.timeoutMs), [this, id] { expire(id); });
    return platform::DispatchResult::pending();
}

platform::DispatchResult PcieCard::reset(const std::shared_ptr<platform::Irp>& irp) {
    cancelPending(nullptr);
    std::vector<std::shared_ptr<PcieCamera>> cameras;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Channel& c : channel_) {
            c.received.clear();
            c.sending.clear();
        }
        cameras = cameras_;
    }
    for (const std::shared_ptr<PcieCamera>& c : cameras) c->resetDma();
    log().add(LogEntry{LogEntry::Kind::PortReset});
    irp->complete(STATUS_SUCCESS, 0);
    return platform::DispatchResult::completed();
}

void PcieCard::serveAll() {
    for (int32_t c = 0; c < channels_; ++c) serve(c);
}

void PcieCard::serve(int32_t channel) {
    bool isData = false;
    std::shared_ptr<PcieCamera> camera = cameraOf(channel, &isData);
    for (;;) {
        std::lock_guard<std::mutex> fill(fillMutex_);
        Pending p;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::deque<Pending>& pending = channel_[static_cast<size_t>(channel)].pending;
            auto it =
                std::find_if(pending.begin(), pending.end(), [](const Pending& q) { return q.receive && !q.held; });
            if (it == pending.end() || !present()) return;
            const uint64_t available =
                isData ? (camera ? camera->servable() : 0) : channel_[static_cast<size_t>(channel)].received.size();
            if (available < it->want) return;  // in order: later receives wait too
            p = std::move(*it);
            pending.erase(it);
        }
        finish(p, false);
    }
}

void PcieCard::expire(uint64_t id) {
    std::lock_guard<std::mutex> fill(fillMutex_);
    Pending p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool found = false;
        for (Channel& c : channel_) {
            auto it = std::find_if(c.pending.begin(), c.pending.end(), [id](const Pending& q) { return q.id == id; });
            if (it == c.pending.end()) continue;
            p = std::move(*it);
            c.pending.erase(it);
            found = true;
            break;
        }
        if (!found) return;  // completed already
    }
    if (p.receive) {
        finish(p, true);
    } else {
        p.irp->complete(STATUS_CANCELLED, 0);
    }
}

void PcieCard::finish(const Pending& p, bool timedOut) {
    auto* out = static_cast<uint8_t*>(p.irp->outBuffer);
    uint32_t n = 0;
    if (!p.held && present()) {
        bool isData = false;
        std::shared_ptr<PcieCamera> camera = cameraOf(p.channel, &isData);
        if (isData) {
            if (camera) {
                for (const PcieCamera::Segment& s : camera->take(p.cut, p.cut < p.want)) {
                    s.write(out + n);
                    n += static_cast<uint32_t>(s.length);
                }
            }
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            std::deque<uint8_t>& received = channel_[static_cast<size_t>(p.channel)].received;
            n = static_cast<uint32_t>(std::min<size_t>(p.cut, received.size()));
            std::copy(received.begin(), received.begin() + n, out);
            received.erase(received.begin(), received.begin() + n);
        }
    }
    const uint32_t status = timedOut ? STATUS_CANCELLED : STATUS_SUCCESS;
    logIn(p.channel, out, n, status);
    p.irp->complete(status, n / 4);
}

void PcieCard::cancelPending(const platform::FileObject* file) {
    std::vector<Pending> cancelled;
    std::lock_guard<std::mutex> fill(fillMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Channel& c : channel_) {
            for (auto it = c.pending.begin(); it != c.pending.end();) {
                if (file == nullptr || it->irp->file == file) {
                    cancelled.push_back(std::move(*it));
                    it = c.pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    for (const Pending& p : cancelled) {
        if (p.receive) logIn(p.channel, nullptr, 0, STATUS_CANCELLED);
        p.irp->complete(STATUS_CANCELLED, 0);
    }
}

void PcieCard::cancelFile(const platform::FileObject* file) { cancelPending(file); }

// The camera is gone: every receive ends as a time-out does.
void PcieCard::onUnplug() { cancelPending(nullptr); }

void PcieCard::logIn(int32_t channel, const uint8_t* data, uint32_t bytes, uint32_t status) {
    LogEntry entry{LogEntry::Kind::BulkIn};
    entry.endpoint = static_cast<uint8_t>(channel);
    entry.bytes = bytes;
    entry.status = status;
    const size_t kept = std::min<size_t>(bytes, LogEntry::kInDataKept);
    if (data != nullptr && kept > 0) entry.data.assign(data, data + kept);
    log().add(std::move(entry));
}

}  // namespace sim
