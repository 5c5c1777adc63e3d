#include "cameras/cooled/ZRVK42M.h"

#include "cameras/cooled/CooledOps.h"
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

uint16_t ZRVK42M::GetDDR(void*) { return cooled::ReportDDR(*this, "ZRVK42M"); }

double ZRVK42M::GetDDRBufferValue(void* handle) { return cooled::ReportDDRFill(*this, handle, "ZRVK42M"); }

double ZRVK42M::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK42M", [&] { return readDDRNumTalo(handle); });
}
