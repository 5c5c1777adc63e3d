// A PCIe FPGA card on its channel driver (listed under fpgawire::kInterfaceClass):
// numbered channels, each with a send side (a send with last = 1 completes
// one packet) and a receive FIFO. Channel 0 answers register reads; cameras
// sit on the pairs (1, 2), (3, 4), ... with data on the first channel and
// control on the second.
//
// I/O controls (counts in 32-bit words):
//  - send: completes at once with the words taken;
//  - receive: completes when the requested words are available, or at the
//    request's time-out (platform ms) with the partial count as cancelled;
//  - info: fills entry [index] of the 164-byte record only (id = index);
//    once unplugged, fails at once as device not connected;
//  - reset: cancels pending receives, empties the channels, disables the
//    cameras' image DMA; their DDR stays.
// Faults: bulk faults by channel number hit receives (fail, hold, short: a
// short data fetch drops the rest of its block); send faults by channel
// number fail a send (its error status, no words taken, nothing of the
// packet kept); control faults by request code hit tunnelled vendor requests
// (fail or stall: no reply; hold: the send waits for its time-out; short:
// the reply is cut). Unplugged, the card ends
// every receive (pending or new) as a time-out does, with what arrived.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/bus/PcieCamera.h"
#include "sim/bus/SimDevice.h"

namespace sim {

class PcieCard : public SimDevice {
public:
    explicit PcieCard(std::string name, int32_t channels = 3, int32_t vendorId = 0x6618, int32_t deviceId = 0x0001);
    ~PcieCard() override;

    int32_t channels() const { return channels_; }
    // Puts a camera on the next free channel pair; null when none is left.
    std::shared_ptr<PcieCamera> addCamera(uint16_t productId, std::vector<uint8_t> id);
    // Camera of pair `pair` (0 = channels 1 and 2), or null.
    std::shared_ptr<PcieCamera> camera(size_t pair) const;
    size_t pendingReceives() const;

    platform::DispatchResult dispatch(const std::shared_ptr<platform::Irp>& irp) override;
    void cancelFile(const platform::FileObject* file) override;

protected:
    void onUnplug() override;

private:
    struct Request {
        int32_t channel = 0;
        int32_t words = 0;
        int32_t last = 0;
        uint64_t timeoutMs = 0;
    };
    struct Pending {
        uint64_t id = 0;
        std::shared_ptr<platform::Irp> irp;
        int32_t channel = 0;
        bool receive = true;  // else a held send
        bool held = false;    // a held receive: only its time-out ends it
        uint32_t want = 0;    // bytes
        uint32_t cut = 0;     // bytes a short fault lets through (want when none)
    };
    struct Channel {
        std::deque<uint8_t> received;  // bytes waiting for the host
        std::vector<uint8_t> sending;  // packet being assembled
        std::deque<Pending> pending;
    };

    platform::DispatchResult info(const std::shared_ptr<platform::Irp>& irp);
    platform::DispatchResult send(const std::shared_ptr<platform::Irp>& irp, const Request& request);
    platform::DispatchResult receive(const std::shared_ptr<platform::Irp>& irp, const Request& request);
    platform::DispatchResult reset(const std::shared_ptr<platform::Irp>& irp);
    // A whole packet sent on a channel; its reply (cut to `replyLimit`
    // bytes) is queued on the same channel.
    void packet(int32_t channel, const std::vector<uint8_t>& bytes, uint32_t replyLimit);
    std::shared_ptr<PcieCamera> cameraOf(int32_t channel, bool* data) const;
    // Completes what can be completed on a channel, in order (worker thread).
    void serve(int32_t channel);
    void serveAll();
    void expire(uint64_t id);
    // Fills and completes a receive taken off its list, under the fill lock;
    // `timedOut` completes it as cancelled with what is there.
    void finish(const Pending& p, bool timedOut);
    // Completes, as cancelled, what is pending on `file` (null: everything).
    void cancelPending(const platform::FileObject* file);
    void logIn(int32_t channel, const uint8_t* data, uint32_t bytes, uint32_t status);

    const int32_t channels_;
    const int32_t vendorId_;
    const int32_t deviceId_;
    // Lock order: fillMutex_, then mutex_, then a camera's own lock.
    // Held by whoever fills a caller's buffer: a cancel returns only after
    // the buffer is no longer touched.
    std::mutex fillMutex_;
    mutable std::mutex mutex_;
    std::vector<Channel> channel_;
    std::vector<std::shared_ptr<PcieCamera>> cameras_;
    uint64_t nextId_ = 1;
};

}  // namespace sim
