// What the cooled colour bases whose sensor takes register writes and
// bursts mirrored into the FPGA (ZRVG3K67BASE, ZRVG3K29BASE) share: the
// exposure timing state, the sensor writes of the shutter and crop, the
// FPGA steps of short, long and single exposures, the stream's start and
// stop, and the setters that differ only by the class's constants.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "cameras/usb3/LiveImagePart.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class MirroredSensorBase : public ZRVG3COOLBASE {
public:
    // The class's word in the log, its mirror slots, the overscan area at
    // 1x1 and the log lines only one of the classes writes (null: none).
    struct Overscan {
        uint32_t startX, startY, sizeX, sizeY;
    };
    struct Logs {
        const char* exposeTime;  // takes the exposure
        const char* crop;        // takes the start row and the rows
        const char* beginLive;   // after the class's begin line
        const char* stopLive;
        bool outputSize;         // UpdateParameters logs the size it programs
    };
    struct Layout {
        const char* name;
        SensorMirrorSlot shr, cropStart, cropRows;
        Overscan overscan;
        Logs logs;
    };
    // Single-frame mode, 16 bits, one Bayer channel, 20 ms.
    explicit MirroredSensorBase(const Layout& layout);

    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    // While live after an init for single frames, the part of the region in
    // force that live frames deliver (ReadPart's, binned); else the region.
    void EffectiveArea(uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) const override;

    // ---- Sensor writes with their mirror pairs; the last request answers.
    uint32_t WriteCMOSSHR(void* handle, uint32_t value);
    uint32_t SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows);
    // The first pair and the fillers.
    virtual uint32_t ResetFPGASensorMirror(void* handle) = 0;
    virtual void SetChipExposeTime_Internal(void* handle, double microseconds) = 0;
    // The widest region (unbinned columns) from column 0 that the mode in
    // force takes.
    virtual uint32_t WholeImageWidth() const = 0;

    // ---- Exposure timing (line and frame in FPGA clock counts) ----
    uint32_t hmax_ref = 0, vmax_ref = 0, hmax = 0, vmax = 0;
    double pllratio = 0;
    int32_t shr = 0;
    uint32_t sleepframes = 0;

    uint32_t oldchipoutputsizex = 0xFFFFFFFFu, oldchipoutputsizey = 0xFFFFFFFFu, oldchipoutputbits = 0xFFFFFFFFu;
    std::atomic<uint32_t> roichanged{0};

protected:
    bool RestartCameraFrame(void* handle) override { return PulseNewFrame(handle); }
    // 16 bits after an init in either mode.
    uint32_t ModeDepth(uint8_t) const override { return 16; }
    // One sensor register (request 0xB8, wValue 2).
    void WriteSensor(void* handle, uint16_t reg, uint8_t value);
    // What an initialisation resets in both classes: the stream stopped,
    // one frame skipped, the DDR on, the default line, frame and shutter,
    // no output size programmed yet.
    void ResetStreamAndTiming();
    // The initialisation bursts in order (request 0xBA, wValue 2).
    void SendSensorBursts(void* handle, const std::vector<std::vector<uint8_t>>& bursts);
    // The FPGA's set-up before the sensor's: the run stopped, the DDR on,
    // 31..33 := 60000, 41..44 := all ones, the clock, pulse 0, the
    // reference line and frame lengths, the frame size.
    void BeginFPGAInit(void* handle, uint8_t clock, double pll, uint32_t rowUnits, uint32_t rows);
    // After the sensor's set-up: live mode, amplifier off, the mirror reset,
    // the run started.
    void EndFPGAInit(void* handle);
    // Shutter 1, the mirror reset, the frame window, one sleep frame and
    // the long flag.
    void InitExposureWindow(void* handle, uint16_t regs50And51, uint16_t regs52And53);
    // The FPGA lets `sleepframes` frame periods pass with the shutter at
    // `shrValue` and the amplifier off; `stopFirst` stops the run before the
    // shutter write instead of after it.
    void ProgramLongExposure(void* handle, uint32_t shrValue, bool stopFirst);
    // The sensor times the exposure by its shutter line.
    void ProgramShortExposure(void* handle, uint8_t sensorMode, uint32_t shrValue);
    // A single exposure of `sleepframes` + 1 frames.
    void ProgramSingleFrameCount(void* handle);
    // The depth of the sensor's output (8, else 14 significant bits) and
    // the FPGA's frame depth; logged.
    void SelectDepth(void* handle, uint32_t bits);
    // The region in force is programmed again for the mode in force (a
    // region set while streaming sits elsewhere in a single frame).
    void ReapplyRegionInForce(void* handle);
    // The end of an accepted region: the frame size, its logs, the region
    // kept in force.
    void KeepAcceptedRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    // Regions are given on the live image (after a live init, or with the
    // overscan left out), in either stream mode.
    bool OnLiveImage() const { return initstreammode == 1 || ignoreoverscan != 0; }
    // Where the live image lies on the image of an init for single frames
    // (unbinned).
    virtual liveimage::Rect LiveImage() const = 0;
    // The unbinned part of `region` (on the image of the last init) that the
    // mode in force reads: live after an init for single frames, the whole
    // bins of it on the live image, counted from the live image's corner;
    // else the region. Empty, logged, when no bin of it lies there.
    liveimage::Rect ReadPart(const liveimage::Rect& region) const;

    const Layout& layout() const { return layout_; }

private:
    // Live frames show only the part of a region on the live image.
    bool ReadsLivePart() const { return streammode != 0 && !OnLiveImage(); }
    // The whole bins of `region` on the live image, from its corner; empty
    // when none lies there.
    liveimage::Rect PartOnLiveImage(const liveimage::Rect& region) const;

    const Layout layout_;
};
