// The cooled USB3 cameras with the 4656 x 3522 sensor of 3.8 um pixels,
// whose sensor registers are 16 bits wide, and a DDR memory in the camera.
// The setters only store or compute values; UpdateParameters (from the
// setters, the begins and before every live frame) sends each register
// group whose value differs from what was last sent, and reloads the sensor
// table and restarts the reader when the output geometry, depth or DDR
// switch changed. Live frames stream; single frames are read out of the DDR.
#pragma once

#include <cstdint>
#include <mutex>

#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

class ZRVG3K94BASE : public ZRVG3DDRCOOLBASE {
public:
    ZRVG3K94BASE();

    double clockperiod = 0.02;  // microseconds per pixel clock
    uint32_t hmax_ref = 0;
    uint32_t vmax_ref = 0;
    uint32_t eleshutter = 0;    // electronic-shutter line, sensor register 87
    uint32_t sensorlines = 0;   // rows read out
    uint8_t singleframemode = 0;
    uint32_t reg41to44 = 10000;
    uint32_t ampvstart = 0, ampvend = 0;
    uint8_t ampvon = 0;
    uint16_t gainreg82 = 0, gainreg84 = 0;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t GetApproxDDRTarget(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;

    void ResetParameters();
    uint32_t InitCMOSRegs(void* handle);

private:
    static constexpr uint32_t DDR_FRAMES = 2;
    static constexpr uint16_t REG_BLACK_A = 460, REG_BLACK_B = 716;  // sensor registers

    // What UpdateParameters last sent of each group; the start values are
    // never sent, so the first call sends every group.
    struct Sent {
        double clockperiod = 0.0;
        uint8_t mode = 0xFF;
        uint32_t vmax = 0xFFFFFFFFu, hmax = 0xFFFFFFFFu, eleshutter = 0xFFFFFFFFu, reg41to44 = 0xFFFFFFFFu;
        uint32_t offset = 0xFFFFFFFFu;
        double gain = 4294967295.0;
        uint8_t ddr = 0xFF;
        uint32_t ampvstart = 0, ampvend = 0;
        uint8_t ampvon = 0xFF;
        uint32_t sizex = 0, sizey = 0, bits = 0;
        bool frameSizeSent = false;
    };

    // The line and clock follow the depth in the exposure timing.
    TimingBases TimingBasesInForce() const { return {0, vmax_ref, cambits}; }
    // A 16-bit sensor register: two data bytes, low first.
    void WriteSensor(void* handle, uint16_t reg, uint16_t value, uint16_t bank = 0);
    void SendGeometry(void* handle);
    // Ends a running stream reader before the DDR's single transfers use
    // the stream endpoint (the next UpdateParameters sets the camera up again).
    void StopReaderForSingle(void* handle);
    uint32_t Cancel(void* handle, const char* line);

    Sent sent_;
};
