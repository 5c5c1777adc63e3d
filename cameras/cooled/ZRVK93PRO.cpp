#include "cameras/cooled/ZRVK93PRO.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/K93Rules.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "transport/PCIEIO.h"

namespace {

const cooled::CooledShape K93PRO_SHAPE{"ZRVK93PRO CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, cooled::K93_WIDTH,
    cooled::K93_HEIGHT, true, 9.0, 36.864, 37.062, 0, 0, 4, true, {0, 0, cooled::K93_WIDTH, cooled::K93_HEIGHT},
    {0, 0, 0, 0}, 0, 0};

const char* const K93PRO_READ_MODE_NAMES[] = {"High Gain Channel 12bit", "Low Gain Channel 12bit",
    "HDR Combination 16bit"};
const cooled::ReadModes K93PRO_READ_MODES{K93PRO_READ_MODE_NAMES, 3, cooled::K93_WIDTH, cooled::K93_HEIGHT};

}  // namespace

ZRVK93PRO::ZRVK93PRO() { cooled::Construct(*this, K93PRO_SHAPE); }

// The live GPS head is one row: its first 512 bytes hold the header.
const cooled::CooledProfile& ZRVK93PRO::Profile() {
    static const cooled::CooledProfile profile{"ZRVK93PRO", cooled::K93_WIDTH, 0, 0, false, true, 1, true, {}, false};
    return profile;
}

const ControlTable& ZRVK93PRO::Controls() { return cooled::K93PROControls(); }

void ZRVK93PRO::PixelReAlignment(uint32_t, uint32_t y, uint32_t bits) {
    cooled::ZRVK93PROPixelReAlignment(rawarray, cooled::K93_WIDTH, y, bits, gpson, osdmode);
}

uint32_t ZRVK93PRO::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, cooled::DDR_UNIT, 1, rawarray, 1);
}

uint32_t ZRVK93PRO::InitChipRegs(void* handle) {
    readframes = 0;
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK93PRO|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    camspeed = 1;
    if (streammode != 0) {
        cambits = chipoutputbits = 8;
        ZLOG("ZORVEX|ZRVK93PRO|InitChipRegs|Init to video streaming Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, ModeByte());
        Sleep(200);
        skipframes = 1;
    } else {
        cambits = chipoutputbits = 16;
        ZLOG("ZORVEX|ZRVK93PRO|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, ModeByte());
        Sleep(200);
        LowLevelA0(handle, 1, 0, 0, ModeByte());
        Sleep(200);
        skipframes = 0;
    }
    if (IsChipHasFunction(CONTROL_SPEED) == 0) {
        const uint32_t r = SetChipSpeed(handle, camspeed);
        if (r != 0) return r;
    }
    cooled::RecordInitMode(*this);
    cooled::TakeProgramDepth(*this, handle);
    const uint32_t r = SetChipResolution(handle, 0, 0, camx, camy);
    if (r != 0) return r;
    return IsChipHasFunction(CONTROL_BITSMODE) == 0 ? SetChipBitsMode(handle, cambits) : 0;
}

uint32_t ZRVK93PRO::SetChipGain(void* handle, double gain) {
    camgain = gain;
    const cooled::K93Gain g = cooled::K93GainSplit(gain, readmode, true);
    LowLevelA4(handle, g.analog, g.digital, 0, 0, 0, 0);
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVK93PRO|SetChipGain|SetChipGain SetGain=%f Analog Gain=%d  Digital Gain=%d", gain, g.analog,
         g.digital);
    return 0;
}

uint32_t ZRVK93PRO::SetChipOffset(void* handle, double offset) {
    cooled::SendOffsetPair(*this, handle, offset);
    isoffsetupdate = 1;
    return 0;
}

uint32_t ZRVK93PRO::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK93PRO|BeginSingleExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK93PRO");
    flagquit = 0;
    skipframes = 0;
    Beep(1000, 100);
    LowLevelA6(handle, 0);
    exposurestate = cooled::EXPOSURE_STARTED;
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) {
        ZLOG("ZORVEX|ZRVK93PRO|BeginSingleExposure|%d %d %d", usbtype, cydev[index].ioType.load(),
             cydev[index].bustype.load());
    }
    if (usbtype == ZORVEX_USBTYPE_PCIE) {
        InitSyncQCamSingle(handle, static_cast<int32_t>(chipoutputsizex), static_cast<int32_t>(chipoutputsizey),
                           static_cast<int32_t>(cooled::WireBits(*this)));
    }
    ZLOG("ZORVEX|ZRVK93PRO|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK93PRO::BeginLiveExposure(void* handle) { return cooled::BeginLiveExposure(*this, handle); }

uint32_t ZRVK93PRO::SetGPSOn(void* handle, uint8_t on) { return cooled::SendGPSOn(*this, handle, on, "ZRVK93PRO"); }

uint32_t ZRVK93PRO::GetZORVEXNumberOfReadModes(void*, uint32_t* count) { return K93PRO_READ_MODES.Number(count); }
uint32_t ZRVK93PRO::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    return K93PRO_READ_MODES.Resolution(mode, width, height);
}
uint32_t ZRVK93PRO::GetZORVEXReadModeName(void*, uint32_t mode, char* name) {
    return K93PRO_READ_MODES.Name(mode, name);
}
uint32_t ZRVK93PRO::SetZORVEXReadMode(void*, uint32_t mode) { return K93PRO_READ_MODES.Set(mode, &readmode); }
uint32_t ZRVK93PRO::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(readmode);
    return 0;
}
