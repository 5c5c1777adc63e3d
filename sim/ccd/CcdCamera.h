// A simulated streamed CCD camera (bulk IN 0x82 the stream, 0x86 serial RX,
// interrupt IN 0x81 the 64-byte status; bulk OUT 0x01 commands, 0x08 serial
// TX). It decodes the register block (0xB5, the three-copy packing), starts
// an exposure on 0xB3 timed by the block's milliseconds (with the trigger
// on, only once a trigger came), then sends exactly one frame: LineSize x
// VericalSize big-endian samples (after SkipPixels zero samples) and the
// block's fill bytes, patch by patch, then the 5-byte ending AA 11 CC EE t
// as a transfer of its own. Readout line r, position c carries
// pixel16(c, SKIP_TOP + r, frame): coordinates in the units the block sends.
//
// Commands: {0x00} delivers now, {0xFF} drops the exposure or closes a
// partial frame with the ending, {0x01, pwm, flags} drives the cooler,
// {0x02, lo, hi} regulates to a thermistor target, {0xFE, on} the trigger,
// {0x31, idx} the serial parameters (recorded). Status: bytes 1-2 the
// thermistor (signed, big-endian), byte 3 127 - drive / 2, byte 9 the
// wheel's position from 1 (0 while it moves), byte 11 the last exposure's
// shutter mode. Serial bytes sent to 0x08 (the trailer stripped) come back
// on 0x86 as 512-byte blocks [length BE16, data]. Camera memory (0xCA at
// wIndex 64, 128, 192) holds 192 settable bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/bus/BufferPool.h"
#include "sim/bus/KeptRecord.h"
#include "sim/bus/UsbCamera.h"
#include "sim/ccd/CcdCoolerWheel.h"

namespace sim {

struct CcdCameraConfig {
    uint16_t productId = 0x1651;
    uint32_t wheelSlots = 9;
    bool numericWheel = false;
    double patchMs = 0.5;  // readout time of one 512 KiB patch
};

// The register block as the camera decodes it.
struct CcdBlock {
    uint8_t gain = 0, offset = 0;
    uint32_t exposureMs = 0;
    uint8_t hbin = 0, vbin = 0;
    uint16_t lineSize = 0, lines = 0, skipTop = 0, skipBottom = 0;
    uint32_t fill = 0;
    uint8_t frameMode = 0, speed = 0, focus = 0, const30 = 0, shutter = 0, const36 = 0;
    uint16_t skipPixels = 0;
};

class CcdCamera : public UsbCamera {
public:
    static constexpr uint8_t kStreamEndpoint = 0x82;
    static constexpr size_t kMemoryBytes = 192;
    static constexpr uint32_t kPatch = 0x80000;

    explicit CcdCamera(CcdCameraConfig config);
    ~CcdCamera() override;
    void stopThreads() override;  // ends the clock

    static uint16_t sample(uint32_t position, uint32_t line, uint32_t frame);

    CcdBlock block() const;
    // Copies of the register block received since the camera was plugged.
    uint32_t blocksReceived() const;
    uint32_t framesMade() const;
    bool exposing() const;
    void setMemory(const std::vector<uint8_t>& bytes);
    void trigger();
    void setPatchMs(double ms);
    std::vector<uint8_t> serialParams() const;  // the newest, in order
    double temperature() { return coolerWheel_.temperature(); }
    bool wheelMoving() { return coolerWheel_.wheelMoving(); }
    char wheelPosition() { return coolerWheel_.wheelPosition(); }

    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;

private:
    enum class State { Idle, AwaitTrigger, Exposing, Reading };
    ControlResult onRequest(const SetupPacket& setup, uint8_t* data);
    void command(const uint8_t* data, uint32_t length);
    void pushStatus(InEndpoint& endpoint);
    void pushSerial(InEndpoint& endpoint);
    std::shared_ptr<std::vector<uint8_t>> build(const CcdBlock& b, uint32_t n) const;
    void pushEnding();
    void run();

    CcdCameraConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    CcdCoolerWheel coolerWheel_;
    CcdBlock block_, exposed_;
    uint32_t blocks_ = 0;
    uint32_t made_ = 0;
    State state_ = State::Idle;
    // Counts the starts and aborts: a frame built for an exposure that one
    // of them ended is not sent.
    uint32_t generation_ = 0;
    bool triggerOn_ = false;
    bool stopNow_ = false;
    double exposureStart_ = 0;
    uint8_t lastShutter_ = 0;
    std::shared_ptr<std::vector<uint8_t>> frame_;
    // Frames of up to 160 MiB, one an exposure: returned ones are already mapped.
    const std::shared_ptr<BufferPool> buffers_ = BufferPool::make();
    size_t sent_ = 0;
    std::vector<uint8_t> serialOut_, serialIn_;
    KeptRecord<uint8_t> serialParams_{"a CCD camera's serial parameters"};
    bool stopping_ = false;
    std::thread clock_;
};

}  // namespace sim
