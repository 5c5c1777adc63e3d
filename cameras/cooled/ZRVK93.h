// The 4096 x 4118 cooled camera (type 4056): 8-lane rows put back in order,
// the whole frame always sent and the region cut on the host; single frames
// by the library DDR reader, live frames from a reader restarted when the
// output geometry or depth changes.
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/cooled/LaneCooled.h"

class ZRVK93 : public cooled::K93Cooled<ZRVK93> {
public:
    ZRVK93();

    static const cooled::CooledProfile& Profile();
    static const ControlTable& Controls();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
};
