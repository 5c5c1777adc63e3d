// The 4096 x 2048 cooled camera (type 4058): an HDR read mode of 4096 columns
// and a standard one of 2048, each picked by the start code of the set-up;
// the sensor sends every 4096-sample block in 16 lanes; GPS header, frame
// overlay and burst mode. The camera always sends its whole frame.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledProfile.h"
#include "cameras/cooled/LaneCooled.h"

namespace cooled {

// Puts the samples of each 4096-sample block (a row in read mode 0, a row
// pair in read mode 1, nothing in other modes) back in column order: block
// sample d*256 + k comes from 16k + 8 + d, 2048 + d*256 + k from 16k + d.
// With GPS on the header (raw bytes 4..515 as received) then covers bytes
// 0..511; bytes 0..3 are not put back otherwise. OSD 1 draws the number in
// raw bytes 4..7 as received at (8, 12), OSD 2 the GPS lines.
void ZRVK32PROBasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, int32_t readmode,
                                   uint8_t gpson, int32_t osdmode);

}  // namespace cooled

class ZRVK32PRO : public cooled::OverlayLaneCooled<ZRVK32PRO> {
public:
    ZRVK32PRO();

    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 0;
    uint32_t bottommargin = 0;
    std::atomic<int32_t> readmode{0};

    static const cooled::CooledProfile& Profile();
    static const ControlTable& Controls();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ResetParameters(void* handle);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetGPSOn(void* handle, uint8_t on) override;
    uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count) override;
    uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height) override;
    uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name) override;
    uint32_t SetZORVEXReadMode(void* handle, uint32_t mode) override;
    uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode) override;
    uint32_t SetDDR(void* handle, double on) override;

    // Single exposures started by every camera of this class in the process.
    static uint64_t SingleExposureCount();

private:
    uint32_t OutputWidth() const;
    void SetAreas();
    // The window last set is forgotten, so that the next one is set whole.
    void ForgetWindow();
};
