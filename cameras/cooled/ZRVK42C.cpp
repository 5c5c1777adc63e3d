#include "cameras/cooled/ZRVK42C.h"

#include "cameras/cooled/CooledRules.h"
#include "core/Log.h"

ZRVK42C::ZRVK42C() {
    ZLOG("ZORVEX|ZRVK42C|ZRVK42C|ZRVK42C()");
    camred2green = camgreen = camblue2green = 10;
    camoffset = 30;
    onlyStartY = 0;
    overScanSizeX = 10;
    overScanSizeY = 6388;
    bayerpattern = 4;
}

uint32_t ZRVK42C::SetChipGain(void* handle, double gain) {
    camgain = gain;
    return cooled::SendGain(*this, handle,
                            cooled::ColourGainBlock(cooled::ZRVK42Gain(gain, readmode), camred2green, camgreen,
                                                    camblue2green));
}

uint32_t ZRVK42C::SetChipWBRed(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camred2green, value);
}

uint32_t ZRVK42C::SetChipWBGreen(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camgreen, value);
}

uint32_t ZRVK42C::SetChipWBBlue(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camblue2green, value);
}

uint32_t ZRVK42C::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, cooled::LimitsB(), controlId, min, max, step);
}

uint32_t ZRVK42C::IsChipHasFunction(uint32_t controlId) { return cooled::ListC().Availability(*this, controlId); }
