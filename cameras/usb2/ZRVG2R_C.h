// The 728 x 512 colour planetary camera: its own controls, offset, white
// balance on fine register fields, a ten-step gain table, three read-out
// sizes in live mode, a start-up table for a sensor with a host-command
// interface, and a single-exposure start that writes the gain one step up
// and back, as live starts do.
#pragma once

#include <cstdint>

#include "cameras/usb2/ZRVG2BASE.h"

class ZRVG2R_C : public ZRVG2BASE {
public:
    ZRVG2R_C();
    ~ZRVG2R_C() override;

    int32_t linelength = 469;
    int32_t analoggain = 0, gainstage = 0;
    int32_t bluefine = 0, redfine = 0;

    // A colour gain register: (gainstage << 12) | (analoggain << 6) | fine.
    uint16_t GainWord(int32_t fine) const;
    // The fine value of a white-balance setting.
    static int32_t FineOf(double value);

    void InitCmos(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t GetChipMemoryLength() override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;

protected:
    const char* LogName() const override { return "ZRVG2R_C"; }
    bool RegainsAtSingleStart() const override { return true; }
    uint32_t KeepSettingsInForce(void* handle) override;

private:
    // The line length of the traffic in force on the read-out's own.
    uint16_t TrafficLine() const;
    // The start-up table with the exposure in force; answers the first failure.
    uint32_t WriteStartUp(void* handle);
};
