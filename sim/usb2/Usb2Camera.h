// A simulated USB2 CMOS camera: a sensor register file written and read by
// vendor requests, and a frame clock that, once started (0xB3), sends one
// frame per period on the first bulk-IN endpoint 0x82 until unplugged.
//
// The frame's geometry and depth come from the registers the host wrote
// and the transfer-bits request, taken at each frame's start. Sample (c, r)
// of a frame carries the coordinate code of (window-x register + c,
// window-y register + r), 8-bit, or 12 bits sent as [v >> 4, v & 0x0F].
// A start request while running drops the unsent runs and the frame in
// progress. A frame is W x H samples then AA 11 CC EE t (t the sensor temperature,
// signed), one run. The output keeps at most two unread runs; a frame that
// finds them is dropped. The period is the longer of the read-out time and
// the exposure the sensor's registers hold (by its timing, at the clock of
// the speed byte 0xC8 or 0xC9), plus the long exposure the host announced
// (0xC1, milliseconds), which on the 2592 x 1944 sensor is the whole time.
// A frame's number, which its pixels carry, is given as its exposure begins.
// Of the first frames after each start request the camera remembers when
// each began, how long it lasted and how many settings (sensor writes, long
// exposure, speed, transfer bits) it had taken by then.
//
// A cooled camera regulates itself: bulk OUT 0x01 [2, lo, hi] sets a target
// in thermistor counts (sim/camera/Thermistor.h) and starts the regulation,
// [1, pwm, flags] drives the cooler by hand. Its 64-byte status on 0x81:
// bytes 1-2 the thermistor (signed, big-endian), byte 3 the drive inverted
// on 0..127, byte 9 the filter position from 1 (0 while the wheel moves).
// The wheel takes orders '0'..'8' on 0xD0.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/bus/UsbCamera.h"
#include "sim/camera/CameraCooler.h"
#include "sim/camera/CameraFilterWheel.h"

namespace sim {

// Where a sensor keeps its window.
enum class Usb2Window {
    Corners,  // 16-bit addresses: x 0x3004..0x3008, y 0x3002..0x3006
    Sizes,    // 8-bit numbers: x 2, y 1, width - 1 in 4, height - 1 in 3
};

// How a sensor times its exposure from its registers; the speed byte s
// selects a 12 << s MHz clock.
enum class Usb2Timing {
    None,        // the read-out alone
    LineLength,  // rows 0x3012 x line 0x300C at the clock x PLL 0x3030 / 42 (0: 42)
    HalfLine,    // rows 0x3012 x line 0x300C / 2 at 24 MHz, 12-bit 6 << s MHz
    GuideRow,    // rows 9 x (blanking 5 + width - 1 in 4 + 226) at the clock
    WideRow,     // rows 9 x 2 (width / 2 + max(blanking 5 + 1, 450)) at the clock;
                 // a long exposure is the whole time
};

struct Usb2CameraConfig {
    uint16_t productId = 0x0921;
    Usb2Window window = Usb2Window::Corners;
    // Power-on values of the registers the host reads before writing.
    std::map<uint16_t, uint16_t> defaults;
    double readoutMs = 10;
    Usb2Timing timing = Usb2Timing::None;
    int8_t temperature = 24;
    // Sensor columns sent as a per-row dark level (the row-noise reference):
    // [0, darkLeft) and [darkRight, darkEnd).
    uint32_t darkLeft = 0, darkRight = 0, darkEnd = 0;
    bool cooler = false;
    bool filterWheel = false;
};

class Usb2Camera : public UsbCamera {
public:
    static constexpr uint8_t kStreamEndpoint = 0x82;

    explicit Usb2Camera(Usb2CameraConfig config);
    ~Usb2Camera() override;
    void stopThreads() override;  // ends the clock

    // The dark level of sensor row y in the reference columns.
    static uint8_t darkLevel(uint32_t y) { return static_cast<uint8_t>(4 + y % 9); }

    uint16_t reg(uint16_t address) const;
    std::map<uint16_t, uint16_t> registers() const;
    // Frames begun so far: a frame numbered from this on began later.
    uint32_t framesMade() const;
    // Settings requests taken so far.
    uint32_t settingsTaken() const;
    // Frame n's exposure: its start and length on the platform clock (the
    // frame period it was sent at), the settings taken when it began, and
    // which frame after the start it was (1: the first).
    struct FrameRecord {
        double startMs = 0, lengthMs = 0;
        uint32_t settingsBefore = 0;
        uint32_t afterStart = 0;
    };
    // False when frame n is not among the frames sent since the last start
    // request, of which the last kFramesRemembered are kept (a loaded host
    // lets a fast clock run many frames past before it reads).
    bool frameRecord(uint32_t n, FrameRecord* record) const;
    static constexpr uint32_t kFramesRemembered = 1024;
    uint32_t longExposureMs() const;
    bool sixteenBit() const;
    void setTemperature(int8_t degrees);
    void setReadoutMs(double ms);
    double temperature();
    double coolerPower();
    bool wheelMoving();
    char wheelPosition();  // '1' for the first slot

    bool bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) override;

private:
    static constexpr uint32_t kStatusBytes = 64;
    void pushStatus(InEndpoint& endpoint);
    ControlResult sensor(const SetupPacket& setup, uint8_t* data);
    void run();
    // The frame period the registers and requests set (callers hold mutex_).
    double periodMs() const;
    // Geometry of the next frame (callers hold mutex_).
    bool geometry(uint32_t* x0, uint32_t* y0, uint32_t* w, uint32_t* h) const;
    std::shared_ptr<std::vector<uint8_t>> build(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, bool wide,
                                                uint32_t n, int8_t temperature);
    // A run buffer of `bytes` the host no longer reads (the frame thread's).
    std::shared_ptr<std::vector<uint8_t>> freeRun(size_t bytes);

    Usb2CameraConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<uint16_t, uint16_t> regs_;
    CameraCooler cooler_;
    CameraFilterWheel wheel_;
    bool started_ = false;
    bool restart_ = false;
    bool stopping_ = false;
    bool wide_ = false;
    uint32_t longMs_ = 0;
    uint8_t speed_ = 0;
    uint32_t made_ = 0;
    uint32_t generation_ = 0;  // restarts so far
    uint32_t settings_ = 0;      // settings requests taken
    uint32_t sinceStart_ = 0;    // frames begun since the last start request
    // The frames sent since the last start request, frame n at
    // n % kFramesRemembered.
    struct SentFrame {
        uint32_t n = 0;
        FrameRecord record;
        bool sent = false;
    };
    SentFrame sent_[kFramesRemembered];
    // Run buffers made so far, reused once the host has taken them: a fresh
    // frame-sized buffer a frame costs page faults and unmaps that a sped-up
    // clock turns into seconds.
    std::vector<std::shared_ptr<std::vector<uint8_t>>> runs_;
    std::thread clock_;
};

}  // namespace sim
