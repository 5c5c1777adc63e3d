#include "cameras/cooled/ZRVK93.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/K93Rules.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K93_LIVE_SPEED = 2;

const cooled::CooledShape K93_SHAPE{"ZRVK93 CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, cooled::K93_WIDTH,
    cooled::K93_HEIGHT, true, 9.0, 36.864, 37.062, 0, 0, 4, true, {0, 0, cooled::K93_WIDTH, cooled::K93_HEIGHT},
    {0, 0, 0, 0}, 0, 0};

}  // namespace

ZRVK93::ZRVK93() { cooled::Construct(*this, K93_SHAPE); }

const cooled::CooledProfile& ZRVK93::Profile() {
    static const cooled::CooledProfile profile{"ZRVK93", cooled::K93_WIDTH, 0, 0, false, true, 11, true, {}, false};
    return profile;
}

const ControlTable& ZRVK93::Controls() { return cooled::K93Controls(); }

void ZRVK93::PixelReAlignment(uint32_t, uint32_t y, uint32_t bits) {
    cooled::ZRVK93PixelReAlignment(rawarray, cooled::K93_WIDTH, y, bits, osdmode);
}

uint32_t ZRVK93::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, cooled::DDR_UNIT, 1, rawarray, 0);
}

uint32_t ZRVK93::InitChipRegs(void* handle) {
    readframes = 0;
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK93|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    camspeed = streammode != 0 ? K93_LIVE_SPEED : 1;
    cooled::SendStartCode(*this, handle, "ZRVK93", streammode != 0);
    cooled::RecordInitMode(*this);
    cooled::TakeProgramDepth(*this, handle);
    return SetChipResolution(handle, 0, 0, camx, camy);
}

uint32_t ZRVK93::SetChipGain(void* handle, double gain) {
    camgain = gain;
    const cooled::K93Gain g = cooled::K93GainSplit(gain, 0, false);
    LowLevelA4(handle, g.analog, g.digital, 0, 0, 0, 0);
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVK93|SetChipGain|SetChipGain SetGain=%f Analog Gain=%d  Digital Gain=%d", gain, g.analog, g.digital);
    return 0;
}

uint32_t ZRVK93::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    LowLevelA8(handle, static_cast<uint16_t>(usb3shared::Truncate(offset)), 0, 0, 0, 0, 0);
    isoffsetupdate = 1;
    return 0;
}

uint32_t ZRVK93::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK93|BeginSingleExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK93");
    flagquit = 0;
    skipframes = 0;
    Beep(1000, 100);
    LowLevelA6(handle, 0);
    exposurestate = cooled::EXPOSURE_STARTED;
    ZLOG("ZORVEX|ZRVK93|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK93::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK93|BeginLiveExposure|START");
    const uint32_t r = cooled::BeginLiveExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK93|BeginLiveExposure| BeginLiveExposure   END");
    return r;
}
