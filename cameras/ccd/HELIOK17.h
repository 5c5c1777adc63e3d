// A camera delivered as an encoded image (PNG, JPEG, TIFF, ...): the class
// talks to no device; its single frame decodes what a frame source put in
// the raw buffer into a 4928 x 3264 8-bit grey picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sdk/ZRVBASE.h"

// Where the encoded image comes from: fills `buffer` (`capacity` bytes) and
// answers the bytes written.
class EncodedFrameSource {
public:
    virtual ~EncodedFrameSource() = default;
    virtual size_t Fill(uint8_t* buffer, size_t capacity) = 0;
};

class HELIOK17 : public ZRVBASE {
public:
    static constexpr uint32_t WIDTH = 4928, HEIGHT = 3264;

    HELIOK17();

    void SetFrameSource(std::shared_ptr<EncodedFrameSource> source);

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t CorrectWH(void* handle) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

private:
    std::mutex sourceLock;
    std::shared_ptr<EncodedFrameSource> source;
};
