// The 4096 x 4118 cooled camera with read modes and a GPS header (type 4073;
// PCIe 0x66184043): ZRVK93's frames with three read modes, the header moved
// to the frame start, and the single frame set up on the card over PCIe.
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/cooled/LaneCooled.h"

class ZRVK93PRO : public cooled::K93Cooled<ZRVK93PRO> {
public:
    ZRVK93PRO();

    std::atomic<int32_t> readmode{0};

    static const cooled::CooledProfile& Profile();
    static const ControlTable& Controls();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t SetGPSOn(void* handle, uint8_t on) override;
    uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count) override;
    uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height) override;
    uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name) override;
    uint32_t SetZORVEXReadMode(void* handle, uint32_t mode) override;
    uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode) override;

private:
    uint8_t ModeByte() const { return readmode == 1 || readmode == 2 ? static_cast<uint8_t>(readmode) : 0; }
};
