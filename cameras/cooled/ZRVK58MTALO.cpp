#include "cameras/cooled/ZRVK58MTALO.h"

#include "cameras/cooled/CooledRules.h"

ZRVK58MTALO::ZRVK58MTALO() = default;

uint32_t ZRVK58MTALO::SetChipGain(void* handle, double gain) {
    camgain = gain;
    return cooled::SendGain(*this, handle, cooled::MonoGainBlock(cooled::TaloGain(gain, readmode)));
}

uint32_t ZRVK58MTALO::SetChipWBRed(void*, double) { return 0; }
uint32_t ZRVK58MTALO::SetChipWBGreen(void*, double) { return 0; }
uint32_t ZRVK58MTALO::SetChipWBBlue(void*, double) { return 0; }

uint32_t ZRVK58MTALO::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, cooled::TaloMonoLimits(), controlId, min, max, step);
}

uint32_t ZRVK58MTALO::IsChipHasFunction(uint32_t controlId) {
    return cooled::ListTaloM().Availability(*this, controlId);
}
