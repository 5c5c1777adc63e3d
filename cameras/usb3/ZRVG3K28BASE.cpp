#include "cameras/usb3/ZRVG3K28BASE.h"

#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint16_t BANK_TIMING = 2;
constexpr uint16_t BANK_GAIN = 4;
constexpr uint16_t K28_REG_GAIN = 4;
constexpr uint16_t K28_REG_BLACK_LEVEL = 88;
constexpr uint16_t REG_DEPTH_A = 0x95;
constexpr uint16_t REG_DEPTH_B = 0x94;

// The long exposure stretches its line up to the longest HMAX: no exposure
// beyond reaches the sensor.
constexpr double K28_LONGEST_EXPOSURE_US =
    sensortiming::LongestStretchedExposureUs(ZRVG3K28BASE::CLOCK_PERIOD_US, ZRVG3K28BASE::LONG_LINES);

const ControlTable& k28Controls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        {
            {CONTROL_BRIGHTNESS, O::All}, {CONTROL_CONTRAST, O::All},      {CONTROL_GAMMA, O::All},
            {CONTROL_GAIN, O::All},       {CONTROL_OFFSET, O::All},        {CONTROL_EXPOSETIME, O::All},
            {CONTROL_BITSMODE, O::All},   {CONTROL_USBTRAFFIC, O::All},    {CONTROL_ST4PORT, O::All},
            {CAM_BIN1X1MODE, O::All},     {CAM_BIN2X2MODE, O::All},        {CAM_BITS8, O::All},
            {CAM_BITS16, O::All},         {CONTROL_AMPV, O::All},          {CONTROL_VCAM, O::All},
            {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All},         {CONTROL_WBRED, O::Colour},
            {CONTROL_WBBLUE, O::Colour},  {CONTROL_WBGREEN, O::Colour},    {CAM_ISCOLOR, O::Colour},
            {CAM_BAYERTYPE, O::ColourBayer}, {CONTROL_COOLTEMP, O::Cooled}, {CONTROL_COOLPWM, O::Cooled},
            {CONTROL_COOLPWMSET, O::Cooled}, {CONTROL_CFWORDER, O::Cooled}, {CONTROL_COOLER, O::Cooled},
            {CAM_GPSON, O::Cooled},       {CONTROL_CFWSLOTSNUM, O::Cooled},
        },
        {
            {CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1},
            {CONTROL_CONTRAST, -1.0, 1.0, 0.1},
            {CONTROL_WBRED, 1, 255, 1},
            {CONTROL_WBBLUE, 1, 255, 1},
            {CONTROL_WBGREEN, 1, 255, 1},
            {CONTROL_GAMMA, 0, 2.0, 0.1},
            {CONTROL_GAIN, 0, 480, 1},
            {CONTROL_OFFSET, 0, 511, 1},
            {CONTROL_EXPOSETIME, 1, K28_LONGEST_EXPOSURE_US, 1},
            {CONTROL_BITSMODE, 8, 16, 8},
            {CONTROL_USBTRAFFIC, 0, 200, 1},
            {CONTROL_COOLTEMP, -50, 50, 0.5},
            {CONTROL_COOLER, -50, 50, 0.5},
            {CONTROL_COOLPWM, 0, 255, 1},
            {CONTROL_COOLPWMSET, 0, 255, 1},
            {CONTROL_AMPV, 0, 2, 1},
            {CONTROL_CFWSLOTSNUM, 0, 9, 1},
        },
        {{4002, 4005}, {4004, 4005}}, "ZORVEX|ZRVK28C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K28BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// In 16-bit mode the camera sends 12 significant bits per sample.
constexpr uint32_t K28_WIDE_SAMPLE_BITS = 12;
constexpr uint32_t NO_SPEED_CONTROL = static_cast<uint32_t>(-1);

// Bank 2; released at the shutter's top register.
constexpr SensorTimingLayout K28_TIMING = {
    BANK_TIMING, {0x17, 3, 0xFFFFF}, {0x1A, 2, 0xFFFF}, {0x9A, 3, 0xFFFFF}, 0x9C};

}  // namespace

ZRVG3K28BASE::ZRVG3K28BASE() : ZRVG3SENSORBASE({"ZRVG3K28BASE", K28_WIDE_SAMPLE_BITS, &k28Controls(), &K28_TIMING}) {
    SetSensorData({1920, 1200, 5.86, 11.2512, 7.032, 16, 4, 50, NO_SPEED_CONTROL, 10.0});
    chipoutputbits = 8;
    isautotemp = 0;
}

uint32_t ZRVG3K28BASE::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    isoffsetupdate = 1;
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipOffset|camoffset %f", offset);
    WriteSensorRegs(handle, BANK_GAIN, K28_REG_BLACK_LEVEL, static_cast<uint32_t>(usb3shared::Truncate(camoffset)), 2);
    return 0;
}

uint32_t ZRVG3K28BASE::SetChipGain(void* handle, double gain) {
    camgain = gain;
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipGain|camgain %f", gain);
    WriteSensorRegs(handle, BANK_GAIN, K28_REG_GAIN, static_cast<uint32_t>(usb3shared::Truncate(camgain)), 2);
    return 0;
}

void ZRVG3K28BASE::WriteDepthRegisters(void* handle, bool wide) {
    WriteSensorReg(handle, BANK_TIMING, REG_DEPTH_A, wide ? 0 : 4);
    WriteSensorReg(handle, BANK_TIMING, REG_DEPTH_B, wide ? 16 : 12);
}

// A cancel that arrived during the restart leaves one frame to drop.
void ZRVG3K28BASE::AfterSensorRestart(void*) {
    if (flagquit == 1) {
        skipframes = 1;
        isusbtrafficupdate = 1;
    }
}

uint32_t ZRVG3K28BASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}
