// The colour camera on the 1280 x 960 sensor without a register shadow:
// every setter writes the sensor at once, a region change restarts the
// sensor (and a running stream, for a new read-out size).
#pragma once

#include <cstdint>

#include "cameras/usb2/ZRVG2BASE.h"

class ZRVG2H : public ZRVG2BASE {
public:
    ZRVG2H();

    double pllmultiplier = 1;

    void InitCmos(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;

    // Speed index 0..2: the PLL writes; answers the clock factor 0x3030 / 42
    // (0 for another index, which writes nothing). `*result` keeps the first
    // failure of the writes.
    double SetPll(void* handle, uint32_t index, uint32_t* result = nullptr);

protected:
    const char* LogName() const override { return "ZRVG2H"; }
    uint32_t KeepSettingsInForce(void* handle) override;

private:
    SensorTiming ReadTiming(void* handle);
    // The start-up table; answers the first failure.
    uint32_t WriteStartUp(void* handle);
    // The gain's analog factor and colour gains, written at once; answers
    // the first failure.
    uint32_t WriteGain(void* handle, double gain);
    // The line length of the traffic in force, for the full or a reduced read-out.
    uint16_t LineLength(bool full) const;
};
