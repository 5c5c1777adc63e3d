// The simulated byte-register CCD cameras (ZRVK27 on 0x1618:0x1611,
// ZRVK47AD on 0x04B4:0x8614): 0xB5 [reg, val] (wValue 2, wIndex 0x78),
// 0xB6 [reg, hi, lo] (wValue 3) and gains 0xB4 [reg, val] into one register
// file, fine tone 0x14 recorded, 0xB3 starts an exposure of the registers'
// milliseconds (ZRVK27: 25 low, 24 high; ZRVK47AD: 21, 20), replacing one
// under way and dropping the packets of a frame not read, after which
// one 8-bit frame goes out on bulk IN 0x86 in the packets the host counts,
// in the readout mode the registers hold when the exposure ends:
//   ZRVK27: register 0 = 0 -> 597 packets of 27,648 bytes (4960-byte rows),
//           else one packet of 2,776,576 (4 x 4); byte (c, r) = pixel8(c, r, n).
//   ZRVK47AD: register 1 = 1 -> one packet of 5120 x 3327 bytes, else one of
//           4,258,816 (4 x 4, 832 rows); each 5120-byte row is served folded:
//           the picture row U (U[x] = pixel8(x, r, n) left of column 2489, the
//           dead gap columns 0, then pixel8(x - gap, r, n); gap 141 or 144)
//           sent as byte 2k + 1 = U[k], byte 2k = U[5119 - k].
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/bus/UsbCamera.h"

namespace sim {

class ByteRegisterCamera : public UsbCamera {
public:
    static constexpr uint32_t kSplit = 2489;
    static constexpr uint32_t kRow = 5120;

    ByteRegisterCamera(uint16_t vendorId, uint16_t productId, bool folded);
    ~ByteRegisterCamera() override;
    void stopThreads() override;  // ends the clock

    uint8_t reg(uint8_t address) const;
    uint16_t wideReg(uint8_t address) const;
    uint32_t framesMade() const;
    std::vector<uint8_t> fineTone() const;

private:
    ControlResult onRequest(const SetupPacket& setup, uint8_t* data);
    void run();
    std::shared_ptr<std::vector<uint8_t>> build(uint32_t n, bool oneByOne) const;

    const bool folded_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<uint8_t, uint16_t> regs_;
    std::vector<uint8_t> fineTone_;
    bool exposing_ = false;
    double exposureEnd_ = 0;
    uint32_t made_ = 0;
    uint32_t generation_ = 0;  // exposures started
    bool stopping_ = false;
    std::thread clock_;
};

}  // namespace sim
