// The small cooled cameras on the 1280 x 960 sensor: 16-bit output by
// default, a cooler the camera regulates itself (the host sends a target
// voltage and reads temperature and drive back) and, on one model, a filter
// wheel on the camera port.
#pragma once

#include <cstdint>

#include "cameras/usb2/ZRVG2LBASE.h"

class PICOCAMK26BASE : public ZRVG2LBASE {
public:
    PICOCAMK26BASE();

    static constexpr uint8_t CMD_SET_TARGET_MV = 2;

    uint32_t InitChipRegs(void* handle) override;
    double GetChipCoolTemp(void* handle) override;
    double GetChipCoolPWM(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipCoolPWM(void* handle, double pwm) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override;
    uint32_t GetCFWStatus(void* handle, char* status) override;
    uint32_t GetCFWSlotsNum(void* handle) override;
    uint32_t IsCFWPlugged(void* handle) override;

protected:
    // The thermistor at start-up.
    void ReadTemperature(void* handle);
};

class PICOCAMK26S_M : public PICOCAMK26BASE {
public:
    PICOCAMK26S_M();
};

class PICOCAMK26S_C : public PICOCAMK26BASE {
public:
    PICOCAMK26S_C();
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
};

class PICOCAMK26F_M : public PICOCAMK26BASE {
public:
    PICOCAMK26F_M();
};
