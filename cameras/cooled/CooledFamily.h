// The slots the two large cooled bases (ZRVK42BASE, ZRVK58TALOBASE) fill
// alike: each calls the family body with the class's hooks. `Self` gives,
// besides the hooks of CooledFrames.h, its read-mode table
// (`static const cooled::ReadModes& ReadModeTable()`) and the members
// readmode, osdmode and hasHumiditySensor.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledOps.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

namespace cooled {

template <class Self>
class CooledFamily : public ZRVG3COOLBASE {
public:
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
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

private:
    Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace cooled
