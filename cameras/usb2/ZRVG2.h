// The 1280 x 1024 mono guide camera: 8-bit register numbers, 8-bit output
// only, and the row-noise filter (the sensor then reads whole lines with
// their dark reference columns).
#pragma once

#include <cstdint>

#include "cameras/usb2/ZRVG2BASE.h"

class ZRVG2 : public ZRVG2BASE {
public:
    ZRVG2();

    static constexpr uint32_t GAIN_ENTRIES = 73;
    static const uint16_t GAIN_TABLE[GAIN_ENTRIES];
    // The gain table's index of a gain of 0..100 (held inside the table).
    static uint32_t GainIndex(double gain);

    int32_t lastrownoiseon = 0;

    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t DeChipRowNoise(void* handle, uint32_t on) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;

protected:
    const char* LogName() const override { return "ZRVG2"; }
    uint32_t KeepSettingsInForce(void* handle) override;

private:
    SensorTiming ReadTiming(void* handle);
};
