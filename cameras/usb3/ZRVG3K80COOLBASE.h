// The cooled USB3 cameras with the 3056 x 2048 sensor of 2.4 um pixels. The
// camera's FPGA times the sensor (line and frame length in FPGA registers;
// the FPGA counts long frames, so there is no separate long mode), the
// sensor still takes its shutter line, black level, gain and readout window
// (0xB8, wValue 0). Live frames stream through the asynchronous reader;
// single frames are exposed into the camera's DDR memory and read out of it.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

class ZRVG3K80COOLBASE : public ZRVG3DDRCOOLBASE {
public:
    ZRVG3K80COOLBASE();

    double clockperiod = 0.02;  // microseconds per line-length count
    uint32_t hmax_ref = 7032;   // line length before the traffic term
    uint32_t vmax_ref = 2145;   // frame length of the readout window

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t GetApproxDDRTarget(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;

private:
    // The clock, the DDR switch and the exposure in lines; live, the FPGA's
    // frame timing follows at once.
    void ProgramExposure(void* handle);
    void WriteAmplifierWindow(void* handle);
    void WriteSensorExposure(void* handle, uint32_t shs);
    // Both cancels: the reader's transfer is woken, the reader marked stopped.
    void Cancel(void* handle);
    // The raw frame out of the DDR into rawarray, in host byte order.
    uint32_t ReadDDRFrame(void* handle);
    void DeliverSingle(uint8_t* data);

    uint32_t shs_ = 10;  // the shutter line the last exposure computed
};
