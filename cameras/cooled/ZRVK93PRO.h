// The 4096 x 4118 cooled camera with read modes and a GPS header (type 4073;
// PCIe 0x66184043): ZRVK93's frames with three read modes, the header moved
// to the frame start, and the single frame set up on the card over PCIe.
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK93PRO : public ZRVG3COOLBASE {
public:
    ZRVK93PRO();

    int32_t readmode = 0;
    int32_t osdmode = 0;
    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    uint8_t hasHumiditySensor = 0;

    static const cooled::CooledProfile& Profile();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    void UpdateParameters(void* handle) override;
    uint32_t GetChipHumidity(void* handle, double* humidity) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint32_t EnableImageOSD(void* handle, uint32_t on) override;
    uint32_t SetGPSOn(void* handle, uint8_t on) override;
    uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count) override;
    uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height) override;
    uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name) override;
    uint32_t SetZORVEXReadMode(void* handle, uint32_t mode) override;
    uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode) override;
    uint32_t SetDDR(void* handle, double on) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;

private:
    uint8_t ModeByte() const { return readmode == 1 || readmode == 2 ? static_cast<uint8_t>(readmode) : 0; }
};
