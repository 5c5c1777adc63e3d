#include "cameras/cooled/ZRVK42M.h"

#include "cameras/cooled/CooledRules.h"
#include "core/Log.h"

ZRVK42M::ZRVK42M() {
    ZLOG("ZORVEX|ZRVK42M|ZRVK42M|ZRVK42M()");
    camred2green = camgreen = camblue2green = 10;
    camoffset = 30;
    onlyStartY = 0;
    overScanSizeX = 10;
    overScanSizeY = 6388;
}

uint32_t ZRVK42M::SetChipGain(void* handle, double gain) {
    camgain = gain;
    return cooled::SendGain(*this, handle, cooled::MonoGainBlock(cooled::ZRVK42Gain(gain, readmode)));
}

uint32_t ZRVK42M::SetChipWBRed(void*, double) { return 0; }
uint32_t ZRVK42M::SetChipWBGreen(void*, double) { return 0; }
uint32_t ZRVK42M::SetChipWBBlue(void*, double) { return 0; }

uint32_t ZRVK42M::IsChipHasFunction(uint32_t controlId) {
    ZLOG("ZORVEX|ZRVK42M|IsChipHasFunction|IsChipHasFunction|controlID %d", controlId);
    return cooled::ListM().Availability(*this, controlId);
}

uint16_t ZRVK42M::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK42M|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK42M::GetDDRBufferValue(void* handle) {
    const uint32_t level = streammode == 1 ? readDDRNumTalo(handle) : 0;
    ZLOG("ZORVEX|ZRVK42M|GetDDRBufferValue|GetDDRBufferValue %d", level);
    return level;
}
