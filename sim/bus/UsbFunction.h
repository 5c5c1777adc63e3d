// The device side of a simulated USB camera, independent of the host driver
// (CyUSB or WinUSB) that reaches it: its control endpoint, its bulk OUT sinks
// and its IN endpoints.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

struct SetupPacket {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    bool isIn() const { return (requestType & 0x80) != 0; }
    bool isVendor() const { return (requestType & 0x60) == 0x40; }
    bool isStandard() const { return (requestType & 0x60) == 0x00; }
};

struct ControlResult {
    enum class Kind { Ok, Stall, Hold };
    Kind kind = Kind::Ok;
    uint32_t length = 0;  // IN: bytes written into the data stage; OUT: bytes taken
    static ControlResult ok(uint32_t n) { return {Kind::Ok, n}; }
    static ControlResult stall() { return {Kind::Stall, 0}; }
    static ControlResult hold() { return {Kind::Hold, 0}; }
};

// A byte source on an IN endpoint. Two ways of feeding it:
//  - scripted transfers: each completes exactly one transfer with its bytes
//    (cut to the transfer's length) and status;
//  - units: a continuous stream cut into units; a transfer takes
//    min(its length, rest of the unit) and ends at a unit's end (the short or
//    zero-length packet on the wire). No bytes are lost between transfers.
// When nothing is queued, a source callback may generate more, and an idle
// answer (a status endpoint's reply) may answer every read.
class InEndpoint {
public:
    explicit InEndpoint(uint8_t address);
    uint8_t address() const { return address_; }

    void pushTransfer(std::vector<uint8_t> bytes, uint32_t status = 0);
    void pushUnit(std::vector<uint8_t> bytes);
    // Queues `length` bytes at `offset` of shared storage as one unit, without
    // copying (cut to the storage's end).
    void pushUnit(std::shared_ptr<const std::vector<uint8_t>> storage, size_t offset, size_t length);
    void setIdleAnswer(std::vector<uint8_t> bytes);
    // Called on the reading side when nothing is queued; may push units.
    void setSource(std::function<void(InEndpoint&)> source);
    // Called after every push (on the pushing thread, outside the endpoint's
    // lock); drivers use it to complete waiting transfers.
    void setListener(std::function<void()> listener);

    struct Chunk {
        uint32_t bytes = 0;
        uint32_t status = 0;  // 0 = success, else a USBD status
    };
    // Moves up to `length` bytes into `destination` (one transfer); false
    // when nothing is available now.
    bool take(uint8_t* destination, uint32_t length, Chunk* chunk);
    // Asks the source first when nothing is queued.
    bool hasData();
    // Bytes of the queued transfers and units.
    size_t queuedBytes() const;
    // Drops the queued transfers and units (not the idle answer or source).
    void clear();

private:
    struct Item {
        std::shared_ptr<const std::vector<uint8_t>> storage;
        size_t offset;
        size_t length;
        bool scripted;
        uint32_t status;
    };
    using Source = std::function<void(InEndpoint&)>;
    using Listener = std::function<void()>;
    void push(Item item);
    // Lets the source generate when nothing is queued.
    void feed();

    const uint8_t address_;
    mutable std::mutex mutex_;
    std::deque<Item> items_;
    size_t queued_ = 0;
    std::vector<uint8_t> idle_;
    // Held by pointer so that a call copies no callable and a replacement
    // does not destroy one that is running.
    std::shared_ptr<const Source> source_;
    std::shared_ptr<const Listener> listener_;
};

class UsbFunction {
public:
    virtual ~UsbFunction() = default;
    // `data` holds setup.length bytes: the OUT data, or room for the IN reply.
    virtual ControlResult control(const SetupPacket& setup, uint8_t* data) = 0;
    // False stalls the transfer.
    virtual bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) = 0;
    // Null when the device has no such IN endpoint.
    virtual InEndpoint* inEndpoint(uint8_t address) = 0;
    // A port reset reached the device.
    virtual void portReset() {}
    // Ends the function's own threads for good (the simulator's exit step);
    // a function without threads of its own has none to end.
    virtual void stopThreads() {}
};

}  // namespace sim
