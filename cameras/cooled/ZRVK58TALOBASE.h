// The base of the 14304 x 10748 cooled 16-bit cameras (ZRVK58CTALO,
// ZRVK58MTALO): the family shape with eight read modes that select the gain
// switches, DDR buffering on in live mode, the frame-number overlay and a
// humidity sensor only. Never built by the factory.
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK58TALOBASE : public ZRVG3COOLBASE {
public:
    ZRVK58TALOBASE();

    int32_t readmode = 0;
    uint32_t leftmargin = 58;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 92;
    uint32_t bottommargin = 0;
    int32_t osdmode = 0;
    uint8_t hasHumiditySensor = 0;

    static const cooled::CooledProfile& Profile();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ResetParameters(void* handle);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t GetChipHumidity(void* handle, double* humidity) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count) override;
    uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height) override;
    uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name) override;
    uint32_t SetZORVEXReadMode(void* handle, uint32_t mode) override;
    uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t BurstModeStart(void* handle, uint16_t start) override;
    uint32_t BurstModeEnd(void* handle, uint16_t end) override;
    uint32_t EnableBurstCountFun(void* handle, uint8_t on) override;
    uint32_t EnableBurstMode(void* handle, uint8_t on) override;
    uint32_t ResetFrameCounter(void* handle) override;
    uint32_t SetBurstIDLE(void* handle) override;
    uint32_t ReleaseBurstIDLE(void* handle) override;
    uint32_t SetBurstModePatchNumber(void* handle, uint32_t value) override;
    uint32_t SetEnableLiveModeAntiRBI(void* handle, uint32_t value) override;
    uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) override;
    uint32_t SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) override;
    uint32_t EnableImageOSD(void* handle, uint32_t on) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;
};
