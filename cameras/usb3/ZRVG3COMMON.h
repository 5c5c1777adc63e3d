// The USB3 camera for which the library has no sensor model (type 4046): it
// tells the camera nothing but to stream. Every setting is only stored, the
// geometry is a placeholder until the caller sets a region, and each live
// frame gets the frame number the camera puts in its first four bytes drawn
// into the picture. It cannot be told to begin a frame: a single start or a
// change drops what came in and takes the frame in flight (RestartFrames).
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3BASE.h"

class ZRVG3COMMON : public ZRVG3BASE {
public:
    ZRVG3COMMON();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override { return SetStreamModeAndDepth(handle, mode); }
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;

protected:
    // 16 bits after an init in either mode.
    uint32_t ModeDepth(uint8_t) const override { return 16; }
    const char* SharedLogName() const override { return "ZRVG3COMMON"; }
    bool PlainLivePath() const override { return true; }
    void AfterLiveQueueRead() override;
};

// Draws the big-endian number in the raw frame's first four bytes as text
// into the frame (samples of `bits` 8 or 16, host byte order); a frame too
// small to hold the text is left as it is.
void DrawFrameNumber(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits);
