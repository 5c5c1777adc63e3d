#include "cameras/ccd/GeometryModels.h"

#include <cmath>

#include "cameras/ccd/CcdAnswers.h"
#include "core/Log.h"

namespace {

constexpr double US_PER_MS = 1000.0;

}  // namespace

GeometryOnlyCamera::GeometryOnlyCamera(const GeometryModel& m) : model(m) {
    camx = ccdimagew = m.width;
    camy = ccdimageh = m.height;
    ccdchipw = m.chipw;
    ccdchiph = m.chiph;
    ccdpixelw = ccdpixelh = m.pixel;
    camtime = 1000.0;
    camgain = 0.0;
    camoffset = 140.0;
    cambits = 16;
    camchannels = 1;
    camspeed = 1;
    totalp = 100;
    readp = 100;
    roixsize = camx;
    roiysize = camy;
}

double GeometryOnlyCamera::ExposureUs() const { return model.microseconds ? camtime.load() : camtime * US_PER_MS; }

uint32_t GeometryOnlyCamera::DisConnectCamera(void*) { return 0; }
// A new exposure lifts an earlier cancel.
uint32_t GeometryOnlyCamera::BeginSingleExposure(void*) {
    flagquit = 0;
    return 0;
}
uint32_t GeometryOnlyCamera::SetTrigerFunction(void*, uint8_t) { return 0; }
uint32_t GeometryOnlyCamera::CorrectWH(void* handle) { return model.correctWH ? 0 : ZRVBASE::CorrectWH(handle); }
uint32_t GeometryOnlyCamera::BeginLiveExposure(void*) { return model.liveRefused ? ccd::FAILED : 0; }
uint32_t GeometryOnlyCamera::StopLiveExposure(void*) { return model.liveRefused ? ccd::FAILED : 0; }

uint32_t GeometryOnlyCamera::CancelExposing(void*) {
    flagquit = 1;
    return 0;
}

uint32_t GeometryOnlyCamera::CancelExposingAndReadout(void*) {
    flagquit = 1;
    return 0;
}

// The stored exposure goes back in microseconds, so a millisecond model's
// exposure does not shrink at each re-apply.
uint32_t GeometryOnlyCamera::ReSetParams2cam(void* handle) {
    uint32_t r = SetChipSpeed(handle, camspeed);
    if (r == 0) r = SetChipExposeTime(handle, ExposureUs());
    if (r == 0) r = SetChipGain(handle, camgain);
    return r;
}

uint32_t GeometryOnlyCamera::InitChipRegs(void* handle) {
    uint32_t r = ReSetParams2cam(handle);
    if (r == 0) r = SetChipResolution(handle, 0, 0, camx, camy);
    if (r == 0) r = SetChipBinMode(handle, camxbin, camybin);
    return r;
}

uint32_t GeometryOnlyCamera::SetChipExposeTime(void*, double microseconds) {
    camtime = model.microseconds ? microseconds : microseconds / US_PER_MS;
    ZLOG("ZORVEX|%s|SetChipExposeTime|SetChipExposeTime %f", model.name, camtime.load());
    if (model.microseconds) ZLOG("ZORVEX|%s|SetChipExposeTime| camtime= %f", model.name, camtime.load());
    return 0;
}

uint32_t GeometryOnlyCamera::SetChipGain(void*, double gain) {
    camgain = gain;
    if (model.microseconds) {
        const int64_t n = std::isfinite(gain) ? static_cast<int64_t>(std::fmod(gain, 65536.0)) : 0;
        ZLOG("ZORVEX|%s|SetChipGain| gainv= %d", model.name, static_cast<int>(static_cast<uint16_t>(n)));
    }
    return 0;
}

double GeometryOnlyCamera::GetChipCoolTemp(void* handle) {
    if (!model.coolTempZero) return ZRVBASE::GetChipCoolTemp(handle);
    currentPWM = 0;
    return 0.0;
}

uint32_t GeometryOnlyCamera::SetChipCoolPWM(void* handle, double pwm) {
    if (!model.manualCooler) return ZRVBASE::SetChipCoolPWM(handle, pwm);
    isautotemp = 0;
    targetTEMP = -100.0;
    return ccd::FAILED;
}

uint32_t GeometryOnlyCamera::AutoTempControl(void* handle, double target) {
    if (!model.targetCooler) return ZRVBASE::AutoTempControl(handle, target);
    targetTEMP = target;
    isautotemp = 1;
    return 0;
}

uint32_t GeometryOnlyCamera::SetChipSpeed(void*, uint32_t speed) {
    if (speed > model.maxSpeed) return ccd::FAILED;
    camspeed = speed;
    ccdreg.Speed = static_cast<uint8_t>(speed);
    return 0;
}

uint32_t GeometryOnlyCamera::SetStreamMode(void*, uint8_t mode) {
    streammode = mode == 1 ? 1 : 0;
    ZLOG("ZORVEX|%s|SetStreamMode|SetStreamMode %d", model.name, mode);
    return 0;
}

uint32_t GeometryOnlyCamera::SendOrder2CFW(void* handle, char* order, uint32_t length) {
    return model.cfwAnswersZero ? 0 : ZRVBASE::SendOrder2CFW(handle, order, length);
}

uint32_t GeometryOnlyCamera::SetChipResolution(void*, uint32_t, uint32_t, uint32_t, uint32_t) {
    roixstart = roiystart = 0;
    roixsize = camx;
    roiysize = camy;
    return 0;
}

uint32_t GeometryOnlyCamera::IsChipHasFunction(uint32_t controlId) {
    if (controlId == CAM_BAYERTYPE) {
        if (model.bayerAnswer == -1) return ccd::FAILED;
        return model.bayerAnswer == -2 ? bayerpattern : static_cast<uint32_t>(model.bayerAnswer);
    }
    return controlId < 64 && (model.available >> controlId & 1) != 0 ? 0 : ccd::FAILED;
}

uint32_t GeometryOnlyCamera::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    for (const GeometryModel::Range& r : model.ranges) {
        if (r.control == controlId && r.max >= r.min) {
            ccd::SetRange(min, max, step, r.min, r.max, r.step);
            return 0;
        }
    }
    return ccd::FAILED;
}

// Every path stores the row's geometry and answers -1.
uint32_t GeometryOnlyCamera::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const GeometryBinRow* row = &model.rows[3];
    for (int i = 0; i < 3; ++i) {
        const GeometryBinRow& r = model.rows[i];
        if (r.bin != 0 && xbin == r.bin && ybin == r.bin) row = &r;
    }
    if (row->psize != 0) psize = row->psize;
    camxbin = camybin = row->bin;
    if (row->width != 0) camx = row->width;
    if (row->height != 0) camy = row->height;
    onlyStartX = row->effective.x, onlyStartY = row->effective.y;
    onlySizeX = row->effective.w, onlySizeY = row->effective.h;
    overScanStartX = row->overscan.x, overScanStartY = row->overscan.y;
    overScanSizeX = row->overscan.w, overScanSizeY = row->overscan.h;
    joinStartX = row->join.x, joinStartY = row->join.y, joinSizeX = row->join.w, joinSizeY = row->join.h;
    return ccd::FAILED;
}

// The same 3584 x 200 strip on every model, around row 4y.
uint32_t GeometryOnlyCamera::SetFocusSetting(void*, uint32_t, uint32_t y) {
    const uint32_t t = 4 * y;
    uint16_t top = 0, bottom = 2374;
    if (t > 2274) {
        top = 2474, bottom = 0;
    } else if (t >= 100) {
        top = static_cast<uint16_t>(t - 100);
        bottom = static_cast<uint16_t>(2274 - t);
    }
    ccdreg.SKIP_TOP = top;
    ccdreg.SKIP_BOTTOM = bottom;
    ccdreg.SkipPixels = 1120;
    ccdreg.HBIN = ccdreg.VBIN = 1;
    ccdreg.LineSize = 3584;
    ccdreg.VericalSize = 200;
    ccdreg.FrameModeFlag = 0;
    ccdreg.Speed = 1;
    ccdreg.Const30 = 20;
    ccdreg.Bytes25To29[1] = 0;
    camxbin = camybin = 1;
    camx = 3584;
    camy = 200;
    psize = 7168;
    onlyStartX = onlyStartY = 0, onlySizeX = 3584, onlySizeY = 200;
    overScanStartX = 7, overScanStartY = 480, overScanSizeX = 874, overScanSizeY = 4;
    return 0;
}

// No frame source exists for these models: success without pixels (one
// reports its image size).
uint32_t GeometryOnlyCamera::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                            uint32_t* channels, uint8_t* data) {
    if (!model.reportsFrameSize) return ZRVBASE::GetSingleFrame(handle, width, height, bpp, channels, data);
    ZLOG("ZORVEX|%s|GetSingleFrame| GetSingleFrame", model.name);
    if (width != nullptr) *width = 8400;
    if (height != nullptr) *height = 6220;
    if (bpp != nullptr) *bpp = 16;
    if (channels != nullptr) *channels = 1;
    return 0;
}
