// The uncooled USB3 cameras with the 1920 x 1080 sensor of 2.9 um pixels.
// The setters only compute targets (timing, window, long exposure) or store
// the setting; UpdateParameters, which the frame reads run before every
// frame, sends each group whose target differs from what the camera was
// last sent, and sets the reader up again when the frame geometry or depth
// changed. Beyond the frame counter the line grows; beyond 0xFFFF clocks a
// line the sensor runs on a clock twenty times slower.
#pragma once

#include <cstdint>
#include <mutex>

#include "cameras/usb3/ZRVG3SENSORBASE.h"

class ZRVG3K96BASE : public ZRVG3SENSORBASE {
public:
    ZRVG3K96BASE();

    double clockperiod = 0;      // microseconds per sensor clock for the exposure
    double lastclockperiod = 0;  // the clock last announced to the camera
    uint32_t hmax_ref = 15560;   // line length before the traffic term
    uint32_t vmax_ref = 1125;    // frame length of the window
    uint32_t vmax = 0, hmax = 0;
    uint32_t lastvmax = 0, lasthmax = 0;
    // Frame geometry and wire bits the reader was last started for.
    uint32_t oldchipoutputsizex = 0, oldchipoutputsizey = 0, oldchipoutputbits = 0;
    int32_t shs = 0, lastshs = 0;
    double lastgain = 0.0;
    int32_t lastoffset = 255;
    // The long-exposure block: its second number and the frame length of its first.
    uint32_t longexpcount = 0, lastlongexpcount = 0;
    uint32_t longexpvmax = 0, lastlongexpvmax = 0;
    double lastampv = 0.0;
    uint16_t winph = 0, winwh = 0, winpv = 0, winwv = 0;
    uint16_t lastwinph = 0, lastwinwh = 0, lastwinpv = 0, lastwinwv = 0;

    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;

protected:
    uint16_t StandbyRegister() const override;
};
