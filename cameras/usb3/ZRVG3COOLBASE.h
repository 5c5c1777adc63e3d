// The USB3 classes whose camera firmware runs the cooler loop and drives a
// filter wheel plugged into the camera: the host sends a target temperature
// or a fixed power and reads temperature and power back; the wheel takes
// one-character orders and three-letter queries. The cancels can interrupt
// a DDR frame read. No instances of its own.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/ZRVG3BASE.h"

class ZRVG3COOLBASE : public ZRVG3BASE {
public:
    // For a class that takes its stream mode at once: an expose (mode 0) or
    // begin (mode 1) in the other mode changes the mode as
    // SetZORVEXStreamMode would (the live reader stopped on the way to
    // single frames), so that the camera serves it rather than fail at the
    // time limit. Logged under `name`.
    void EnterStreamMode(void* handle, uint8_t mode, const char* name);
    double GetChipCoolTemp(void* handle) override;
    double GetChipCoolPWM(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t SetChipCoolPWM(void* handle, double pwm) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override;
    uint32_t GetCFWStatus(void* handle, char* status) override;
    uint32_t GetCFWSlotsNum(void* handle) override;
    uint32_t IsCFWPlugged(void* handle) override;

    // The stream mode the last init set the camera up for (-1: none yet),
    // for the classes that take the mode at the init only.
    std::atomic<int16_t> initstreammode{-1};
    // The settings count (ZRVBASE::settingchanges) when the live output last
    // started afresh, for the classes that restart it after a change.
    std::atomic<uint32_t> livesettings{0};
    // Where the image regions are given in lies on the single-frame image:
    // for a class whose live image is smaller, that image after an init in
    // live mode (until the next init, whatever the stream mode meanwhile).
    struct Image {
        uint32_t x = 0, y = 0;
        bool live = false;  // the live image, left by an init in live mode
    };
    Image image;

    // ---- Frame window and exposure registers of the large-sensor bases
    // (FPGA, high byte first; the result of the last request).
    uint32_t SetFPGAFrameSize(void* handle, uint32_t rowLength, uint32_t rows);  // 45..48: rows, row length
    uint32_t SetFPGARegs50And51(void* handle, uint16_t value);
    uint32_t SetFPGARegs52And53(void* handle, uint16_t value);
    uint32_t SetFPGASleepFrames(void* handle, uint16_t value);  // 56/57
    // A sensor quantity and then its mirror pairs; the last request answers.
    uint32_t WriteSensorMirrored(void* handle, const SensorMirrorSlot& slot, uint32_t value);

protected:
    // For the classes whose FPGA times the sensor: a pulse of FPGA register 1
    // drops what the camera has not sent and begins a new frame.
    bool PulseNewFrame(void* handle);
    // A colour or offset setting: stored, logged as "`logPrefix` value",
    // then sent by `send` (which takes the value).
    uint32_t StoreAndSend(double& setting, double value, const char* logPrefix,
                          const std::function<void(double)>& send);
    // UpdateParameters runs on the frame-reading thread and on the setters';
    // a class that sends its settings from there changes them, its targets
    // and its "last sent" members under this lock only.
    std::recursive_mutex update_;
    // The setting stored and the settings sent (UpdateParameters), under the lock.
    uint32_t StoreAndUpdate(void* handle, double& setting, double value);
    // GetDDR (the DDR switch as set) and GetDDRBufferValue (the reading of
    // CONTROL_DDR: the camera's DDR fill level in live video, 0 for single
    // frames) under the class's log word.
    uint16_t ReportDDR(const char* name) const;
    double ReportDDRLevel(void* handle, const char* name);

    // Wakes a transfer of the record's CyUSB reader (nothing on PCIe).
    void AbortReaderTransfer(void* handle);
    // The start of a single frame read from the DDR: the region lies in the
    // output frame (else logged under `name`, false), the picture's size,
    // depth and channels reported, the frames to drop after a change; then
    // the raw frame fits the buffers and is cleared (unless `clear` is false:
    // the class clears it itself). `rawBytes` receives its size at the output
    // depth rounded up to whole bytes.
    bool PrepareDDRPicture(const char* name, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                           const uint8_t* data, uint64_t* rawBytes, bool clear = true);
};
