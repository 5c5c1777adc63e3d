// Settings held in the camera object that the control dispatch and a few
// exports reach directly; no model replaces them.
#include <algorithm>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr uint8_t REQ_AMPLIFIER = 0xF1;

// Writes through the caller's pointer unless it is null.
template <class T>
void put(T* destination, T value) {
    if (destination != nullptr) *destination = value;
}

}  // namespace

double ZRVBASE::GetBrightness() {
    ZLOG("ZORVEX|ZRVBASE|GetBrightness|GetBrightness %f", brightness);
    return brightness;
}

double ZRVBASE::GetContrast() {
    ZLOG("ZORVEX|ZRVBASE|GetContrast|GetContrast %f", contrast);
    return contrast;
}

double ZRVBASE::GetGamma() {
    ZLOG("ZORVEX|ZRVBASE|GetGamma|GetGamma %f", gamma);
    return gamma;
}

// The three display settings rebuild the lookup table for the current depth.
uint32_t ZRVBASE::SetBrightness(void*, double value) {
    brightness = value;
    BuildContrastBrightnessGammaLUT(this, cambits, brightness, contrast, gamma);
    return 0;
}

uint32_t ZRVBASE::SetContrast(void*, double value) {
    contrast = value;
    BuildContrastBrightnessGammaLUT(this, cambits, brightness, contrast, gamma);
    return 0;
}

uint32_t ZRVBASE::SetGamma(void*, double value) {
    gamma = value;
    BuildContrastBrightnessGammaLUT(this, cambits, brightness, contrast, gamma);
    return 0;
}

double ZRVBASE::GetAMPV() {
    ZLOG("ZORVEX|ZRVBASE|GetAMPV|GetAMPV %f", camampv);
    return camampv;
}

// A non-zero value switches the amplifier (on only for exactly 1.0); 0.0
// hands the amplifier back to the exposure setting. Always answers 0.
uint32_t ZRVBASE::SetAMPV(void* handle, double value) {
    camampv = value;
    ZLOG("ZORVEX|ZRVBASE|SetAMPV| camampv = %f", camampv);
    if (value != 0.0) {
        uint8_t on = value == 1.0 ? 1 : 0;
        vendTXD_Ex(handle, REQ_AMPLIFIER, 0, 0, &on, 1);
    } else {
        SetChipExposeTime(handle, camtime);
    }
    return 0;
}

double ZRVBASE::GetCamViewModeStatus() {
    ZLOG("ZORVEX|ZRVBASE|GetCamViewModeStatus|GetPreviewMode %f", viewmode);
    return viewmode;
}

uint32_t ZRVBASE::SetCamViewMode(void*, double value) {
    viewmode = value == 1.0 ? 1.0 : 0.0;
    return 0;
}

double ZRVBASE::GetVcamOnoff() {
    const uint8_t on = vcamonoff;
    ZLOG("ZORVEX|ZRVBASE|GetVcamOnoff|GetVcamOnoff %d", on);
    return on;
}

// 1 switches the output on, 0 off; any other value is refused and changes
// nothing.
uint32_t ZRVBASE::SetVcamOnoff(void*, double value) {
    if (value != 0.0 && value != 1.0) return ZORVEX_ERROR;
    vcamonoff = value == 1.0 ? 1 : 0;
    return 0;
}

uint32_t ZRVBASE::SetLPMode(void*, double value) {
    ZLOG("ZORVEX|ZRVBASE|SetLPMode|SetLPMode %f", value);
    lpmode = value == 1.0 ? 1 : 0;
    return 0;
}

double ZRVBASE::GetLPMode() {
    ZLOG("ZORVEX|ZRVBASE|GetLPMode|GetLPMode %d", lpmode);
    return lpmode;
}

double ZRVBASE::Getzrvg2GuidePortOnoff() {
    ZLOG("ZORVEX|ZRVBASE|Getzrvg2GuidePortOnoff|Getzrvg2GuidePortOnoff %d", guideportonoff);
    return guideportonoff;
}

double ZRVBASE::GeDDRBufferCap() {
    const uint32_t level = ddrbuffercap;
    ZLOG("ZORVEX|ZRVBASE|GeDDRBufferCap|GetDDRBufferCap %d", level);
    return level;
}

double ZRVBASE::GetOutputBits() {
    const double depth = GetChipBitsMode(nullptr);
    const double sent = outputbits > 0 ? outputbits : chipoutputbits > 8 ? std::min(chipoutputbits, 16u) : 8;
    return std::min(depth, sent);
}

// The virtual camera takes the frames of CyUSB cameras only.
uint32_t ZRVBASE::IsControlOffered(uint32_t controlId) {
    if (controlId == CONTROL_VCAM && usbtype != ZORVEX_USBTYPE_CYUSB) return ZORVEX_ERROR;
    return controlId == CONTROL_OUTPUTBITS ? 0 : IsChipHasFunction(controlId);
}
double ZRVBASE::GetValue56() { return value56; }

uint32_t ZRVBASE::IgnoreOverscanArea(uint8_t on) {
    ignoreoverscan = on;
    ZLOG("ZORVEX|ZRVBASE|IgnoreOverscanArea|IgnoreOverscanArea %d", on);
    return 0;
}

// A mono camera (no Bayer pattern) cannot debayer: it stays off.
uint32_t ZRVBASE::SetDebayerOnOff(uint8_t on) {
    ZLOG("ZORVEX|ZRVBASE|SetDebayerOnOff|SetDebayerOnOff %d", on);
    if (bayerpattern == 0) {
        debayeronoff = 0;
        return ZORVEX_ERROR;
    }
    debayeronoff = on;
    return 0;
}

uint32_t ZRVBASE::GetChipInfo(double* chipw, double* chiph, uint32_t* imagew, uint32_t* imageh, double* pixelw,
                              double* pixelh, uint32_t* bpp) {
    put(chipw, ccdchipw);
    put(chiph, ccdchiph);
    put(imagew, ccdimagew);
    put(imageh, ccdimageh);
    put(pixelw, ccdpixelw);
    put(pixelh, ccdpixelh);
    put(bpp, static_cast<uint32_t>(GetChipBitsMode(nullptr)));
    ZLOG("ZORVEX|ZRVBASE|GetChipInfo|GetChipInfo ccdchipw=%f ccdchiph=%f ccdimagew=%d ccdimageh=%d ccdpixelw=%f "
         "ccdpixelh=%f cambits=%d",
         ccdchipw, ccdchiph, ccdimagew, ccdimageh, ccdpixelw, ccdpixelh, cambits);
    return 0;
}

void ZRVBASE::EffectiveArea(uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) const {
    x = onlyStartX;
    y = onlyStartY;
    sizex = onlySizeX;
    sizey = onlySizeY;
}

uint32_t ZRVBASE::GetEffectiveArea(uint32_t* startx, uint32_t* starty, uint32_t* sizex, uint32_t* sizey) {
    uint32_t x = 0, y = 0, w = 0, hgt = 0;
    EffectiveArea(x, y, w, hgt);
    put(startx, x);
    put(starty, y);
    put(sizex, w);
    put(sizey, hgt);
    ZLOG("ZORVEX|ZRVBASE|GetEffectiveArea|GetEffectiveArea onlyStartX=%d onlyStartY=%d onlySizeX=%d onlySizeY=%d", x,
         y, w, hgt);
    return 0;
}

uint32_t ZRVBASE::GetOverScanArea(uint32_t* startx, uint32_t* starty, uint32_t* sizex, uint32_t* sizey) {
    put(startx, overScanStartX);
    put(starty, overScanStartY);
    put(sizex, overScanSizeX);
    put(sizey, overScanSizeY);
    ZLOG("ZORVEX|ZRVBASE|GetOverScanArea|GetOverScanArea overScanStartX=%d overScanStartY=%d overScanSizeX=%d "
         "overScanSizeY=%d",
         overScanStartX, overScanStartY, overScanSizeX, overScanSizeY);
    return 0;
}
