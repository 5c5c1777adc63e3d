// What the sensor-timed USB3 bases share: the sensor times itself (line
// length, frame length and shutter line are sensor registers written with
// request 0xB8), frames stream continuously, and a single frame is the next
// whole frame after the sensor was put to sleep and woken, which restarts
// its frame. Each base hands its data (log name, wide sample depth, control
// table, where its timing registers sit) to the constructor, computes its
// own timing and writes its window.
#pragma once

#include <cstdint>
#include <vector>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

// Where a sensor keeps its timing: frame length (VMAX), line length (HMAX)
// and shutter line (SHS), each written low byte first into consecutive
// registers and cut to the sensor's width, and where the firmware's hold
// and release (request 0xD0) point.
struct SensorTimingLayout {
    struct Field {
        uint16_t first;  // the register of the low byte
        int bytes;
        uint32_t mask;
    };
    uint16_t bank;  // wValue of the timing writes and of the release
    Field vmax, hmax, shs;
    uint16_t releaseReg;  // wIndex of the release
    // Nonzero: a sensor register cleared before the amplifier switch, whose
    // request then carries its address.
    uint16_t amplifierReg = 0;
    // Nonzero: a register set to `mode` before the timing registers.
    uint16_t modeReg = 0;
    uint8_t mode = 0;
};

struct SensorBaseProfile {
    const char* name;           // the log word, e.g. "ZRVG3K28BASE"
    uint32_t wideSampleBits;    // significant bits of a 16-bit sample
    const ControlTable* controls;  // without offers, the models answer availability
    const SensorTimingLayout* timing = nullptr;  // null: the base writes its timing itself
    const char* wideModeLog = "16bits mode";     // what SetChipBitsMode (16) logs
};


class ZRVG3SENSORBASE : public ZRVG3COOLBASE {
public:
    explicit ZRVG3SENSORBASE(const SensorBaseProfile& profile);

    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    // Store the setting and send the timing again (black level and gain go
    // out with it).
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) override;
    uint32_t SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) override;

protected:
    const SensorBaseProfile& profile() const { return profile_; }
    void SetSensorData(const SensorData& data);

    // One sensor register (request 0xB8; wValue is the bank or 0 by sensor).
    uint32_t WriteSensorReg(void* handle, uint16_t wValue, uint16_t reg, uint8_t value);
    // `bytes` bytes of `value`, low byte first, into consecutive registers.
    void WriteSensorRegs(void* handle, uint16_t wValue, uint16_t firstReg, uint32_t value, int bytes);

    // A firmware request with one data byte (wValue 0).
    uint32_t FirmwareByte(void* handle, uint8_t request, uint8_t byte, uint16_t wIndex = 0);
    // The firmware's long-exposure block (request 0xF0) for a frame length.
    void SendLongExposureBlock(void* handle, uint32_t vmax, uint16_t wIndex = 0,
                               uint32_t count = usb3shared::LONG_EXPOSURE_COUNT);

    // A timing change by the profile's layout: the hold opens it (0xD0 byte
    // 0, 0xC8 byte 1, the amplifier switch 0xF1 on for CONTROL_AMPV 1), the
    // timing registers follow, the release (0xD0 byte 1) applies it.
    void HoldSensorTiming(void* handle);
    void WriteSensorTiming(void* handle, int32_t vmax, int32_t hmax, int32_t shs);
    void ReleaseSensorTiming(void* handle);
    // The firmware's long-exposure mode: its block for the frame length, then
    // the amplifier switch, on for CONTROL_AMPV 0 and 1.
    void SendLongExposureMode(void* handle, uint32_t vmax);

    // An accepted region request (binned pixels): the region in unbinned
    // pixels, the frame size rounded as the readout window is (roundedX x
    // roundedY unbinned pixels), the last request with depth and binning,
    // the effective area, no overscan, reading progress done, the change flag.
    void AcceptRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, uint32_t roundedX, uint32_t roundedY);
    // The region (binned pixels) lies on the sensor once binned; logs the
    // refusal otherwise.
    bool RegionOnSensor(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) const;
    // After AcceptRegion: the output frame and the region in it by the
    // stream mode, the line and frame bases, the window registers, the log
    // and the region check against the frame.
    void ProgramWindow(void* handle, const SensorWindow& window, uint32_t x, uint32_t y, uint32_t& hmaxRef,
                       uint32_t& vmaxRef);

    void LogOutputGeometry() const { sensorops::LogOutputGeometry(*this, profile_.name); }
    void ClampRegionToOutput() { sensorops::ClampRegionToOutput(*this, profile_.name); }

    // The sensor's own depth registers, written before the depth flag.
    virtual void WriteDepthRegisters(void* handle, bool wide);
    // Runs after the sleep/wake restart of the sensor's frame.
    virtual void AfterSensorRestart(void* handle);
    bool RestartCameraFrame(void* handle) override;
    bool RestartBeginsWholeFrame() const override { return true; }
    // The sensor register whose 1 puts it to sleep (written with wValue 0x81).
    virtual uint16_t StandbyRegister() const { return 512; }

private:
    const SensorBaseProfile profile_;
};
