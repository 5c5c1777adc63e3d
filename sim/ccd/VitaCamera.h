// The simulated 640 x 480 guide camera with live video. Request 0xB5 takes
// its 64-byte block (bytes 7-8 the raw line width, 17-18 the pad words, both
// big-endian); 0xB3 starts the video and [0xFF] on the command pipe stops it.
// [4, count (24 bits)] and [5, line (16 bits)] set the exposure the sensor
// streams at: count 0 exposes 0.23 ms + (503 - line) x 0.066 ms, a count n
// above 0 n ms + 36.398 ms - line x 0.066 ms. Exposure k of the video ends
// k + 1 exposures after its start; a read of 0x86 takes the frame of the
// next exposure to end: pad words x 2 bytes of kPadByte, then width x 504
// little-endian samples, sample (c, r) of the n-th frame sent (from 1)
// being code(c, r, n). [6, digital],
// [2, analog (16 bits)] set the gains; request 0x10 OUT starts a guide pulse
// and 0x10 IN ends it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/bus/UsbCamera.h"

namespace sim {

class VitaCamera : public UsbCamera {
public:
    static constexpr uint32_t kRawHeight = 504;
    static constexpr uint8_t kPadByte = 0xA5;
    // Frame n's raster continues frame n - 1's, so no two frames match.
    static uint16_t code(uint32_t c, uint32_t r, uint64_t n) {
        return static_cast<uint16_t>((((n * kRawHeight + r) * 1031 + c) * 2654435761ull) >> 13);
    }

    VitaCamera(uint16_t vendorId, uint16_t productId);
    ~VitaCamera() override;
    void stopThreads() override;  // ends the clock

    bool streaming() const;
    uint32_t framesSent() const;  // the number of the last frame sent
    // The exposure the commands set, in platform ms.
    double exposureMs() const;
    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;

private:
    ControlResult request(const SetupPacket& setup, uint8_t* data);
    double exposureMsLocked() const;
    void run();
    static std::vector<uint8_t> makeFrame(uint32_t width, uint32_t pad, uint32_t n);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    uint16_t lineWidth_ = 0, padWords_ = 0;
    uint32_t count_ = 0;
    uint16_t line_ = 0;
    bool streaming_ = false;
    double startMs_ = 0;  // of the video's first exposure
    bool wanted_ = false;  // a read waits for a frame
    uint32_t sent_ = 0;
    uint32_t stops_ = 0;  // a frame made before a stop is not sent after it
    bool stopping_ = false;
    std::thread clock_;
};

}  // namespace sim
