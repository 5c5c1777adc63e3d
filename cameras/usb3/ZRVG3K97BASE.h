// The cooled USB3 cameras with the 5544 x 3684 sensor of 2.4 um pixels, read
// out as frames 5640 samples wide, and a DDR memory in the camera. The
// sensor needs no table from the host: a handful of one-byte registers
// (wValue 0x81) for gain, offset, shutter, readout window and depth, and the
// FPGA's line and frame counters. The setters store; UpdateParameters (from
// the gain and offset setters, the begins and every live frame) sends each
// group that differs from what it last sent. During a single exposure longer
// than 3 s a thread holds sensor register 0 at 16 until 2.5 s before its end.
#pragma once

#include <cstdint>
#include <mutex>

#include "cameras/usb3/GuardedThread.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVG3K97BASE : public ZRVG3COOLBASE {
public:
    ZRVG3K97BASE();
    ~ZRVG3K97BASE() override;

    double pllratio = 0.02;  // microseconds per pixel clock
    uint32_t hmax_ref = 0;
    uint32_t vmax_ref = 0;
    uint32_t hmax = 0, vmax = 0;
    int32_t shr = 1;
    int32_t svr = 0, spl = 0;
    uint16_t cropstartrow = 0, cropmargin = 0;
    uint8_t singleframemode = 0;
    uint32_t reg31to33 = 0;
    uint32_t reg41to44 = 8000;
    uint32_t ampvstart = 0, ampvend = 0;
    uint8_t ampvon = 0;
    int64_t oldchipoutputsizex = -1, oldchipoutputsizey = -1, oldchipoutputbits = -1;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t SetDDR(void* handle, double on) override;
    uint32_t StartPauseLeftMs() const override;
    void BeforeDDRTransfer(uint64_t frameBytes) override;

    // One sensor register: the low byte of `value` (request 0xB8, wValue 0x81).
    uint32_t WriteCMOSReg(void* handle, uint16_t reg, uint32_t value);
    void ResetParameters();
    // Starts the sensor-register-0 thread unless one runs.
    void ThreadCountExposureTimeStart(void* handle);

protected:
    bool RestartCameraFrame(void* handle) override { return PulseNewFrame(handle); }
    const char* SharedLogName() const override { return "ZRVG3K97BASE"; }
    bool LiveAutoExposure() const override { return true; }
    bool TerseLiveLog() const override { return true; }
    double ExposureThreadWaitMs() const override;

    // A start programming the camera, from its look at the pause to its
    // end: a cancel that comes after any part of it reaches the camera.
    class Programming {
    public:
        Programming(ZRVG3K97BASE& camera, void* handle);
        ~Programming();
        Programming(const Programming&) = delete;
        Programming& operator=(const Programming&) = delete;

    private:
        ZRVG3K97BASE& camera_;
    };

    // The arming of a single shot both models share, up to the run start,
    // within a start's Programming: the flags (single-frame mode when
    // `markSingle`), `beginLog`, the reader's stop, the settings and the
    // FPGA's single mode with the DDR on.
    void ArmSingleShot(void* handle, const char* beginLog, bool markSingle);
    // A single frame out of the DDR: `frames`, `unit` as the model reads
    // them. The mono model's read (`mono`) raises isreadingframe around it,
    // leaves the FPGA's run going and logs its own lines; the colour one
    // stops the run. `name` is the class word of the logs.
    uint32_t ReadSingleFrame(void* handle, const char* name, uint32_t frames, uint32_t unit, bool mono,
                             uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels, uint8_t* data);
    // After flagquit was set: waits (bounded) for the thread to end and joins
    // it; false when it still runs.
    bool ExposureThreadEnded(void* handle);

    // UpdateParameters runs on the frame-reading thread and the setters'.
    std::recursive_mutex update_;

private:
    // What UpdateParameters last sent of each group; the start values are
    // never sent, so the first call sends every group.
    struct Sent {
        uint8_t ddr = 0xFF;
        double pllratio = 0.0;
        uint8_t mode = 0xFF;
        int64_t vmax = -1, hmax = -1;
        int64_t reg31to33 = -1, reg41to44 = -1;
        uint32_t ampvstart = 0, ampvend = 0;
        uint8_t ampvon = 0xFF;
        uint16_t cropstartrow = 0xFFFF, cropmargin = 0xFFFF;
        double gain = 4294967295.0;
        int32_t offset = -1;
        int32_t shr = -1, svr = 0, spl = -1;
    };

    // The FPGA's mode, frame units and registers 41..44 as a single shot's
    // arming wrote them behind UpdateParameters: the next call sends them.
    void ForgetSingleShotWrites();
    // `number`: the exposure it serves (ZRVBASE::exposureprogrammed).
    void ThreadCountExposureTime(void* handle, uint32_t index, uint32_t number);
    void SendOutputGeometry(void* handle);
    uint32_t Cancel(void* handle, uint32_t pauseMs, bool withReadout);
    // At a start, once the sdk waited the pause out: register 0 back to 0
    // where it is due. A pause still running is a cancel's that came during
    // this start: the next start waits for it.
    void EndPause(void* handle);

    Sent sent_;
    // The pause the camera makes after a cancel: cancels set it without the
    // record's locks, the starts read it before they take them.
    mutable std::mutex pause_;
    bool pausing_ = false;
    bool gateAfterPause_ = false;
    // A start programmed the camera since the last cancel that reached it
    // (or it was opened): only then has a cancel something to end there.
    bool startedSinceCancel_ = true;
    DWORD pauseEnd_ = 0;
    GuardedThread exposureThread_;
};
