// A simulated USB3 CMOS camera: the vendor requests of the family's firmware
// over a register state, and a sensor clock that streams frames on the bulk
// IN endpoint 0x81.
//
// Requests: 0xB9/0xBD FPGA register writes (value in wValue), 0xBC reads
// (one byte: FPGA register by bank; three or more at index 4: the DDR level,
// 0 here), 0xB8 sensor writes (decoded by the family), 0xD0 start request
// (byte 1 begins the stream afresh for a family that says so: the unsent
// runs are dropped and a new frame begins), 0xD1 depth flag, 0xC8
// clock byte, 0xF1 amplifier byte, 0xF0 long-exposure block, 0xF2..0xF4
// cooler, 0xC1/0xC3 filter wheel, 0xC0 guide relays (kept in the request
// log), 0xCA model block (index 8: sub-model, colour) and serial, 0xC2
// firmware date. Everything else is recorded and answered with zeros.
//
// Stream: while the family says the sensor runs and it is awake, one frame
// per frame period. Each run is the payload then EE 11 DD 22; for product
// ids outside the offset list the payload starts with a 4-byte big-endian
// frame counter and the frame's last 4 bytes make way for it. A frame is
// dropped when two runs are still unread. Samples are coordinate-encoded
// (sim/PixelCode.h): 8-bit, or 16-bit big-endian with the significant bits
// at the top. A GPS camera writes its header (sim/GpsHeader.h) at the
// frame's first byte, over the lead rows. Sleep (standby) discards the runs
// not yet sent; waking restarts the frame in progress.
//
// FPGA-timed families (Usb3Family::fpgaTimed) run only while FPGA register
// 35 is 1: with 36 = 0 they stream as above; a rising edge of 35 with 36 = 1
// takes one single shot, whose frames-per-shot records land after one frame
// period. With DDR buffering on (30 = 1) they stay in the DDR memory, else
// they go out as runs. A DDR record is 81,916 bytes of padding, the marker
// EE 11 DD 22 (ending an 80 KiB block), the frame, then zero padding of at
// least 4,096 bytes up to a multiple of 81,920. In single mode with the DDR
// on, the level (0xBC index 4, three bytes big-endian) is the unread bytes
// / unit, and a bulk read from an empty DDR completes at once with 0 bytes.
// A rising edge of register 1 empties the DDR and restarts the frame timing
// (and, for families that say so, arms a shot while the run is on);
// one of register 0 also ends a shot in progress. Stopping the run while
// streaming drops the unsent runs of families that reset their output so
// (Usb3Family::runStopClearsOutput); a family whose stream runs whatever the
// run register says restarts it at every stop written while it streams
// (Usb3Family::runStopRestartsStream).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/bus/BufferPool.h"
#include "sim/camera/CameraCooler.h"
#include "sim/camera/CameraFilterWheel.h"
#include "sim/usb3/Usb3Family.h"
#include "sim/bus/UsbCamera.h"

namespace sim {

struct Usb3CameraConfig {
    uint16_t productId = 0;
    uint8_t subModel = 0;  // 0xCA index 8 byte 0
    uint8_t colour = 0;    // 0xCA index 8 byte 1
    bool cooler = false;
    bool filterWheel = false;
    uint32_t wheelSlots = 7;
    bool gps = false;
    bool stampFrameNumber = false;  // the frame number, big-endian, over the frame's first 4 bytes
    uint8_t sensorTemperature = 25;  // the GPS header's temperature byte
    std::shared_ptr<const Usb3Family> family;
    uint8_t streamEndpoint = 0x81;  // the bulk-IN endpoint of frames and DDR reads
};

class Usb3Camera : public UsbCamera {
public:
    static constexpr uint8_t kStreamEndpoint = 0x81;
    // Bytes of the largest frame a camera makes: a larger geometry makes none.
    static constexpr size_t kLargestFrame = size_t(1) << 30;

    explicit Usb3Camera(Usb3CameraConfig config);
    // A camera with the USB 3 descriptors of these models: the stream
    // endpoint and a bulk OUT endpoint 0x01.
    static std::shared_ptr<Usb3Camera> make(Usb3CameraConfig config);
    ~Usb3Camera() override;
    void stopThreads() override;  // ends the clock

    const Usb3CameraConfig& config() const { return config_; }
    // Copies of the state, for tests.
    Usb3Registers registers() const;
    Usb3FrameLayout layout() const;
    double framePeriodUs() const;
    uint32_t framesMade() const;      // frame numbers used since the counter (re)started, dropped frames included
    uint32_t framesDropped() const;   // frames not sent because two runs were unread
    uint32_t outputResets() const;    // times the output dropped what it held and began anew (sleep, restart, DDR clear)
    uint32_t longExposureBlocks() const;  // 0xF0 blocks received
    uint32_t shotsTaken() const;      // single shots of an FPGA-timed family
    uint32_t ddrLevel();              // in the family's units, before its encoding holds it at its width
    double temperature();
    double coolerPower();
    bool wheelMoving();
    char wheelPosition();

    // Fault switches of the DDR records (for tests); they apply to the
    // shots taken after the call.
    struct DdrFaults {
        uint32_t markerBefore = 0;  // the marker ends this many bytes before its block's end
        bool noMarker = false;      // zeros in its place
        int64_t levelCap = -1;      // the level reads at most this (-1: no cap)
        int64_t levelFixed = -1;    // the level reads this whatever the DDR holds, in any mode (-1: what it holds)
        uint32_t extraBytes = 0;    // the first record of a shot carries this many more image bytes (0xA5)
        int64_t shotsKept = -1;     // shots the DDR still stores; later ones are lost (-1: all)
        bool levelOneAhead = false; // a level above 0 counts one unit more (a read of level - 1 units empties it)
    };
    void setDdrFaults(const DdrFaults& faults);
    // Wakes the sensor clock after the family's own settings changed.
    void refresh();

protected:
    ControlResult vendorRequest(const SetupPacket& setup, uint8_t* data) override;

private:
    ControlResult outRequest(const SetupPacket& setup, const uint8_t* data);
    ControlResult inRequest(const SetupPacket& setup, uint8_t* data);
    void run();
    // Builds frame `n` of `layout` and queues it unless two runs are unread;
    // the sensor exposed `exposedMs` of it. `generation`: the discards
    // counted when the frame began; a frame begun before a discard is
    // dropped, as the output it was made for is gone.
    void emit(const Usb3FrameLayout& layout, uint32_t n, double startMs, double endMs, double exposedMs,
              uint32_t generation);
    // The frame number and the GPS header over a built frame of `room`
    // bytes, as the layout asks and, when `configured`, as the camera's
    // configuration does.
    void stampHead(const Usb3FrameLayout& layout, uint32_t n, uint8_t* frame, size_t room, double startMs,
                   double endMs, bool configured) const;
    // Leaves the shot's `frames` records, from frame `n` on, in the DDR.
    void storeShot(const Usb3FrameLayout& layout, uint32_t n, uint32_t frames, const DdrFaults& faults,
                   double startMs, double endMs, double exposedMs, uint32_t generation);
    // Queues a built run or shot unless a discard came after `generation`.
    void pushIfCurrent(InEndpoint* endpoint, std::shared_ptr<std::vector<uint8_t>> unit, uint32_t generation);
    // The run and DDR model (callers hold mutex_).
    bool producing() const;
    // The share of the frame period the sensor exposes.
    double exposedShare() const;
    bool singleMode() const;
    bool ddrBuffering() const;
    // An FPGA register changed from `before`; true when the DDR is to be emptied.
    bool fpgaWritten(uint16_t reg, uint8_t before);
    uint32_t ddrLevelLocked();

    const Usb3CameraConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Usb3Registers regs_;
    CameraCooler cooler_;
    CameraFilterWheel wheel_;
    bool restart_ = false;
    bool changed_ = false;
    bool stopping_ = false;
    uint32_t made_ = 0;
    uint32_t dropped_ = 0;
    uint32_t longBlocks_ = 0;
    bool shotPending_ = false;
    uint32_t shots_ = 0;
    uint32_t discards_ = 0;  // output resets (sleep, DDR clear) so far
    DdrFaults ddrFaults_;
    const std::shared_ptr<BufferPool> buffers_ = BufferPool::make();  // runs and shots
    std::thread clock_;
};

}  // namespace sim
