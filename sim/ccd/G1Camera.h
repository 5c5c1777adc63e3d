// The simulated CMOS guide camera on the older CCD base. Request 0x13
// carries the 18-byte sensor block (rows - 1 in bytes 12-13, columns - 1 in
// 14-15, the gain word four times) with the transfer's byte count in wValue
// (low) and wIndex (high); 0x14 and 0x16 follow it. Request 0x12 exposes for
// wValue milliseconds (replacing one under way, and dropping a frame not
// read), then one packet of (W + 244) x (H' + 26) bytes waits on 0x82: the
// picture in rows 0..H'-1, columns 0..W-1 (pixel (c, r) is code(c, r)),
// every other byte kFill. Request 0x10 pulses the guide port.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/bus/UsbCamera.h"

namespace sim {

class G1Camera : public UsbCamera {
public:
    static constexpr uint8_t kFill = 0xEE;
    static uint8_t code(uint32_t c, uint32_t r) {
        return static_cast<uint8_t>(((uint64_t(r) * 4099 + c) * 2654435761ull) >> 19);
    }

    G1Camera(uint16_t vendorId, uint16_t productId);
    ~G1Camera() override;
    void stopThreads() override;  // ends the clock

    uint32_t transferBytes() const;
    uint32_t framesMade() const;

private:
    ControlResult request(const SetupPacket& setup, uint8_t* data);
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    uint32_t width_ = 0, rows_ = 0, transfer_ = 0;
    bool exposing_ = false;
    double endMs_ = 0;
    uint32_t made_ = 0;
    uint32_t generation_ = 0;  // exposures started
    bool stopping_ = false;
    std::thread clock_;
};

}  // namespace sim
