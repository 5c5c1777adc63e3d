#include "cameras/cooled/ZRVK93.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t WIDTH = 4096, HEIGHT = 4118;
constexpr uint32_t DDR_UNIT = 2048;
constexpr uint16_t INFO_HUMIDITY_SENSOR = 2;
constexpr double GAIN_ANALOG_MOST = 32, GAIN_DIGITAL_FROM = 24;
constexpr uint16_t GAIN_DIGITAL_UNIT = 8;
constexpr uint32_t LIVE_SPEED = 2;

const cooled::CooledShape SHAPE{"ZRVK93 CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, WIDTH, HEIGHT, true, 9.0,
    36.864, 37.062, 0, 0, 4, true, {0, 0, WIDTH, HEIGHT}, {0, 0, 0, 0}, 0, 0};

const ControlTable& Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 60, 62}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_WBRED, 1, 4000, 1}, {CONTROL_WBBLUE, 1, 4000, 1}, {CONTROL_WBGREEN, 1, 4000, 1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 279, 1}, {CONTROL_OFFSET, 0, 67, 1},
                             {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 4, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_USBTRAFFIC, 0, 60, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLER, -50, 50, 0.5},
                             {CONTROL_COOLPWM, 0, 255, 1}, {CONTROL_COOLPWMSET, 0, 255, 1}},
                            {}, "ZORVEX|ZRVK93|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK93|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

}  // namespace

ZRVK93::ZRVK93() { cooled::Construct(*this, SHAPE); }

const cooled::CooledProfile& ZRVK93::Profile() {
    static const cooled::CooledProfile profile{"ZRVK93", WIDTH, 0, 0, false, true, 11, false, {}, false};
    return profile;
}

void ZRVK93::PixelReAlignment(uint32_t, uint32_t y, uint32_t bits) {
    cooled::ZRVK93PixelReAlignment(rawarray, WIDTH, y, bits, osdmode);
}

uint32_t ZRVK93::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, DDR_UNIT, 1, rawarray, 0);
}

uint32_t ZRVK93::InitChipRegs(void* handle) {
    readframes = 0;
    hasHumiditySensor = cooled::SensorReported(*this, handle, INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK93|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    if (streammode != 0) {
        cambits = chipoutputbits = 8;
        camspeed = LIVE_SPEED;
        ZLOG("ZORVEX|ZRVK93|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, 0);
        Sleep(200);
        skipframes = 1;
    } else {
        cambits = chipoutputbits = 16;
        camspeed = 1;
        ZLOG("ZORVEX|ZRVK93|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(200);
        LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(200);
        skipframes = 0;
    }
    return SetChipResolution(handle, 0, 0, camx, camy);
}

uint32_t ZRVK93::IsChipHasFunction(uint32_t controlId) { return Controls().Availability(*this, controlId); }

uint32_t ZRVK93::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return Controls().Limits(controlId, min, max, step);
}

// Analog up to 32, then the digital factor from its unit 8.
uint32_t ZRVK93::SetChipGain(void* handle, double gain) {
    camgain = gain;
    uint16_t a = static_cast<uint16_t>(GAIN_ANALOG_MOST), d = GAIN_DIGITAL_UNIT;
    if (gain <= GAIN_ANALOG_MOST) {
        a = static_cast<uint16_t>(usb3shared::Truncate(gain));
    } else {
        d = static_cast<uint16_t>(usb3shared::Truncate(gain) - GAIN_DIGITAL_FROM);
    }
    LowLevelA4(handle, a, d, 0, 0, 0, 0);
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVK93|SetChipGain|SetChipGain SetGain=%f Analog Gain=%d  Digital Gain=%d", gain, a, d);
    return 0;
}

uint32_t ZRVK93::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    LowLevelA8(handle, static_cast<uint16_t>(usb3shared::Truncate(offset)), 0, 0, 0, 0, 0);
    isoffsetupdate = 1;
    return 0;
}

uint32_t ZRVK93::SetChipExposeTime(void* handle, double microseconds) {
    return cooled::SendExposure(*this, handle, microseconds);
}

uint32_t ZRVK93::SetChipSpeed(void* handle, uint32_t speed) {
    camspeed = streammode == 1 ? speed : 0;
    LowLevelA1(handle, static_cast<uint8_t>(camspeed));
    return 0;
}

// Any depth is taken; the reader follows at once in live mode.
uint32_t ZRVK93::SetChipBitsMode(void* handle, uint32_t bits) {
    cambits = chipoutputbits = bits;
    LowLevelA7(handle, bits == 16 ? 1 : 0);
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVK93::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return cooled::SetWholeOutputWindow(*this, "ZRVK93", WIDTH, HEIGHT, x, y, xsize, ysize);
}

uint32_t ZRVK93::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK93|BeginSingleExposure|START");
    flagquit = 0;
    skipframes = 0;
    Beep(1000, 100);
    LowLevelA6(handle, 0);
    exposurestate = cooled::EXPOSURE_STARTED;
    ZLOG("ZORVEX|ZRVK93|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK93::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK93::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK93|BeginLiveExposure|START");
    const uint32_t r = cooled::BeginLiveExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK93|BeginLiveExposure| BeginLiveExposure   END");
    return r;
}

uint32_t ZRVK93::StopLiveExposure(void* handle) { return cooled::StopLiveExposure(*this, handle); }

uint32_t ZRVK93::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                              uint8_t* data) {
    return cooled::GetLiveFrame(*this, handle, width, height, bpp, channels, data);
}

// 16-bit live frames carry 12 significant bits: the output depth becomes
// 12, so the next call finds it changed and sets the reader up once more.
void ZRVK93::UpdateParameters(void* handle) {
    cooled::RestartOnNewGeometry(*this, handle, &lastlivex, &lastlivey, &lastlivebits, true);
}

uint32_t ZRVK93::GetChipHumidity(void* handle, double* humidity) {
    return cooled::ReadHumidity(*this, handle, hasHumiditySensor, humidity, "ZRVK93");
}

uint32_t ZRVK93::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return cooled::ReadFPGAVersionBanks(*this, handle, fpgaIndex, buffer);
}

uint32_t ZRVK93::EnableImageOSD(void*, uint32_t on) {
    osdmode = static_cast<int32_t>(on);
    return 0;
}

uint32_t ZRVK93::SetDDR(void* handle, double on) {
    LowLevelA9(handle, on == 1.0 ? 1 : 0, 0);
    return 0;
}

uint16_t ZRVK93::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK93|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK93::GetDDRBufferValue(void* handle) {
    return largesensor::LiveDDRLevel(*this, handle, "ZORVEX|ZRVK93|GetDDRBufferValue|GetDDRBufferValue");
}
