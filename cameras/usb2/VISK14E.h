// The small USB 2.0 colour camera on the older WinUSB driver: it programs
// its sensor (single registers, the output window, the colour gains) and
// starts the camera's video; it reads no frames.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sdk/ZRVBASE.h"

class VISK14E : public ZRVBASE {
public:
    VISK14E();

    static constexpr uint8_t REQ_REGISTER = 0xB8;  // 19 bytes: [0, register, value, 0...]
    static constexpr uint8_t REQ_WINDOW = 0xB5;    // 64 bytes
    static constexpr uint32_t REGISTER_BYTES = 19, WINDOW_BYTES = 64;

    uint32_t WriteRegister(void* handle, uint8_t reg, uint8_t value);
    // The output window of width x height.
    uint32_t SendWindow(void* handle, uint16_t width, uint16_t height);
    // The colour gains [3, r, g, g, b] of the white-balance settings.
    uint32_t SendColour(void* handle);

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
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t IsImageAllZero(uint32_t width, uint32_t height, uint8_t* data) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

private:
    uint32_t SendBulk(void* handle, std::initializer_list<uint8_t> bytes);
};
