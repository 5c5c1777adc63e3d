// The cooled colour camera with the 4968 x 3378 sensor (4936 x 3286
// effective, 4.8 um) whose frames pass through the camera's DDR memory. Its
// sensor registers are one byte each, written once to the sensor (wValue
// 0x81) and once as (register, value) pairs into the FPGA's mirror. The
// FPGA times exposures longer than a frame as a count of frame periods.
// Live mode reads a window of the sensor and programs the timing at every
// exposure change; single mode reads the whole sensor, programs the timing
// when the exposure starts, and runs a thread that watches the DDR level
// until a stop, cancel or close.
#pragma once

#include <cstdint>

#include "cameras/usb3/GuardedThread.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVG3K44BASE : public ZRVG3COOLBASE {
public:
    ZRVG3K44BASE();
    ~ZRVG3K44BASE() override;

    double pllratio = 0;
    uint32_t hmax_ref = 0, vmax_ref = 0;
    uint32_t hmax = 0, vmax = 0;
    int32_t shr = 1;
    uint16_t sleepframes = 1;
    int32_t lastshr = -1;
    uint16_t lastsleepframes = 0xFFFF;
    uint32_t leftmargin = 4, rightmargin = 28, topmargin = 82, bottommargin = 10;
    // The output geometry the live reader was last set up for.
    int64_t lastoutputsizex = -1, lastoutputsizey = -1, lastoutputbits = -1;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t GetApproxDDRTarget(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t SetDDR(void* handle, double on) override;

    // ---- Sensor registers and their FPGA mirror ----
    uint32_t WriteCMOSSHR(void* handle, uint32_t value);
    uint32_t SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows);
    uint32_t WriteCMOSWBRed(void* handle, uint32_t value);
    uint32_t WriteCMOSWBGreen(void* handle, uint32_t value);
    uint32_t WriteCMOSWBBlue(void* handle, uint32_t value);
    uint32_t WriteCMOSOffset(void* handle, uint32_t value);
    uint32_t ResetFPGASensorMirror(void* handle);
    uint32_t SelectFPGAClock(void* handle);
    // The sensor table: the register image, then the register pairs.
    uint32_t InitCMOSRegs(void* handle);

    // Starts the DDR-level thread unless one runs for this camera's record.
    void ThreadCountExposureTimeStart(void* handle);

protected:
    bool RestartCameraFrame(void* handle) override { return PulseNewFrame(handle); }
    // 16 bits after an init in either mode.
    uint32_t ModeDepth(uint8_t) const override { return 16; }
    // The live readout window of the region's live part: its first row of
    // the effective area (even) and the rows above the part inside it.
    struct LiveCrop {
        uint32_t startRow;
        uint32_t leadRows;
    };
    LiveCrop LiveCropOf() const;
    // Regions are on the effective area (a live init, or the overscan left
    // out), else on the whole sensor.
    bool EffectiveImage() const;

private:
    static constexpr uint32_t SENSOR_COLS = 4968, SENSOR_ROWS = 3378;
    static constexpr uint32_t VMAX_OVER_ROWS = 122;
    static constexpr uint32_t WINDOW_BACK = 12;  // registers 50/51: vmax_ref less this
    static constexpr uint16_t WINDOW_52_53 = 58;

    void ResetParameters();
    uint32_t WriteSensorByte(void* handle, uint16_t reg, uint8_t value);
    void InitExposureWindow(void* handle);
    void InitFPGAAndCMOS(void* handle);
    // Stops the stream reader before a single-transfer read of the DDR, so
    // that no queued stream transfer takes part of the frame.
    void StopReaderForSingle(void* handle);

    // ---- The DDR-level thread ----
    void ThreadCountExposureTime(void* handle, uint32_t index);
    // After a stop asked the thread to end: true when it has ended (and is
    // joined), false when it still runs.
    bool CountThreadEnded(void* handle);
    double ExposureThreadWaitMs() const override;
    GuardedThread countThread_;
    // A single exposure left the FPGA in single mode (register 36).
    bool fpgaSingleArmed_ = false;
    // The first row of the effective area the live part of the region takes.
    uint32_t liveRow_ = 0;
};
