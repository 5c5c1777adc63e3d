// The cooled full-frame colour camera of 7400 x 4956 readout pixels (7380 x
// 4908 light-sensitive, 4.88 um): the shared full-frame scheme with this
// sensor's numbers, a thread that keeps the DDR fill level current while a
// single exposure runs, and the humidity and pressure items of the camera's
// information block. One model, ZRVK45C (types 4043 and 4068).
#pragma once

#include "cameras/usb3/ZRVG3FULLFRAMEBASE.h"

class ZRVG3K45BASE : public ZRVG3FULLFRAMEBASE {
public:
    ZRVG3K45BASE();

    uint8_t hasHumiditySensor = 0, hasPressureSensor = 0;

    uint32_t GetChipHumidity(void* handle, double* humidity) override;
    uint32_t GetChipPressure(void* handle, double* pressure) override;

    // Starts the DDR-level thread unless one runs for this camera's record.
    void ThreadCountExposureTimeStart(void* handle);

protected:
    void AfterSingleStart(void* handle) override { ThreadCountExposureTimeStart(handle); }
    void AfterInitSettings(void* handle) override;

private:
    // Until flagquit: every poll period the DDR level into ddrbuffercap.
    void ThreadCountExposureTime(void* handle, uint32_t index);
    uint32_t ReadClimate(void* handle, uint16_t item, double divisor, uint8_t present, const char* what,
                         double* value);
};

class ZRVK45C : public ZRVG3K45BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;

protected:
    const char* DDRLogName() const override { return "ZRVK45C"; }
};
