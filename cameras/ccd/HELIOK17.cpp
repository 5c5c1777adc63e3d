#include "cameras/ccd/HELIOK17.h"

#include <algorithm>
#include <string>
#include <utility>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/GreyDecoder.h"
#include "core/Log.h"

namespace {

constexpr size_t K17_FRAME_BYTES = size_t(HELIOK17::WIDTH) * HELIOK17::HEIGHT;

}  // namespace

HELIOK17::HELIOK17() {
    camtime = 1000;
    camoffset = 140;
    cambits = 8;
    ccdchipw = 17.96;
    ccdchiph = 13.52;
    ccdpixelw = ccdpixelh = 5.4;
    camx = ccdimagew = WIDTH;
    camy = ccdimageh = HEIGHT;
    camchannels = 1;
    camspeed = 1;
    camgain = 0;
}

void HELIOK17::SetFrameSource(std::shared_ptr<EncodedFrameSource> s) {
    std::lock_guard<std::mutex> hold(sourceLock);
    source = std::move(s);
}

uint32_t HELIOK17::IsChipHasFunction(uint32_t controlId) {
    switch (controlId) {
        case CONTROL_GAIN:
        case CONTROL_EXPOSETIME:
        case CAM_BIN1X1MODE:
        case CAM_SINGLEFRAME:
            return 0;
        default:
            return ccd::FAILED;
    }
}

uint32_t HELIOK17::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    double lo = 0, hi = 0, by = 0;
    if (controlId == CONTROL_GAIN) {
        hi = 19, by = 1;
    } else if (controlId == CONTROL_EXPOSETIME) {
        lo = 1000, hi = 3.6e9, by = 1000;
    } else {
        return ccd::FAILED;
    }
    ccd::SetRange(min, max, step, lo, hi, by);
    return 0;
}

uint32_t HELIOK17::SetChipGain(void*, double gain) {
    camgain = gain;
    return ccd::FAILED;
}

uint32_t HELIOK17::SetChipExposeTime(void*, double microseconds) {
    camtime = microseconds;
    return ccd::FAILED;
}

uint32_t HELIOK17::SetChipResolution(void*, uint32_t, uint32_t, uint32_t, uint32_t) {
    roixstart = roiystart = 0;
    roixsize = camx;
    roiysize = camy;
    onlyStartX = onlyStartY = 0, onlySizeX = WIDTH, onlySizeY = HEIGHT;
    overScanStartX = 7, overScanStartY = 480, overScanSizeX = 874, overScanSizeY = 4;
    return 0;
}

uint32_t HELIOK17::ReSetParams2cam(void* handle) {
    uint32_t r = SetChipSpeed(handle, camspeed);
    if (r == 0) r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = SetChipGain(handle, camgain);
    return r;
}

uint32_t HELIOK17::InitChipRegs(void* handle) {
    uint32_t r = ReSetParams2cam(handle);
    if (r == 0) r = SetChipResolution(handle, 0, 0, camx, camy);
    if (r == 0) r = SetChipBinMode(handle, camxbin, camybin);
    return r;
}

uint32_t HELIOK17::SetChipSpeed(void*, uint32_t) { return 0; }
uint32_t HELIOK17::SetChipBinMode(void*, uint32_t, uint32_t) { return 0; }
uint32_t HELIOK17::SetFocusSetting(void*, uint32_t, uint32_t) { return 0; }
uint32_t HELIOK17::CorrectWH(void*) { return 0; }
uint32_t HELIOK17::DisConnectCamera(void*) { return 0; }
// A new exposure lifts an earlier cancel.
uint32_t HELIOK17::BeginSingleExposure(void*) {
    flagquit = 0;
    return 0;
}
uint32_t HELIOK17::BeginLiveExposure(void*) { return ccd::FAILED; }
uint32_t HELIOK17::StopLiveExposure(void*) { return ccd::FAILED; }
uint32_t HELIOK17::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) { return ccd::FAILED; }

// Fails without a source, on a buffer that does not decode, and on a
// picture other than 4928 x 3264 8-bit grey; copies at most that picture.
uint32_t HELIOK17::GetSingleFrame(void*, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                  uint8_t* data) {
    ccd::Put(channels, 1);
    ccd::Put(width, WIDTH);
    ccd::Put(height, HEIGHT);
    ccd::Put(bpp, 8);
    std::shared_ptr<EncodedFrameSource> from;
    {
        std::lock_guard<std::mutex> hold(sourceLock);
        from = source;
    }
    const size_t capacity = std::min<size_t>(K17_FRAME_BYTES, GetChipMemoryLength());
    if (from == nullptr || rawarray == nullptr || data == nullptr) {
        ZLOG("ZORVEX|HELIOK17|GetSingleFrame|no encoded image");
        return ccd::FAILED;
    }
    const size_t n = std::min(from->Fill(rawarray, capacity), capacity);
    if (n == 0) return ccd::FAILED;
    std::string why;
    const int decoded = ccd::DecodeGrey(rawarray, n, int(WIDTH), int(HEIGHT), data, &why);
    if (decoded == -1) ZLOG("ZORVEX|HELIOK17|GetSingleFrame|the image is not %d x %d 8-bit grey", WIDTH, HEIGHT);
    if (decoded < -1) ZLOG("ZORVEX|HELIOK17|GetSingleFrame|%s", why.c_str());
    return decoded == 0 ? 0 : ccd::FAILED;
}
