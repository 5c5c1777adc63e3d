// ZRVG3K44BASE: construction, the sensor registers with their FPGA mirror,
// the setters and the first set-up.
#include "cameras/usb3/ZRVG3K44BASE.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K44SensorTable.h"
#include "core/Log.h"

namespace {

constexpr uint16_t K44_SENSOR_BANK = 0x81;  // wValue of this sensor's writes
constexpr double K44_PIXEL_UM = 4.8;
constexpr double PLL_8BIT = 0.04;
constexpr double PLL_16BIT = 0.05998800239952009;  // 1 / 16.67
constexpr uint16_t CLOCK_8BIT = 2, CLOCK_16BIT = 3;
constexpr uint16_t REG_DIGITAL_GAIN = 18;
constexpr uint32_t HMAX_REF = 720;
constexpr uint32_t WB_LIMIT = 4095, OFFSET_LIMIT = 2047;
constexpr uint8_t K44_SENSOR_MODE = 0x02;  // sensor register 1 at the end of the set-up

// The mirror slots (sensor register, bytes, first FPGA pair).
constexpr SensorMirrorSlot K44_OFFSET_SLOT{35, 2, 166, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_RED_SLOT{50, 2, 170, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_GREEN_SLOT{52, 2, 174, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_GREEN2_SLOT{56, 2, 178, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_BLUE_SLOT{54, 2, 182, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_SHR_SLOT{5, 2, 186, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_CROP_START_SLOT{11, 2, 190, K44_SENSOR_BANK};
constexpr SensorMirrorSlot K44_CROP_ROWS_SLOT{13, 2, 194, K44_SENSOR_BANK};

// The fixed mirror pairs: (0, 12), the fillers (1, 2) and the last pair.
struct FpgaWrite {
    uint16_t reg;
    uint16_t value;
};
constexpr FpgaWrite K44_MIRROR_RESET[] = {{160, 0}, {161, 12}, {162, 1}, {163, 2},
                                          {164, 1}, {165, 2},  {198, 1}, {199, 2}};

// The low 16 bits of the argument, at most `limit`.
uint32_t limited(uint32_t value, uint32_t limit) {
    const uint32_t low = value & 0xFFFFu;
    return low > limit ? limit : low;
}

}  // namespace

ZRVG3K44BASE::ZRVG3K44BASE() {
    ccdpixelw = ccdpixelh = K44_PIXEL_UM;
    ccdchipw = 23.6928;
    ccdchiph = 15.7728;
    skipframes = 1;
    bulkinep = 0x81;
    intinlen = 64;
    ccdimagew = SENSOR_COLS - leftmargin - rightmargin;
    ccdimageh = SENSOR_ROWS - topmargin - bottommargin;
    ZLOG("ZORVEX|ZRVG3K44BASE|ZRVG3K44BASE| constructor called: ccdimagew x ccdimageh : %d x %d\n\n", ccdimagew,
         ccdimageh);
    camx = ccdimagew;
    camy = ccdimageh;
    camtime = 20000.0;
    camchannels = 1;
    usbtraffic = 0;
    streammode = 0;
    bayerpattern = 4;
    flagquit = 1;
}

// The thread reaches this object: it ends (within a poll) before the object goes.
ZRVG3K44BASE::~ZRVG3K44BASE() {
    ZLOG("ZORVEX|ZRVG3K44BASE|~ZRVG3K44BASE|destructor called.\n\n");
    flagquit = 1;
    countThread_.Join();
}

void ZRVG3K44BASE::ResetParameters() {
    camoffset = 45.0;
    camgain = streammode == 1 ? 10.0 : 2000.0;
    camred2green = camgreen = camblue2green = 1.0;
    camddr = 1;
    camampv = 1.0;
    pllratio = PLL_16BIT;
    sleepframes = 1;
    shr = 1;
    isasylive = 0;
    skipframes = 1;
    lastshr = -1;
    lastsleepframes = 0xFFFF;
    lastoutputsizex = lastoutputsizey = lastoutputbits = -1;
}

// ---- Sensor registers ----

uint32_t ZRVG3K44BASE::WriteSensorByte(void* handle, uint16_t reg, uint8_t value) {
    return vendTXD_Ex(handle, REQ_SENSOR_WRITE, K44_SENSOR_BANK, reg, &value, 1);
}

uint32_t ZRVG3K44BASE::WriteCMOSSHR(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K44_SHR_SLOT, value & 0xFFFFu);
}

uint32_t ZRVG3K44BASE::SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows) {
    WriteSensorMirrored(handle, K44_CROP_START_SLOT, startRow & 0xFFFFu);
    return WriteSensorMirrored(handle, K44_CROP_ROWS_SLOT, rows & 0xFFFFu);
}

uint32_t ZRVG3K44BASE::WriteCMOSWBRed(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K44_RED_SLOT, limited(value, WB_LIMIT));
}

uint32_t ZRVG3K44BASE::WriteCMOSWBGreen(void* handle, uint32_t value) {
    WriteSensorMirrored(handle, K44_GREEN_SLOT, limited(value, WB_LIMIT));
    return WriteSensorMirrored(handle, K44_GREEN2_SLOT, limited(value, WB_LIMIT));
}

uint32_t ZRVG3K44BASE::WriteCMOSWBBlue(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K44_BLUE_SLOT, limited(value, WB_LIMIT));
}

uint32_t ZRVG3K44BASE::WriteCMOSOffset(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, K44_OFFSET_SLOT, limited(value, OFFSET_LIMIT));
}

uint32_t ZRVG3K44BASE::ResetFPGASensorMirror(void* handle) {
    uint32_t result = 0;
    for (const FpgaWrite& w : K44_MIRROR_RESET) result = WriteFPGAReg(handle, w.reg, w.value);
    return result;
}

uint32_t ZRVG3K44BASE::SelectFPGAClock(void* handle) {
    const bool narrow = cambits == 8;
    pllratio = narrow ? PLL_8BIT : PLL_16BIT;
    return WriteFPGAReg(handle, REG_CLOCK, narrow ? CLOCK_8BIT : CLOCK_16BIT);
}

uint32_t ZRVG3K44BASE::InitCMOSRegs(void* handle) {
    uint32_t result = 0;
    for (uint32_t reg = 0; reg < K44_SENSOR_IMAGE_BYTES; ++reg) {
        result = WriteSensorByte(handle, static_cast<uint16_t>(reg), K44_SENSOR_IMAGE[reg]);
    }
    for (const K44SensorPair& p : K44_SENSOR_PAIRS) result = WriteSensorByte(handle, p.reg, p.value);
    return result;
}

// ---- Setters ----

uint32_t ZRVG3K44BASE::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    WriteCMOSOffset(handle, usb3shared::TruncateUnsigned(offset));
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipOffset|camoffset %f", offset);
    return 0;
}

// In single mode the gain is the sensor's colour gain (and replaces the
// white balance); in live mode it is the FPGA's digital gain.
uint32_t ZRVG3K44BASE::SetChipGain(void* handle, double gain) {
    if (streammode == 0) {
        camred2green = camgreen = camblue2green = gain;
        camgain = 1.0;
        WriteCMOSWBRed(handle, usb3shared::TruncateUnsigned(gain));
        WriteCMOSWBGreen(handle, usb3shared::TruncateUnsigned(camgreen));
        WriteCMOSWBBlue(handle, usb3shared::TruncateUnsigned(camblue2green));
    } else {
        camgain = gain;
    }
    WriteFPGAReg(handle, REG_DIGITAL_GAIN, static_cast<uint16_t>(usb3shared::TruncateUnsigned(camgain)));
    camgain = gain;
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipGain|camgain %f", gain);
    return 0;
}

uint32_t ZRVG3K44BASE::SetChipWBRed(void* handle, double value) {
    return StoreAndSend(camred2green, value, "ZORVEX|ZRVG3K44BASE|SetChipWBRed|SetChipWBRed",
                        [&](double v) { WriteCMOSWBRed(handle, usb3shared::TruncateUnsigned(v)); });
}

uint32_t ZRVG3K44BASE::SetChipWBGreen(void* handle, double value) {
    return StoreAndSend(camgreen, value, "ZORVEX|ZRVG3K44BASE|SetChipWBGreen|SetChipWBGreen",
                        [&](double v) { WriteCMOSWBGreen(handle, usb3shared::TruncateUnsigned(v)); });
}

uint32_t ZRVG3K44BASE::SetChipWBBlue(void* handle, double value) {
    return StoreAndSend(camblue2green, value, "ZORVEX|ZRVG3K44BASE|SetChipWBBlue|SetChipWBBlue",
                        [&](double v) { WriteCMOSWBBlue(handle, usb3shared::TruncateUnsigned(v)); });
}

uint32_t ZRVG3K44BASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    usbtraffic = traffic;
    SetChipExposeTime(handle, camtime);
    PulseFPGAReg1(handle);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return 0;
}

uint32_t ZRVG3K44BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    if (bits == 8) {
        cambits = chipoutputbits = 8;
        outputbits = 8.0;
        ZLOG("ZORVEX|ZRVG3K44BASE|SetChipBitsMode|8bits mode");
    } else {
        cambits = 16;
        chipoutputbits = 12;
        outputbits = 12.0;
        ZLOG("ZORVEX|ZRVG3K44BASE|SetChipBitsMode|16bits mode");
    }
    SetFPGABitsMode(handle, cambits == 8 ? 8 : 16);
    SelectFPGAClock(handle);
    // The region in force again (its frame size follows the depth), and
    // with it the exposure.
    ReapplyRegion(handle);
    return 0;
}

// The two modes read different windows: the region in force is programmed
// for the new one, or the whole image when none of it lies on the live image.
uint32_t ZRVG3K44BASE::SetStreamMode(void* handle, uint8_t mode) {
    const uint32_t result = SetStreamModeAndDepth(handle, mode);
    if (hmax_ref == 0) return result;  // not initialised yet
    if (ReapplyRegion(handle) != 0) {
        const bool effectiveOnly = EffectiveImage();
        const uint32_t cols = effectiveOnly ? SENSOR_COLS - leftmargin - rightmargin : SENSOR_COLS;
        const uint32_t rows = effectiveOnly ? SENSOR_ROWS - topmargin - bottommargin : SENSOR_ROWS;
        SetChipResolution(handle, 0, 0, std::min(cols, ccdimagew) / camxbin, std::min(rows, ccdimageh) / camybin);
    }
    return result;
}

uint32_t ZRVG3K44BASE::SetDDR(void* handle, double on) {
    ZLOG("ZORVEX|ZRVG3K44BASE|SetDDR| SetDDR %f", on);
    camddr = on != 0.0 ? 1 : 0;
    SelectFPGAClock(handle);
    SetChipExposeTime(handle, camtime);
    return 0;
}

uint32_t ZRVG3K44BASE::GetApproxDDRTarget(void*) { return 10000; }

uint32_t ZRVG3K44BASE::GetControlMinMaxStepValue(uint32_t id, double* min, double* max, double* step) {
    struct Range {
        double min, max, step;
    };
    Range r{};
    switch (id) {
        case CONTROL_BRIGHTNESS:
        case CONTROL_CONTRAST: r = {-1.0, 1.0, 0.1}; break;
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN: r = {1.0, 4020.0, 1.0}; break;
        case CONTROL_GAMMA: r = {0, 2.0, 0.1}; break;
        case CONTROL_GAIN: r = {1.0, streammode == 1 ? 255.0 : 4020.0, 1.0}; break;
        case CONTROL_OFFSET: r = {0, 2047.0, 1.0}; break;
        case CONTROL_EXPOSETIME: r = {1.0, 3.6e9, 1.0}; break;
        case CONTROL_BITSMODE: r = {8.0, 16.0, 8.0}; break;
        case CONTROL_USBTRAFFIC: r = {0, 30.0, 1.0}; break;
        case CONTROL_COOLTEMP:
        case CONTROL_COOLER: r = {-50.0, 50.0, 0.5}; break;
        case CONTROL_COOLPWM:
        case CONTROL_COOLPWMSET: r = {0, 255.0, 1.0}; break;
        default:
            ZLOG("ZORVEX|ZRVG3K44BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
            return ZORVEX_ERROR;
    }
    if (min == nullptr || max == nullptr || step == nullptr) return ZORVEX_ERROR;
    *min = r.min;
    *max = r.max;
    *step = r.step;
    return 0;
}

// ---- First set-up ----

void ZRVG3K44BASE::InitExposureWindow(void* handle) {
    WriteCMOSSHR(handle, 1);
    ResetFPGASensorMirror(handle);
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - WINDOW_BACK));
    SetFPGARegs52And53(handle, WINDOW_52_53);
    SetFPGASleepFrames(handle, 1);
    SetFPGAReg54(handle, 1);
}

void ZRVG3K44BASE::InitFPGAAndCMOS(void* handle) {
    SetFPGAReg54(handle, 0);
    StopFPGARun(handle);
    EnableFPGADDR(handle);
    SetFPGARegs31To33(handle, 60000);
    SetFPGARegs41To44(handle, 0xFFFFFFFFu);
    SelectFPGAClock(handle);
    PulseFPGAReg0(handle);
    SetFPGAHMAX(handle, hmax_ref);
    SetFPGAVMAX(handle, vmax_ref);
    InitCMOSRegs(handle);
    SetChipOffset(handle, camoffset);
    SetChipGain(handle, camgain);
    SetChipWBBlue(handle, camblue2green);
    SetChipWBRed(handle, camred2green);
    SetChipWBGreen(handle, camgreen);
    WriteSensorByte(handle, 1, K44_SENSOR_MODE);
    SetFPGALiveMode(handle);
    SetFPGAAMPV(handle, 0);
    ResetFPGASensorMirror(handle);
    StartFPGARun(handle);
}

uint32_t ZRVG3K44BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs");
    ResetParameters();
    cambits = DepthInForce();
    // The image of this mode stays through later mode changes.
    initstreammode = streammode == 1 ? 1 : 0;
    if (streammode == 1) {
        ccdimagew = SENSOR_COLS - rightmargin - leftmargin;
        ccdimageh = SENSOR_ROWS - bottommargin - topmargin;
        onlyStartX = onlyStartY = 0;
    } else {
        ccdimagew = SENSOR_COLS;
        ccdimageh = SENSOR_ROWS;
        onlyStartX = leftmargin;
        onlyStartY = topmargin;
    }
    onlySizeX = SENSOR_COLS - rightmargin - leftmargin;
    onlySizeY = SENSOR_ROWS - bottommargin - topmargin;
    ccdpixelw = ccdpixelh = K44_PIXEL_UM;
    WholeImageAtBin();
    ccdchipw = ccdimagew * K44_PIXEL_UM / 1000;
    ccdchiph = ccdimageh * K44_PIXEL_UM / 1000;
    ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs: ccdimagew  x ccdimageh  : %d x %d\n", ccdimagew, ccdimageh);
    ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs: onlyStartX x onlyStartY : %d x %d\n", onlyStartX,
         onlyStartY);
    ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs: onlySizeX  x onlySizeY  : %d x %d\n", onlySizeX, onlySizeY);
    ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs: camx       x camy       : %d x %d\n\n", camx, camy);
    hmax_ref = HMAX_REF;
    vmax_ref = ccdimageh + VMAX_OVER_ROWS;
    InitExposureWindow(handle);
    InitFPGAAndCMOS(handle);

    struct Step {
        uint32_t control;  // 0xFFFFFFFF: sent without an availability test
        const char* failure;
        std::function<uint32_t()> send;
    };
    const Step steps[] = {
        {CONTROL_SPEED, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipSpeed error",
         [&] { return SetChipSpeed(handle, camspeed); }},
        {0xFFFFFFFFu, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipResolution error",
         [&] { return SetChipResolution(handle, 0, 0, camx, camy); }},
        {CONTROL_USBTRAFFIC, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipUSBTraffic error",
         [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
        {CONTROL_GAIN, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipGain error",
         [&] { return SetChipGain(handle, camgain); }},
        {CONTROL_OFFSET, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipOffset error",
         [&] { return SetChipOffset(handle, camoffset); }},
        {CONTROL_BITSMODE, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipBitsMode error",
         [&] { return SetChipBitsMode(handle, cambits); }},
        {CONTROL_EXPOSETIME, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipExposeTime error",
         [&] { return SetChipExposeTime(handle, camtime); }},
        {CONTROL_WBRED, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipWBRed error",
         [&] { return SetChipWBRed(handle, camred2green); }},
        {CONTROL_WBGREEN, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipWBGreen error",
         [&] { return SetChipWBGreen(handle, camgreen); }},
        {CONTROL_WBBLUE, "ZORVEX|ZRVG3K44BASE|InitChipRegs|InitChipRegs SetChipWBBlue error",
         [&] { return SetChipWBBlue(handle, camblue2green); }},
    };
    for (const Step& s : steps) {
        if (s.control != 0xFFFFFFFFu && IsChipHasFunction(s.control) != 0) continue;
        const uint32_t result = s.send();
        if (result != 0) {
            ZLOG("%s", s.failure);
            return result;
        }
    }
    if (IsChipHasFunction(CONTROL_COOLER) == 0) {
        const uint32_t result = SetChipCoolPWM(handle, 0);
        if (result != 0) {
            ZLOG("ZORVEX|ZRVG3K44BASE|InitChipRegs|SetChipCoolPWM error");
            return result;
        }
    }
    return 0;
}
