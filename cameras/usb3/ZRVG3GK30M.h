// The cooled monochrome 2048 x 2048 camera (type 4036). It writes no sensor
// or timing registers: every setting is a command block on request 0xD1 and
// the firmware does the rest. It always streams whole frames of 8 or 16-bit
// samples, column-interleaved (GK30MPixelOrder.h); both frame paths put
// them back in picture order before the shared region, binning and lookup
// steps. The region is cut on the host.
#pragma once

#include <cstdint>
#include <vector>

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVG3GK30M final : public ZRVG3COOLBASE {
public:
    ZRVG3GK30M();

    // The frame geometry and depth the reader was last set up for.
    uint32_t oldchipoutputsizex = 0, oldchipoutputsizey = 0, oldchipoutputbits = 0;

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override { return SetStreamModeAndDepth(handle, mode); }

protected:
    const char* SharedLogName() const override { return "ZRVG3GK30M"; }
    bool UpdatesBeforeLiveRead() const override { return false; }
    bool LiveAutoExposure() const override { return true; }
    void ReorderRawFrame() override;
    // 8 bits after an init in either mode.
    uint32_t ModeDepth(uint8_t) const override { return 8; }
    // The start request begins the stream afresh: the camera drops what it
    // has not sent and begins a new frame.
    bool RestartCameraFrame(void* handle) override;
    bool RestartBeginsWholeFrame() const override { return true; }

private:
    uint32_t SendCommand(void* handle, std::vector<uint8_t> block);
    // The wire depth for the delivered one: 8 bits, or 14 in 16-bit samples.
    void SelectWireDepth(void* handle);
    std::vector<uint8_t> reorderscratch_;
};
