// Construction, setters, controls and initialisation of the 6088 x 4052
// sensor base.
#include "cameras/usb3/ZRVG3K67BASE.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K67_GAIN_MAX = 4095;
constexpr uint16_t REG_WB_RED = 20, REG_WB_GREEN = 18, REG_WB_GREEN_2 = 21, REG_WB_BLUE = 19;
constexpr uint8_t CLOCK_33_3 = 3;
constexpr uint16_t SENSOR_REG_25 = 25;

const SensorMirrorSlot GAIN_SLOT{8, 2, 162};
const SensorMirrorSlot K67_OFFSET_SLOT{27, 2, 166};
const MirroredSensorBase::Layout K67_LAYOUT{
    "ZRVG3K67BASE", {4, 2, 186}, {16, 2, 190}, {18, 2, 194}, {8, 40, 36, 4000},
    {nullptr, nullptr, nullptr, "ZORVEX|ZRVG3K67BASE|StopLiveExposure|StopLiveExposure", true}};

const std::vector<std::vector<uint8_t>> K67_INIT_BURSTS = {
    {0x02, 0x00, 0x04, 0x24, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
    {0x02, 0x06, 0x00, 0x00},
    {0x02, 0x10, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x90, 0x01, 0x87, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00},
    {0x02, 0x25, 0x91, 0x06, 0x18, 0x00, 0xe8, 0x04, 0xd8},
    {0x02, 0x3d, 0x20, 0x13},
    {0x02, 0x41, 0x1e},
    {0x02, 0x43, 0x08, 0x02},
    {0x02, 0x47, 0x32, 0xa8, 0x01},
    {0x02, 0x4c, 0x32, 0x01},
    {0x02, 0x4f, 0x81, 0x13},
    {0x02, 0x53, 0x3f, 0x0f},
    {0x02, 0x56, 0x2c, 0x0a, 0x60},
    {0x02, 0x5a, 0x40, 0x14},
    {0x02, 0x61, 0x5f, 0x22, 0x20},
    {0x02, 0x73, 0x54, 0x27, 0x4c, 0x30, 0x22, 0x5f, 0x1c, 0x78},
    {0x02, 0x82, 0x03},
    {0x02, 0x8a, 0x22},
    {0x02, 0x8d, 0x30, 0x00},
    {0x02, 0xdf, 0x60, 0xfb},
    {0x02, 0xcb, 0xb8},
    {0x02, 0xce, 0x56},
    {0x02, 0x08, 0x00, 0x00},
    {0x02, 0x04, 0x02, 0x00},
    {0x02, 0xba, 0x04, 0x07},
};

const ControlTable& k67Ranges() {
    static const ControlTable table(
        {},
        {{CONTROL_BRIGHTNESS, -1, 1, 0.1},    {CONTROL_CONTRAST, -1, 1, 0.1},    {CONTROL_WBRED, 1, 255, 1},
         {CONTROL_WBBLUE, 1, 255, 1},         {CONTROL_WBGREEN, 1, 255, 1},      {CONTROL_GAMMA, 0, 2, 0.1},
         {CONTROL_GAIN, 0, 4095, 1},          {CONTROL_OFFSET, 0, 255, 1},       {CONTROL_COOLPWM, 0, 255, 1},
         {CONTROL_COOLPWMSET, 0, 255, 1},     {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_BITSMODE, 8, 16, 8},
         {CONTROL_USBTRAFFIC, 0, 60, 1},      {CONTROL_COOLTEMP, -50, 50, 0.5},  {CONTROL_COOLER, -50, 50, 0.5}},
        {}, "", "ZORVEX|ZRVG3K67BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K67BASE::ZRVG3K67BASE() : MirroredSensorBase(K67_LAYOUT) {
    ZLOG("ZORVEX|ZRVG3K67BASE|ZRVG3K67BASE| ZRVG3K67BASE()");
    ccdpixelw = ccdpixelh = 3.91;
    ccdchipw = 23.80408;
    ccdchiph = 15.84332;
    camred2green = camgreen = camblue2green = 1.0;
    ccdimagew = camx = 6088;
    ccdimageh = camy = 4052;
}

uint32_t ZRVG3K67BASE::WriteCMOSGain(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, GAIN_SLOT, std::min(value, K67_GAIN_MAX));
}

uint32_t ZRVG3K67BASE::WriteCMOSOffset(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K67_OFFSET_SLOT, value);
}

uint32_t ZRVG3K67BASE::ResetFPGASensorMirror(void* handle) {
    WriteFPGAReg(handle, 160, 0);
    WriteFPGAReg(handle, 161, 4);
    for (uint16_t reg = 170; reg <= 185; ++reg) WriteFPGAReg(handle, reg, 1);
    WriteFPGAReg(handle, 198, 1);
    return WriteFPGAReg(handle, 199, 1);
}

void ZRVG3K67BASE::InitCMOSRegs(void* handle) {
    SendSensorBursts(handle, K67_INIT_BURSTS);
    WriteSensor(handle, SENSOR_REG_25, 0x30);
    WriteSensor(handle, SENSOR_STANDBY, 1);
}

void ZRVG3K67BASE::InitFPGAAndCMOS(void* handle) {
    hmax_ref = 1280;
    vmax_ref = 8016;
    BeginFPGAInit(handle, CLOCK_33_3, 1 / 33.3, 761, 4052);
    InitCMOSRegs(handle);
    SetChipOffset(handle, camoffset);
    SetChipGain(handle, camgain);
    SetChipWBBlue(handle, camblue2green);
    SetChipWBRed(handle, camred2green);
    SetChipWBGreen(handle, camgreen);
    WriteSensor(handle, SENSOR_STANDBY, 1);
    EndFPGAInit(handle);
}

void ZRVG3K67BASE::ResetParameters() {
    pllratio = 0.04;
    camred2green = camgreen = camblue2green = 1.0;
    camgain = 1000.0;
    ResetStreamAndTiming();
    lastshr = -1;
    camoffset = streammode == 0 ? 50.0 : 0;
}

uint32_t ZRVG3K67BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3K67BASE|InitChipRegs|InitChipRegs");
    LowLevelA0(handle, 0, 1, 1, 0);
    ResetParameters();
    cambits = DepthInForce();
    // The image of this mode stays through later mode changes.
    initstreammode = streammode != 0 ? 1 : 0;
    if (streammode == 0) {
        ccdimagew = 6088;
        ccdimageh = 4052;
        ccdchipw = 23.80408;
        ccdchiph = 15.84332;
    } else {
        ccdimagew = 6088 - rightmargin - leftmargin;
        ccdimageh = 4052 - bottommargin - topmargin;
        ccdchipw = ccdimagew * 3.91 / 1000;
        ccdchiph = ccdimageh * 3.91 / 1000;
        ZLOG("ZORVEX|ZRVG3K67BASE|InitChipRegs|InitChipRegs ccdimagew ccdimageh %d %d", ccdimagew, ccdimageh);
    }
    WholeImageAtBin();
    InitExposureWindow(handle, 8000, 8);
    InitFPGAAndCMOS(handle);
    return largesensor::ApplySettings(*this, handle, "ZRVG3K67BASE");
}

uint32_t ZRVG3K67BASE::SetChipGain(void* handle, double gain) {
    camgain = gain;
    ZLOG("ZORVEX|ZRVG3K67BASE|SetChipGain|camgain %f", gain);
    WriteCMOSGain(handle, usb3shared::TruncateUnsigned(gain));
    return 0;
}

uint32_t ZRVG3K67BASE::SetChipOffset(void* handle, double offset) {
    return StoreAndSend(camoffset, offset, "ZORVEX|ZRVG3K67BASE|SetChipOffset|camoffset",
                        [&](double v) { WriteCMOSOffset(handle, usb3shared::TruncateUnsigned(v)); });
}

// The FPGA applies the white balance.
uint32_t ZRVG3K67BASE::SetChipWBRed(void* handle, double value) {
    return StoreAndSend(camred2green, value, "ZORVEX|ZRVG3K67BASE|SetChipWBRed|SetChipWBRed", [&](double v) {
        WriteFPGAReg(handle, REG_WB_RED, static_cast<uint16_t>(usb3shared::TruncateUnsigned(v)));
    });
}

uint32_t ZRVG3K67BASE::SetChipWBGreen(void* handle, double value) {
    return StoreAndSend(camgreen, value, "ZORVEX|ZRVG3K67BASE|SetChipWBGreen|SetChipWBGreen", [&](double v) {
        WriteFPGAReg(handle, REG_WB_GREEN, static_cast<uint16_t>(usb3shared::TruncateUnsigned(v)));
        WriteFPGAReg(handle, REG_WB_GREEN_2, static_cast<uint16_t>(usb3shared::TruncateUnsigned(v)));
    });
}

uint32_t ZRVG3K67BASE::SetChipWBBlue(void* handle, double value) {
    return StoreAndSend(camblue2green, value, "ZORVEX|ZRVG3K67BASE|SetChipWBBlue|SetChipWBBlue", [&](double v) {
        WriteFPGAReg(handle, REG_WB_BLUE, static_cast<uint16_t>(usb3shared::TruncateUnsigned(v)));
    });
}

uint32_t ZRVG3K67BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    SelectDepth(handle, bits);
    ReapplyRegionInForce(handle);
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3K67BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    const uint32_t result = k67Ranges().Limits(controlId, min, max, step);
    if (result == 0 && (controlId == CONTROL_WBRED || controlId == CONTROL_WBBLUE || controlId == CONTROL_WBGREEN)) {
        ZLOG("ZORVEX|ZRVG3K67BASE|GetControlMinMaxStepValue| default RGB max min step %f %f %f", 255.0, 1.0, 1.0);
    }
    return result;
}
