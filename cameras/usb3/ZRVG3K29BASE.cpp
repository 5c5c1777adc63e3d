// Construction, setters, controls and initialisation of the 5056 x 3358
// sensor base.
#include "cameras/usb3/ZRVG3K29BASE.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

constexpr uint32_t OFFSET_MAX = 2047;
constexpr uint32_t OFFSET_SET_MAX = 100;
constexpr double RED_SCALE = 255.0 / 15;
constexpr uint8_t CLOCK_0_02 = 2, CLOCK_33_33 = 3;
constexpr double PLL_0_02 = 0.02, PLL_33_33 = 0.030003000300030006;
constexpr uint32_t FULL_WIDTH = 5056, FULL_HEIGHT = 3358;
constexpr double K29_PIXEL_UM = 4.8;

const SensorMirrorSlot K29_OFFSET_SLOT{31, 2, 166};
const SensorMirrorSlot K29_RED_SLOT{45, 1, 170};
const SensorMirrorSlot K29_GREEN_SLOT{47, 1, 174};
const SensorMirrorSlot K29_GREEN_2_SLOT{51, 1, 178};
const SensorMirrorSlot K29_BLUE_SLOT{49, 1, 182};
const MirroredSensorBase::Layout K29_LAYOUT{
    "ZRVG3K29BASE", {6, 2, 186}, {8, 2, 190}, {10, 2, 194}, {4974, 62, 20, 3280},
    {"ZORVEX|ZRVG3K29BASE|SetChipExposeTime|  -------------------SetChipExposureTime-------------------",
     "ZORVEX|ZRVG3K29BASE|SetCMOSCrop|  SetCMOSCrop", "ZORVEX|ZRVG3K29BASE|BeginLiveExposure|BeginLiveExposure()",
     "ZORVEX|ZRVG3K29BASE|StopLiveExposure|StopLiveExposure() ", false}};

const std::vector<std::vector<uint8_t>> K29_INIT_BURSTS = {
    {0x02, 0x00, 0x04},
    {0x02, 0x0c, 0x00, 0x22},
    {0x02, 0x13, 0x50, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x02, 0x21, 0x00, 0x00},
    {0x02, 0x2a, 0x05, 0x03},
    {0x02, 0x2c, 0x30, 0x2b, 0xb2, 0x02, 0xb3, 0x02, 0xb4, 0x02},
    {0x02, 0x01, 0x02},
    {0x02, 0x06, 0x01, 0x00},
    {0x02, 0x0e, 0x0c, 0xa0, 0x00, 0x00, 0x0a},
    {0x02, 0x1f, 0x58, 0x02},
    {0x02, 0x23, 0x07, 0x10, 0x40, 0x00, 0x06, 0x03, 0x54},
    {0x02, 0x3e, 0x33},
    {0x02, 0x44, 0x6e, 0x32, 0x3e},
    {0x02, 0x4f, 0x28},
    {0x02, 0x51, 0x32, 0x00, 0x05, 0x30},
    {0x02, 0x57, 0x02, 0x00},
    {0x02, 0x5a, 0x00, 0x00, 0x00},
    {0x02, 0x67, 0x00, 0x00},
    {0x02, 0x6a, 0x00},
    {0x02, 0x6f, 0x48, 0x2a, 0x99, 0xa8},
    {0x02, 0x76, 0x54},
    {0x02, 0x7b, 0x30},
    {0x02, 0x8f, 0x05},
    {0x02, 0x98, 0x7e},
    {0x02, 0xa5, 0xe1, 0x65, 0xa0, 0x81},
    {0x02, 0xab, 0x40, 0x9c},
    {0x02, 0xae, 0x16, 0x42, 0x40, 0x9c},
    {0x02, 0xb8, 0x70, 0x70},
    {0x02, 0xc0, 0x41},
    {0x02, 0xc3, 0x55},
    {0x02, 0xe4, 0x02},
    {0x02, 0xf8, 0x80},
    {0x02, 0xf8, 0x00},
};

const ControlTable& k29Ranges() {
    static const ControlTable table(
        {},
        {{CONTROL_BRIGHTNESS, -1, 1, 0.1},  {CONTROL_CONTRAST, -1, 1, 0.1},    {CONTROL_WBRED, 0, 15, 1},
         {CONTROL_WBBLUE, 0, 15, 1},        {CONTROL_WBGREEN, 0, 15, 1},       {CONTROL_GAMMA, 0, 2, 0.1},
         {CONTROL_OFFSET, 0, 100, 1},       {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_BITSMODE, 8, 16, 8},
         {CONTROL_USBTRAFFIC, 0, 60, 1},    {CONTROL_COOLTEMP, -50, 50, 0.5},  {CONTROL_COOLER, -50, 50, 0.5},
         {CONTROL_COOLPWM, 0, 255, 1},      {CONTROL_COOLPWMSET, 0, 255, 1}},
        {}, "", "ZORVEX|ZRVG3K29BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K29BASE::ZRVG3K29BASE() : MirroredSensorBase(K29_LAYOUT) {
    ZLOG("ZORVEX|ZRVG3K29BASE|ZRVG3K29BASE|ZRVG3K29BASE");
    ccdpixelw = ccdpixelh = K29_PIXEL_UM;
    ccdchipw = 24.2688;
    ccdchiph = 16.1184;
    ccdimagew = camx = FULL_WIDTH;
    ccdimageh = camy = FULL_HEIGHT;
    camoffset = 0;
}

uint32_t ZRVG3K29BASE::WriteCMOSOffset(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K29_OFFSET_SLOT, std::min(value, OFFSET_MAX));
}

uint32_t ZRVG3K29BASE::WriteCMOSWBRed(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K29_RED_SLOT, value & 0xFF);
}

uint32_t ZRVG3K29BASE::WriteCMOSWBGreen(void* handle, uint32_t value) {
    WriteSensorMirrored(handle, K29_GREEN_SLOT, value & 0xFF);
    return WriteSensorMirrored(handle, K29_GREEN_2_SLOT, value & 0xFF);
}

uint32_t ZRVG3K29BASE::WriteCMOSWBBlue(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K29_BLUE_SLOT, value & 0xFF);
}

uint32_t ZRVG3K29BASE::ResetFPGASensorMirror(void* handle) {
    WriteFPGAReg(handle, 160, 0);
    WriteFPGAReg(handle, 161, 0);
    for (uint16_t reg = 162; reg <= 169; ++reg) WriteFPGAReg(handle, reg, reg % 2 == 0 ? 1 : 2);
    for (uint16_t reg : {172, 176, 180, 184}) {
        WriteFPGAReg(handle, reg, 1);
        WriteFPGAReg(handle, static_cast<uint16_t>(reg + 1), 2);
    }
    WriteFPGAReg(handle, 198, 1);
    return WriteFPGAReg(handle, 199, 2);
}

void ZRVG3K29BASE::InitCMOSRegs(void* handle) {
    SendSensorBursts(handle, K29_INIT_BURSTS);
}

void ZRVG3K29BASE::SelectFPGAClock(void* handle) {
    const bool fast = streammode != 0 && cambits == 16 && camddr == 1;
    WriteFPGAReg(handle, REG_CLOCK, fast ? CLOCK_33_33 : CLOCK_0_02);
    pllratio = fast ? PLL_33_33 : PLL_0_02;
}

void ZRVG3K29BASE::InitFPGAAndCMOS(void* handle) {
    BeginFPGAInit(handle, CLOCK_0_02, PLL_0_02, 632, 3400);
    SetChipBitsMode(handle, DepthInForce());
    InitCMOSRegs(handle);
    SetChipOffset(handle, camoffset);
    SetFPGADigitalGain(handle, usb3shared::TruncateUnsigned(camgain));
    WriteCMOSWBRed(handle, usb3shared::TruncateUnsigned(camred2green));
    WriteCMOSWBGreen(handle, usb3shared::TruncateUnsigned(camgreen));
    WriteCMOSWBBlue(handle, usb3shared::TruncateUnsigned(camblue2green));
    WriteSensor(handle, SENSOR_MODE, 4);
    WriteSensor(handle, SENSOR_MODE, 0);
    WriteSensor(handle, SENSOR_STANDBY, 2);
    EndFPGAInit(handle);
}

void ZRVG3K29BASE::ResetParameters() {
    ZLOG("ZORVEX|ZRVG3K29BASE|ResetParameters|");
    pllratio = PLL_0_02;
    camred2green = camgreen = camblue2green = 7.0;
    ResetStreamAndTiming();
    camgain = streammode != 0 ? 30.0 : 1.0;
}

uint32_t ZRVG3K29BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3K29BASE|InitChipRegs|InitChipRegs");
    ResetParameters();
    // The image of this mode stays through later mode changes.
    initstreammode = streammode != 0 ? 1 : 0;
    // The region of the last init's image is gone: the depth setter below
    // programs none, and the init sets the whole new image.
    largesensor::KeepRegion(*this, 0, 0, 0, 0);
    if (usbtype == ZORVEX_USBTYPE_CYUSB && handle != nullptr) static_cast<CCyUSBDevice*>(handle)->ResetDevice();
    if (streammode == 0) {
        ccdimagew = FULL_WIDTH - overscanmargin;
        ccdimageh = FULL_HEIGHT - bottommargin;
    } else {
        ccdimagew = FULL_WIDTH - rightmargin - leftmargin - overscanmargin;
        ccdimageh = FULL_HEIGHT - topmargin - bottommargin;
    }
    ccdchipw = ccdimagew * K29_PIXEL_UM / 1000;
    ccdchiph = ccdimageh * K29_PIXEL_UM / 1000;
    WholeImageAtBin();
    hmax_ref = 1518;
    vmax_ref = 3456;
    InitExposureWindow(handle, 3370, 58);
    InitFPGAAndCMOS(handle);
    const uint32_t result = largesensor::ApplySettings(
        *this, handle, "ZRVG3K29BASE", [&] { SetFPGADigitalGain(handle, usb3shared::TruncateUnsigned(camgain)); });
    if (result != 0) return result;
    firstsingle = 1;
    return 0;
}

// Live, the FPGA applies the gain; single, the sensor's colour registers
// carry it and the FPGA gain stays 1.
uint32_t ZRVG3K29BASE::SetChipGain(void* handle, double gain) {
    const double g = gain < 1 ? 1 : gain;
    camgain = g;
    if (streammode != 0) {
        SetFPGADigitalGain(handle, usb3shared::TruncateUnsigned(g) & 0xFFFF);
    } else {
        camgreen = camblue2green = g;
        camred2green = g / 15 * 255;
        WriteCMOSWBRed(handle, usb3shared::TruncateUnsigned(g / 15 * 255));
        WriteCMOSWBGreen(handle, usb3shared::TruncateUnsigned(g));
        WriteCMOSWBBlue(handle, usb3shared::TruncateUnsigned(g));
        SetFPGADigitalGain(handle, 1);
    }
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipGain| camgain %f", g);
    return 0;
}

uint32_t ZRVG3K29BASE::SetChipWBRed(void* handle, double value) {
    return StoreAndSend(camred2green, value, "ZORVEX|ZRVG3K29BASE|SetChipWBRed|SetChipWBRed",
                        [&](double v) { WriteCMOSWBRed(handle, usb3shared::TruncateUnsigned(v * RED_SCALE)); });
}

uint32_t ZRVG3K29BASE::SetChipWBGreen(void* handle, double value) {
    return StoreAndSend(camgreen, value, "ZORVEX|ZRVG3K29BASE|SetChipWBGreen|SetChipWBGreen",
                        [&](double v) { WriteCMOSWBGreen(handle, usb3shared::TruncateUnsigned(v)); });
}

uint32_t ZRVG3K29BASE::SetChipWBBlue(void* handle, double value) {
    return StoreAndSend(camblue2green, value, "ZORVEX|ZRVG3K29BASE|SetChipWBBlue|SetChipWBBlue",
                        [&](double v) { WriteCMOSWBBlue(handle, usb3shared::TruncateUnsigned(v)); });
}

uint32_t ZRVG3K29BASE::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    const uint32_t v = std::min<uint32_t>(usb3shared::TruncateUnsigned(offset) & 0xFFFF, OFFSET_SET_MAX);
    WriteCMOSOffset(handle, v);
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipOffset|camoffset %d", v);
    return 0;
}

uint32_t ZRVG3K29BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    SelectDepth(handle, bits);
    SelectFPGAClock(handle);
    SetChipExposeTime_Internal(handle, camtime);
    ReapplyRegionInForce(handle);
    return 0;
}

uint32_t ZRVG3K29BASE::SetDDR(void* handle, double on) {
    ZLOG("ZORVEX|ZRVG3K29BASE|SetDDR| SetDDR %f", on);
    camddr = on != 0 ? 1 : 0;  // a NaN compares unequal: on
    SelectFPGAClock(handle);
    SetChipExposeTime_Internal(handle, camtime);
    return 0;
}

uint16_t ZRVG3K29BASE::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVG3K29BASE|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVG3K29BASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVG3K29BASE"); }

uint32_t ZRVG3K29BASE::GetApproxDDRTarget(void*) { return ApproxDDR_Target; }

uint32_t ZRVG3K29BASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint32_t ZRVG3K29BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    if (controlId == CONTROL_GAIN) {
        if (min != nullptr) *min = 1;
        if (max != nullptr) *max = streammode != 0 ? 255 : 15;
        if (step != nullptr) *step = 1;
        return 0;
    }
    return k29Ranges().Limits(controlId, min, max, step);
}
