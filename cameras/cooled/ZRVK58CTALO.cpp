#include "cameras/cooled/ZRVK58CTALO.h"

#include "cameras/cooled/CooledRules.h"
#include "core/Log.h"

ZRVK58CTALO::ZRVK58CTALO() {
    camred2green = camgreen = camblue2green = 10;
    camoffset = 30;
    bayerpattern = 4;
}

// Single frames take the digital factor alone on every channel.
uint32_t ZRVK58CTALO::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVK58CTALO|SetChipGain|gain %f", gain);
    camgain = gain;
    const cooled::GainParts g = cooled::TaloGain(gain, readmode);
    const bool live = streammode == 1;
    const cooled::GainBlock block =
        cooled::ColourGainBlock(g, live ? camred2green : 10, live ? camgreen : 10, live ? camblue2green : 10);
    ZLOG("ZORVEX|ZRVK58CTALO|SetChipGain|again dgainR dgainG dgain %f %f %f %f", g.analog, double(block[1]),
         double(block[3]), double(block[5]));
    return cooled::SendGain(*this, handle, block);
}

uint32_t ZRVK58CTALO::SetChipWBRed(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camred2green, value);
}

uint32_t ZRVK58CTALO::SetChipWBGreen(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camgreen, value);
}

uint32_t ZRVK58CTALO::SetChipWBBlue(void* handle, double value) {
    return cooled::SetWhiteBalance(*this, handle, &camblue2green, value);
}

uint32_t ZRVK58CTALO::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, cooled::LimitsB(), controlId, min, max, step);
}

uint32_t ZRVK58CTALO::IsChipHasFunction(uint32_t controlId) {
    return cooled::ListTaloC().Availability(*this, controlId);
}
