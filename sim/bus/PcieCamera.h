// The device side of a PCIe camera on one channel pair of a simulated card:
// it decodes the control packets, answers the tunnelled vendor requests,
// shows its registers to the card's channel 0, and keeps frames in its DDR as
// whole 15 MiB blocks until the card's image DMA fetches them.
//
// Image DMA: a start command enables it and every whole block waiting is then
// served; in strict mode each start command allows exactly one block. A card
// reset disables it and keeps the DDR.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sim/bus/KeptRecord.h"
#include "sim/bus/PcieFrame.h"

namespace sim {

// A tunnelled vendor request as the camera reads it from a 112-byte packet.
struct PcieVendorPacket {
    uint32_t sequence = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;  // the data field, at most 64 bytes
    bool in = false;            // the tunnel has no direction bit: inferred from the request code
};

// Firmware a camera family runs behind the tunnel: it sees every OUT vendor
// packet and every register read (the host's polls) before the camera
// answers, and may add to the DDR then; it answers the IN requests it knows
// (an empty answer: the camera's fixed one).
struct PcieFirmware {
    std::function<void(const PcieVendorPacket&)> vendorOut;
    std::function<void()> poll;
    std::function<std::vector<uint8_t>(const PcieVendorPacket&)> vendorIn;
};

class PcieCamera {
public:
    static constexpr uint16_t kVendorId = 0x6618;
    static constexpr size_t kIdLength = 16;
    static constexpr size_t kRegisterCount = 48;
    static constexpr size_t kReplyBytes = 112;
    static constexpr size_t kAnswerBytes = 80;
    // 510 MiB: the host reads the DDR level as a 32-bit byte count, which
    // wraps at 512 MiB.
    static constexpr size_t kDdrBlocks = 34;

    PcieCamera(uint16_t productId, std::vector<uint8_t> id);

    // What the host did to the camera.
    std::array<uint8_t, 16> regs() const;                              // register block of the last register packet
    std::vector<std::pair<uint8_t, uint8_t>> register1Writes() const;  // (index, value) in order, the newest
    uint32_t startCommands() const;
    bool dmaEnabled() const;

    // Test hooks.
    void setRegister(uint8_t n, uint8_t value);  // registers 6..9 show the DDR level instead
    // Registers 6..9 show `level` (DDR bytes / 8) instead of the DDR's own level.
    void pinDdrLevel(std::optional<uint32_t> level);
    void setVendorAnswer(uint8_t request, uint16_t index, std::vector<uint8_t> answer);  // at most 80 bytes
    void setStrictStart(bool strict);
    void setCheckWords(bool check);  // ignore register and vendor packets with a wrong check word
    void setStalled(bool stalled);   // the DDR reads empty and nothing is served
    // Appends frames numbered on from the last one; answers how many fit.
    uint32_t injectFrames(uint32_t width, uint32_t height, uint32_t depth, uint32_t count);
    // Appends one raw block (zero-padded; longer input is cut). False when the DDR is full.
    bool injectBlock(std::vector<uint8_t> bytes);
    // Appends whole blocks laid end to end in one buffer, which the DDR keeps
    // (no copy) until the DMA has fetched them all. False, and nothing
    // appended, when they do not fit or the length is not whole blocks.
    bool injectBlocks(std::shared_ptr<const std::vector<uint8_t>> blocks);
    uint64_t ddrBytes() const;
    void discardDdr();
    void setFirmware(PcieFirmware firmware);

    // Card side.
    // Called (outside the camera's lock) whenever more may be served.
    void setListener(std::function<void()> listener);
    static bool decodeVendorPacket(const uint8_t* packet, size_t n, PcieVendorPacket* out);
    // One control-channel packet; answers the reply to queue (empty: none).
    std::vector<uint8_t> controlPacket(const std::vector<uint8_t>& packet);
    // The 64-byte reply to a channel-0 register read.
    std::vector<uint8_t> registerReply(const std::vector<uint8_t>& request) const;
    void resetDma();

    // A piece of one DDR block fetched by the DMA.
    struct Segment {
        std::shared_ptr<const PcieFrame> frame;           // a frame's block, or
        std::shared_ptr<const std::vector<uint8_t>> raw;  // or injected ones
        uint64_t blockIndex = 0;
        uint64_t offset = 0;
        uint64_t length = 0;
        void write(uint8_t* destination) const;
    };
    uint64_t servable() const;
    // Takes up to `n` servable bytes off the DDR. `cutBlock` drops the rest
    // of the block the fetch ends in (a transfer the card cut short).
    std::vector<Segment> take(uint64_t n, bool cutBlock);

private:
    struct Block {
        std::shared_ptr<const PcieFrame> frame;
        std::shared_ptr<const std::vector<uint8_t>> raw;
        uint64_t index = 0;
    };
    uint64_t ddrBytesLocked() const;
    uint64_t servableLocked() const;
    void popFront();
    void notify();
    bool checkWord(const std::vector<uint8_t>& packet, size_t summed, size_t at) const;
    std::vector<uint8_t> vendorReply(const std::vector<uint8_t>& packet);

    mutable std::mutex mutex_;
    std::function<void()> listener_;
    PcieFirmware firmware_;
    std::array<uint8_t, kRegisterCount> registers_{};
    std::array<uint8_t, 16> regs_{};
    KeptRecord<std::pair<uint8_t, uint8_t>> register1Writes_{"a PCIe camera's register 1 writes"};
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> answers_;
    uint32_t startCommands_ = 0;
    bool dma_ = false;
    bool strictStart_ = false;
    uint32_t credits_ = 0;
    bool checkWords_ = false;
    bool stalled_ = false;
    std::optional<uint32_t> pinnedLevel_;
    std::deque<Block> ddr_;
    uint64_t frontOffset_ = 0;  // bytes of the front block already fetched
    uint32_t nextFrame_ = 0;
};

}  // namespace sim
