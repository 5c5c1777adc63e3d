// A simulated older CCD camera. The host programs each exposure with the
// 64-byte register block (0xB5) and starts it (0xB3); the camera times the
// exposure from the block's milliseconds (or, in trigger mode, from the
// trigger the test injects) and then offers
//   (LineSize x VericalSize + SkipPixels) x 2 bytes + the pad
// on its bulk-IN pipe, which the host reads as packets. Older firmware
// (three sends) carries the pad as a 32-bit fill in bytes 17-18 and 59-60;
// newer (two sends) as (BE16(17..18) - 16) x 2. The full readout is the
// SkipPixels leading samples, then every line of LineSize samples from the
// sensor's top; the camera skips SKIP_TOP lines and sends the VericalSize
// lines after them. Full-readout sample i carries sample(i), whatever the
// layout, big-endian or in host order, so the lines sent can be told apart.
//
// Bulk OUT 0x01: [0x00, x] stop (the data follows at once), [0xFF, x] abort
// (the frame is dropped; a pending read waits on until the host ends it), [0x01, pwm, flags] drive
// the cooler, [0xFE, on] trigger mode. Status on 0x81 (64 bytes, the host
// reads 4 or 64): bytes 1-2 the thermistor (signed, big-endian), byte 3 the
// last drive, byte 9 the filter position from 1 (0 while the wheel moves).
// The wheel takes [n] or [0x5A, n] on 0xC1.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/bus/BufferPool.h"
#include "sim/bus/UsbCamera.h"
#include "sim/ccd/CcdCoolerWheel.h"

namespace sim {

struct OldCcdCameraConfig {
    uint16_t vendorId = 0x1618;
    uint16_t productId = 0;
    uint8_t bulkIn = 0x82;
    bool newPacking = false;  // two sends, the pad in bytes 17-18
    bool hostOrder = false;   // samples little-endian
};

// The register block as the camera decoded it.
struct OldCcdBlock {
    uint8_t gain = 0, offset = 0;
    uint32_t exptimeMs = 0;
    uint8_t hbin = 0, vbin = 0;
    uint16_t lineSize = 0, verticalSize = 0, skipTop = 0, skipBottom = 0, word18 = 0, word20 = 0;
    uint8_t frameModeFlag = 0, speed = 0, focusFlag = 0, const30 = 0, shutterMode = 0, const36 = 0;
    uint16_t skipPixels = 0;
    uint32_t pad = 0;  // bytes after the samples
    std::array<uint8_t, 64> raw{};
};

class OldCcdCamera : public UsbCamera {
public:
    // The value of full-readout sample k.
    static uint16_t sample(uint64_t k) { return static_cast<uint16_t>((k * 2654435761ull) >> 15); }
    // The full-readout place of transferred sample k under the block.
    static uint64_t fullReadoutIndex(const OldCcdBlock& b, uint64_t k) {
        return k < b.skipPixels ? k : k + uint64_t(b.skipTop) * b.lineSize;
    }

    explicit OldCcdCamera(OldCcdCameraConfig config);
    ~OldCcdCamera() override;
    void stopThreads() override;  // ends the clock

    OldCcdBlock block() const;
    uint32_t blocksReceived() const;  // 0xB5 requests so far
    uint32_t framesMade() const;
    uint64_t frameBytes() const;  // of the block in force
    bool triggerMode() const;
    bool exposing() const;
    // Starts an exposure waiting for its trigger.
    void trigger();
    // While held, an ended exposure's frame waits to be sent.
    void holdFrames(bool hold);
    double temperature() { return coolerWheel_.temperature(); }
    uint8_t lastDrive() const;
    bool wheelMoving() { return coolerWheel_.wheelMoving(); }
    char wheelPosition() { return coolerWheel_.wheelPosition(); }  // '1' for the first slot

    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;

private:
    ControlResult request(const SetupPacket& setup, uint8_t* data);
    void decode(const uint8_t* p);
    void pushStatus(InEndpoint& endpoint);
    void run();

    const OldCcdCameraConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    OldCcdBlock block_;
    uint32_t blocks_ = 0;
    CcdCoolerWheel coolerWheel_;
    uint8_t drive_ = 0;
    bool triggerMode_ = false;
    bool waitingTrigger_ = false;
    bool exposing_ = false;
    bool hold_ = false;
    double endMs_ = 0;
    uint32_t generation_ = 0;
    uint32_t made_ = 0;
    bool stopping_ = false;
    // A frame an exposure: returned buffers are already mapped.
    const std::shared_ptr<BufferPool> buffers_ = BufferPool::make();
    std::thread clock_;
};

}  // namespace sim
