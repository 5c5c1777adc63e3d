// The 7936 x 6134 cooled camera (type 4059): bulk-IN endpoint 0x82, rows
// sent in 8 lanes of 992 samples in a permuted order, humidity and pressure
// sensors, single frames through the inline DDR read. Its burst slots write
// their registers and then answer failure.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "cameras/cooled/CooledProfile.h"
#include "cameras/cooled/LaneCooled.h"

namespace cooled {

// Each row: output sample L*992 + k := input sample 8k + P[L], P = (4, 7, 3,
// 2, 5, 6, 1, 0); raw bytes 0..3 (the frame number) are put back. Rows
// narrower than 7936 samples are left alone.
void ZRVK83PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits);

}  // namespace cooled

class ZRVK83 : public cooled::LaneCooled<ZRVK83> {
public:
    ZRVK83();

    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    uint8_t hasPressureSensor = 0;

    static const cooled::CooledProfile& Profile();
    static const ControlTable& Controls();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t GetChipPressure(void* handle, double* pressure) override;
    uint32_t SetGPSOn(void* handle, uint8_t on) override;
    uint32_t BurstModeStart(void* handle, uint16_t start) override;
    uint32_t BurstModeEnd(void* handle, uint16_t end) override;
    uint32_t EnableBurstCountFun(void* handle, uint8_t on) override;
    uint32_t EnableBurstMode(void* handle, uint8_t on) override;
    uint32_t ResetFrameCounter(void* handle) override;
    uint32_t SetBurstIDLE(void* handle) override;
    uint32_t ReleaseBurstIDLE(void* handle) override;
    uint32_t SetBurstModePatchNumber(void* handle, uint32_t value) override;
    uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) override;
    uint32_t SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) override;

private:
    // A burst slot, complete as it is: this camera takes the writes
    // (request, value, index) but offers no burst mode to a caller, so the
    // slot logs "Not implemented", sends them in order and answers failure
    // whatever they return.
    uint32_t WriteAndRefuse(void* handle, const char* name,
                                 std::initializer_list<std::array<uint16_t, 3>> writes);
};
