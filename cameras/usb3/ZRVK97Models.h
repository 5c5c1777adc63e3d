// The two models on ZRVG3K97BASE: the colour one (type 4045) adds its
// control availability and DDR read-outs; the mono one (type 4044) also
// arms its single shot without waiting out the first frame and reads it
// with its own DDR constants.
#pragma once

#include "cameras/usb3/ZRVG3K97BASE.h"

class ZRVK97C : public ZRVG3K97BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint16_t GetDDR(void* handle) override;
    // The DDR level while live; 0 in single-frame mode, without a request.
    double GetDDRBufferValue(void* handle) override;
};

class ZRVK97 : public ZRVG3K97BASE {
public:
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
};
