// The simulated 640 x 480 guide camera with live video. Request 0xB5 takes
// its 64-byte block (bytes 7-8 the raw line width, 17-18 the pad words, both
// big-endian); 0xB3 starts the video and [0xFF] on the command pipe stops it.
// While it runs, every read of 0x86 takes the next frame: pad words x 2
// bytes of kPadByte, then width x 504 little-endian samples, sample (c, r)
// being code(c, r). [4, count (24 bits)], [5, line (16 bits)], [6, digital],
// [2, analog (16 bits)] set the exposure and gains; request 0x10 OUT starts
// a guide pulse and 0x10 IN ends it.
#pragma once

#include <cstdint>
#include <mutex>

#include "sim/bus/UsbCamera.h"

namespace sim {

class VitaCamera : public UsbCamera {
public:
    static constexpr uint32_t kRawHeight = 504;
    static constexpr uint8_t kPadByte = 0xA5;
    static uint16_t code(uint32_t c, uint32_t r) {
        return static_cast<uint16_t>(((uint64_t(r) * 1031 + c) * 2654435761ull) >> 13);
    }

    VitaCamera(uint16_t vendorId, uint16_t productId);

    bool streaming() const;
    uint32_t framesSent() const;
    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;

private:
    ControlResult request(const SetupPacket& setup, uint8_t* data);
    void pushFrame(InEndpoint& endpoint);

    mutable std::mutex mutex_;
    uint16_t lineWidth_ = 0, padWords_ = 0;
    bool streaming_ = false;
    uint32_t sent_ = 0;
};

}  // namespace sim
