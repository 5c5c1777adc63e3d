// Camera models that carry geometry only: image and chip, per-bin-mode
// geometry, availability and ranges, stored settings. They make no device
// call; an exposure starts at once and a single frame answers success
// without pixels. Each model is a table (`GeometryModel`).
#pragma once

#include <cstdint>

#include "sdk/ZRVBASE.h"

struct GeometryArea {
    uint32_t x, y, w, h;
};

struct GeometryBinRow {
    uint32_t psize;         // 0: unchanged
    uint32_t bin;
    uint32_t width, height;  // 0: unchanged
    GeometryArea effective, overscan, join;
};

struct GeometryModel {
    const char* name;
    uint32_t width, height;
    double chipw, chiph, pixel;
    bool microseconds;    // camtime in microseconds (else milliseconds)
    bool coolTempZero;    // the temperature reads 0 and clears the drive
    bool correctWH;       // CorrectWH answers 0
    bool liveRefused;     // live starts and stops answer -1 (else 0)
    bool manualCooler;    // the power setter enters manual mode and answers -1
    bool targetCooler;    // the target setter stores the target
    uint32_t maxSpeed;
    bool cfwAnswersZero;
    bool reportsFrameSize;  // the single frame reports the full image
    uint64_t available;     // bit n: control id n offered
    int32_t bayerAnswer;    // -1: not offered, -2: bayerpattern, else the answer
    // Ranges: min, max, step by control; max < min: not offered.
    struct Range {
        uint32_t control;
        double min, max, step;
    } ranges[6];
    GeometryBinRow rows[4];  // 1 x 1, 2 x 2, 4 x 4 (bin 0: none), fallback
};

class GeometryOnlyCamera : public ZRVBASE {
public:
    explicit GeometryOnlyCamera(const GeometryModel& model);

    const GeometryModel& model;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    double GetChipCoolTemp(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t CorrectWH(void* handle) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipCoolPWM(void* handle, double pwm) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override;
    uint32_t SetTrigerFunction(void* handle, uint8_t on) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

private:
    // The stored exposure in microseconds, whatever unit camtime keeps.
    double ExposureUs() const;
};

namespace geometry {
extern const GeometryModel HELIOK49G_MODEL, ZRVK84G_MODEL, ZRVK27G_MODEL, ZRVK91G_MODEL, ZRVK60GX_MODEL,
    ZRVK62GX_MODEL;
}  // namespace geometry

#define ZORVEX_GEOMETRY_MODEL(Class, Table)                 \
    class Class : public GeometryOnlyCamera {               \
    public:                                                 \
        Class() : GeometryOnlyCamera(geometry::Table) {}    \
    };

ZORVEX_GEOMETRY_MODEL(HELIOK49G, HELIOK49G_MODEL)
ZORVEX_GEOMETRY_MODEL(ZRVK84G, ZRVK84G_MODEL)
ZORVEX_GEOMETRY_MODEL(ZRVK27G, ZRVK27G_MODEL)
ZORVEX_GEOMETRY_MODEL(ZRVK91G, ZRVK91G_MODEL)
ZORVEX_GEOMETRY_MODEL(ZRVK60GX, ZRVK60GX_MODEL)
ZORVEX_GEOMETRY_MODEL(ZRVK62GX, ZRVK62GX_MODEL)

#undef ZORVEX_GEOMETRY_MODEL
