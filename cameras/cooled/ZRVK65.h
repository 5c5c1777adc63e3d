// The 4212 x 2850 cooled colour camera (type 4054): white balance inside the
// gain command, live frames of the region's rows with margins (after an init
// in live mode regions are given on the 4164 x 2796 live image), single
// frames out of the DDR by the inline reader after a priming shot at the
// set-up, always 16-bit from the camera (an 8-bit one made of their high
// bytes), the frame's edges repaired and every frame's row pairs put back in
// order.
#pragma once

#include "cameras/cooled/CooledBodies.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK65 : public ZRVG3COOLBASE {
public:
    ZRVK65();

    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    int32_t livemarginx = 48;
    int32_t livemarginy = 28;

    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t GetChipMemoryLength() override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;

private:
    // Where the live image lies on the single-frame image.
    cooled::Window LiveImage() const;
    uint32_t SendGainBlock(void* handle);
    // Block A9: 255 then 17 for exactly 1, else 0 (a switch-off in
    // single-frame mode is not sent).
    uint32_t SendDDR(void* handle, double on);
    void SetAreas();
};

namespace cooled {

// Rows 2k + 1 and 2k + 2 exchanged while 2k + 2 < rows (row 0 and an
// unpaired last row stay), through two scratch rows; the frame is left as it
// came when they cannot be had.
void SwapRowPairs(uint8_t* raw, uint32_t rowBytes, uint32_t rows);
// The single frame's edges: the `length` assembled bytes without their first
// 32, the last 26 rows and the last 4 samples of every row cleared, at two
// bytes a sample, all within `capacity`.
void RepairFrameEdges(uint8_t* raw, uint64_t length, uint64_t capacity, uint32_t width, uint32_t rows);

}  // namespace cooled
