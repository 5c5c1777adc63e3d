// Set-up, sensor writes, geometry and settings of the cooled full-frame bases.
#include "cameras/usb3/ZRVG3FULLFRAMEBASE.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <utility>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "zorvex.h"

namespace {

constexpr uint8_t CLOCK_37_5MHZ = 2;
constexpr uint32_t FRAME_REGS_VALUE = 60000;
constexpr uint32_t SIGNIFICANT_BITS = 14;
constexpr uint32_t FOCUS_W = 728, FOCUS_H = 512;

// Sensor quantities and the FPGA register of their first mirror pair.
constexpr SensorMirrorSlot SHUTTER{6, 2, 186};
constexpr SensorMirrorSlot CROP_START{8, 2, 190};
constexpr SensorMirrorSlot CROP_ROWS{10, 2, 194};
constexpr SensorMirrorSlot OFFSET{22, 2, 166};
constexpr SensorMirrorSlot RED{34, 2, 170};
constexpr SensorMirrorSlot BLUE{38, 2, 182};
constexpr uint32_t OFFSET_CODE_MAX = 2047;
constexpr uint16_t GREEN_FIRST = 36, GREEN_SECOND = 40, GREEN_MIRROR = 174;

// The initialisation table: FPGA writes, then sensor register:value pairs.
constexpr std::pair<uint16_t, uint8_t> INIT_FPGA[] = {{36, 0}, {11, 2}, {1, 0}, {30, 1}, {0, 0}, {0, 1}, {2, 1}};
constexpr uint32_t INIT_VMAX = 5000, INIT_HMAX = 2250;
constexpr std::pair<uint16_t, uint8_t> INIT_FRAME[] = {{45, 19}, {46, 92}, {47, 3}, {48, 157}};
constexpr std::pair<uint8_t, uint8_t> INIT_SENSOR[] = {
    {0, 4},     {1, 2},     {30, 72},   {69, 7},    {70, 98},   {71, 0},    {72, 111},  {73, 96},   {74, 85},
    {75, 215},  {76, 68},   {77, 1},    {78, 19},   {79, 5},    {80, 115},  {81, 10},   {82, 15},   {83, 48},
    {84, 28},   {85, 38},   {86, 0},    {87, 3},    {88, 48},   {100, 174}, {101, 0},   {102, 0},   {103, 0},
    {104, 0},   {105, 8},   {106, 0},   {107, 4},   {108, 49},  {109, 131}, {110, 224}, {111, 203}, {112, 176},
    {113, 49},  {114, 38},  {115, 10},  {116, 246}, {117, 255}, {118, 76},  {119, 40},  {120, 4},   {121, 75},
    {122, 0},   {123, 192}, {124, 1},   {159, 64},  {160, 69},  {161, 28},  {162, 2},   {163, 0},   {164, 134},
    {165, 153}, {166, 166}, {167, 88},  {168, 194}, {169, 146}, {170, 40},  {171, 128}, {172, 202}, {173, 1},
    {174, 38},  {175, 89},  {176, 128}, {177, 202}, {248, 16}};
// The mirror's first pair and fillers (sensor register 1 stands at 2).
constexpr std::pair<uint16_t, uint8_t> MIRROR_RESET[] = {{160, 0}, {161, 4}, {162, 1}, {163, 2},
                                                         {164, 1}, {165, 2}, {198, 1}, {199, 2}};

const ControlTable::Offered OFFERED[] = {
    {CONTROL_BRIGHTNESS, ControlTable::Offer::All},  {CONTROL_CONTRAST, ControlTable::Offer::All},
    {CONTROL_WBRED, ControlTable::Offer::All},       {CONTROL_WBBLUE, ControlTable::Offer::All},
    {CONTROL_WBGREEN, ControlTable::Offer::All},     {CONTROL_GAMMA, ControlTable::Offer::All},
    {CONTROL_GAIN, ControlTable::Offer::All},        {CONTROL_OFFSET, ControlTable::Offer::All},
    {CONTROL_EXPOSETIME, ControlTable::Offer::All},  {CONTROL_BITSMODE, ControlTable::Offer::All},
    {CONTROL_USBTRAFFIC, ControlTable::Offer::All},  {CONTROL_COOLTEMP, ControlTable::Offer::All},
    {CONTROL_COOLPWM, ControlTable::Offer::All},     {CONTROL_COOLPWMSET, ControlTable::Offer::All},
    {CONTROL_COOLER, ControlTable::Offer::All},      {CAM_BAYERTYPE, ControlTable::Offer::Bayer},
    {CAM_BIN1X1MODE, ControlTable::Offer::All},      {CAM_BIN2X2MODE, ControlTable::Offer::All},
    {CAM_BITS8, ControlTable::Offer::All},           {CAM_BITS16, ControlTable::Offer::All},
    {CAM_IGNOREOVERSCANAREA, ControlTable::Offer::All}, {CONTROL_AMPV, ControlTable::Offer::All},
    {CONTROL_VCAM, ControlTable::Offer::All},        {CONTROL_DDR, ControlTable::Offer::All},
    {CONTROL_DDRBUFFERCAP, ControlTable::Offer::All}, {CONTROL_DDRLIMIT, ControlTable::Offer::All},
    {CAM_SINGLEFRAME, ControlTable::Offer::All},     {CAM_LIVEFRAME, ControlTable::Offer::All},
    {CAM_ISCOLOR, ControlTable::Offer::All},
};

}  // namespace

ZRVG3FULLFRAMEBASE::ZRVG3FULLFRAMEBASE(const FullFrameProfile& profile) : profile_(profile) {
    skipframes = 1;
    isautotemp = 0;
    ccdpixelw = ccdpixelh = profile.pixelUm;
    ccdimagew = camx = profile.readoutCols - RIGHT_MARGIN - LEFT_MARGIN;
    ccdimageh = camy = profile.readoutRows - TOP_MARGIN - BOTTOM_MARGIN;
    ccdchipw = ccdimagew * profile.pixelUm / 1000;
    ccdchiph = ccdimageh * profile.pixelUm / 1000;
    camtime = 20000.0;
    streammode = 0;
    usbtraffic = 0;
    camspeed = 0;
    bulkinep = 0x81;
    cambits = 16;
    camchannels = 1;
}

// ---- Sensor writes ----

uint32_t ZRVG3FULLFRAMEBASE::SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows) {
    WriteSensorMirrored(handle, CROP_START, startRow);
    return WriteSensorMirrored(handle, CROP_ROWS, rows);
}

uint32_t ZRVG3FULLFRAMEBASE::WriteCMOSSHR(void* handle, int32_t value) {
    return WriteSensorMirrored(handle, SHUTTER, static_cast<uint32_t>(value));
}

uint32_t ZRVG3FULLFRAMEBASE::WriteCMOSGain(void* handle, uint16_t firstReg, uint16_t mirror, int32_t value) {
    if (profile_.gainLines) {
        const char* colour = firstReg == RED.sensorReg ? "Red" : "Blue";
        ZLOG("ZORVEX|%s|WriteCMOSAnalogGain%s| WriteCMOSAnalogGain%s   %d", profile_.logName, colour, colour, value);
    }
    return WriteSensorMirrored(handle, SensorMirrorSlot{firstReg, 2, mirror}, static_cast<uint32_t>(value));
}

// All four sensor registers first, then their four mirror pairs.
uint32_t ZRVG3FULLFRAMEBASE::WriteCMOSGreenGain(void* handle, int32_t value) {
    if (profile_.gainLines) {
        ZLOG("ZORVEX|%s|WriteCMOSAnalogGainGreen| WriteCMOSAnalogGainGreen   %d", profile_.logName, value);
    }
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    const uint16_t regs[4] = {GREEN_FIRST, GREEN_FIRST + 1, GREEN_SECOND, GREEN_SECOND + 1};
    for (int i = 0; i < 4; ++i) vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, regs[i], &bytes[i % 2], 1);
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        WriteFPGAReg(handle, static_cast<uint16_t>(GREEN_MIRROR + 2 * i), regs[i]);
        result = WriteFPGAReg(handle, static_cast<uint16_t>(GREEN_MIRROR + 2 * i + 1), bytes[i % 2]);
    }
    return result;
}

uint32_t ZRVG3FULLFRAMEBASE::ResetFPGASensorMirror(void* handle) {
    uint32_t result = 0;
    for (const auto& w : MIRROR_RESET) result = WriteFPGAReg(handle, w.first, w.second);
    return result;
}

uint32_t ZRVG3FULLFRAMEBASE::InitCMOSRegs(void* handle) {
    for (const auto& w : INIT_FPGA) WriteFPGAReg(handle, w.first, w.second);
    SetFPGAVMAX(handle, INIT_VMAX);
    SetFPGAHMAX(handle, INIT_HMAX);
    for (const auto& w : INIT_FRAME) WriteFPGAReg(handle, w.first, w.second);
    uint32_t result = 0;
    for (const auto& w : INIT_SENSOR) {
        uint8_t value = w.second;
        result = vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, w.first, &value, 1);
    }
    return result;
}

uint32_t ZRVG3FULLFRAMEBASE::InitExposureWindow(void* handle) {
    WriteCMOSSHR(handle, 1);
    ResetFPGASensorMirror(handle);
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - WINDOW_END_LEAD));
    SetFPGARegs52And53(handle, FRAME_WINDOW_START);
    SetFPGASleepFrames(handle, 1);
    return WriteFPGAReg(handle, REG_LONG, 1);
}

// ---- Set-up ----

void ZRVG3FULLFRAMEBASE::ResetParameters() {
    if (live()) {
        camoffset = 0.0;
        camgain = 10.0;
        camred2green = camblue2green = camgreen = 2014.0;
    } else {
        camgain = 2000.0;
        camoffset = 30.0;
    }
    fpgagain = camgain;
    bayerpattern = 4;
    pllratio = 1.0 / 37.5;
    flagquit = 1;
    camampv = 1.0;
    viewmode = 0.0;
    camddr = 1;
    isasylive = 0;
    skipframes = 1;
    shr = 1;
    lastshr = -1;
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = 0;
}

uint32_t ZRVG3FULLFRAMEBASE::InitFPGAAndCMOS(void* handle) {
    WriteFPGAReg(handle, REG_LONG, 0);
    uint8_t byte = 0;
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, 0, &byte, 1);
    StopFPGARun(handle);
    EnableFPGADDR(handle);
    SetFPGARegs31To33(handle, FRAME_REGS_VALUE);
    SetFPGARegs41To44(handle, 0xFFFFFFFFu);
    WriteFPGAReg(handle, REG_CLOCK, CLOCK_37_5MHZ);
    pllratio = 1.0 / 37.5;
    PulseFPGAReg0(handle);
    SetFPGAHMAX(handle, hmax_ref);
    SetFPGAVMAX(handle, vmax_ref);
    SetFPGAFrameSize(handle, profile_.initFrameUnits, profile_.initFrameRows);
    InitCMOSRegs(handle);
    WriteCMOSSHR(handle, 1);
    SetFPGALiveMode(handle);
    WriteFPGAReg(handle, REG_AMPV, 0);
    ResetFPGASensorMirror(handle);
    WriteWhiteBalance(handle);
    for (const auto& w : {std::pair<uint16_t, uint8_t>{1, 2}, std::pair<uint16_t, uint8_t>{26, 7}}) {
        byte = w.second;
        vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, w.first, &byte, 1);
    }
    SetChipOffset(handle, camoffset);
    WriteFPGADigitalGain(handle);
    return StartFPGARun(handle);
}

// The single-frame overscan and the effective area (the readout without its
// margins, whatever the region) at the factors in force, on the last init's
// image: after a live init that image is the effective area itself.
void ZRVG3FULLFRAMEBASE::SetAreas() {
    const uint32_t xb = camxbin != 0 ? camxbin : 1, yb = camybin != 0 ? camybin : 1;
    overScanStartX = profile_.overscan[0] / xb;
    overScanStartY = profile_.overscan[1] / yb;
    overScanSizeX = profile_.overscan[2] / xb;
    overScanSizeY = profile_.overscan[3] / yb;
    onlyStartX = initstreammode == 1 ? 0 : leftmargin / xb;
    onlyStartY = initstreammode == 1 ? 0 : topmargin / yb;
    onlySizeX = (profile_.readoutCols - rightmargin - leftmargin) / xb;
    onlySizeY = (profile_.readoutRows - bottommargin - topmargin) / yb;
}

void ZRVG3FULLFRAMEBASE::SetGeometry() {
    ccdpixelw = ccdpixelh = profile_.pixelUm;
    if (live()) {
        ccdimagew = profile_.readoutCols - rightmargin - leftmargin;
        ccdimageh = profile_.readoutRows - topmargin - bottommargin;
        ccdchipw = profile_.liveChipW;
        ccdchiph = profile_.liveChipH;
    } else {
        ccdimagew = profile_.readoutCols;
        ccdimageh = profile_.readoutRows;
        ccdchipw = profile_.singleChipW;
        ccdchiph = profile_.singleChipH;
    }
    SetAreas();
    WholeImageAtBin();
}

// The image stays the one of the last init's mode, and so does the region:
// it is programmed for the new mode's readout (the two modes read different
// rows and cut at different places), or the whole image takes its place when
// none of it lies on the live image.
uint32_t ZRVG3FULLFRAMEBASE::SetStreamMode(void* handle, uint8_t mode) {
    const uint8_t before = streammode;
    const uint32_t result = SetStreamModeAndDepth(handle, mode);
    if (streammode == before) return result;
    if (hmax_ref == 0 || unbinningxsize == 0 || unbinningysize == 0) return result;  // not initialised yet
    if (SetChipResolution(handle, unbinningx / camxbin, unbinningy / camybin, unbinningxsize / camxbin,
                          unbinningysize / camybin) != 0) {
        SetChipResolution(handle, 0, 0, ccdimagew / camxbin, ccdimageh / camybin);
    }
    return result;
}

uint32_t ZRVG3FULLFRAMEBASE::InitChipRegs(void* handle) {
    const char* name = profile_.logName;
    ZLOG("ZORVEX|%s|InitChipRegs|InitChipRegs", name);
    readframes = 0;
    ResetParameters();
    cambits = DepthInForce();
    // The image of this mode stays through later mode changes.
    initstreammode = live() ? 1 : 0;
    SetGeometry();
    hmax_ref = profile_.hmaxRef;
    vmax_ref = profile_.vmaxRefInit;
    InitExposureWindow(handle);
    InitFPGAAndCMOS(handle);
    if (profile_.frameRegsAfterInit) SetFPGARegs31To33(handle, FRAME_REGS_VALUE);

    struct Step {
        uint32_t control;
        const char* name;
        std::function<uint32_t()> send;
    };
    constexpr uint32_t ALWAYS = 0xFFFFFFFFu;
    const Step steps[] = {
        {CONTROL_SPEED, "InitChipRegs SetChipSpeed error", [&] { return SetChipSpeed(handle, camspeed); }},
        {ALWAYS, "InitChipRegs SetChipResolution error", [&] { return SetChipResolution(handle, 0, 0, camx, camy); }},
        {CONTROL_USBTRAFFIC, "InitChipRegs SetChipUSBTraffic error",
         [&] { return SetChipUSBTraffic(handle, usbtraffic); }},
        {CONTROL_GAIN, "", [&] { WriteFPGADigitalGain(handle); return 0u; }},
        {CONTROL_OFFSET, "InitChipRegs SetChipOffset error", [&] { return SetChipOffset(handle, camoffset); }},
        {CONTROL_BITSMODE, "InitChipRegs SetChipBitsMode error", [&] { return SetChipBitsMode(handle, cambits); }},
        {CONTROL_EXPOSETIME, "InitChipRegs SetChipExposeTime error",
         [&] { return SetChipExposeTime(handle, camtime); }},
        {CONTROL_WBRED, "InitChipRegs SetChipWBRed error", [&] { return SetChipWBRed(handle, camred2green); }},
        {CONTROL_WBGREEN, "InitChipRegs SetChipWBGreen error", [&] { return SetChipWBGreen(handle, camgreen); }},
        {CONTROL_WBBLUE, "InitChipRegs SetChipWBBlue error", [&] { return SetChipWBBlue(handle, camblue2green); }},
        {CONTROL_COOLER, "SetChipCoolPWM error", [&] { return SetChipCoolPWM(handle, 0.0); }},
    };
    for (const Step& s : steps) {
        if (s.control != ALWAYS && IsChipHasFunction(s.control) != 0) continue;
        const uint32_t result = s.send();
        if (result != 0) {
            ZLOG("ZORVEX|%s|InitChipRegs|%s", name, s.name);
            return result;
        }
    }
    AfterInitSettings(handle);
    return 0;
}

// ---- Settings ----

uint32_t ZRVG3FULLFRAMEBASE::FullFrameAvailability(uint32_t controlId, const char* logName) const {
    static const ControlTable offers({std::begin(OFFERED), std::end(OFFERED)}, {}, {}, "", "");
    if (controlId != CAM_BAYERTYPE && offers.Availability(*this, controlId) != 0) {
        ZLOG("ZORVEX|%s|IsChipHasFunction|IsChipHasFunction", logName);
        return ZORVEX_ERROR;
    }
    return offers.Availability(*this, controlId);
}

uint32_t ZRVG3FULLFRAMEBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    const double gainMax = live() ? profile_.liveGainMax : 4027.0;
    const ControlTable ranges({}, {{CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1},
                                   {CONTROL_CONTRAST, -1.0, 1.0, 0.1},
                                   {CONTROL_WBRED, 1.0, 4027.0, 1.0},
                                   {CONTROL_WBBLUE, 1.0, 4027.0, 1.0},
                                   {CONTROL_WBGREEN, 1.0, 4027.0, 1.0},
                                   {CONTROL_GAMMA, 0.0, 2.0, 0.1},
                                   {CONTROL_GAIN, 1.0, gainMax, 1.0},
                                   {CONTROL_OFFSET, 0.0, profile_.offsetMax, 1.0},
                                   {CONTROL_COOLPWM, 0.0, 255.0, 1.0},
                                   {CONTROL_COOLPWMSET, 0.0, 255.0, 1.0},
                                   {CONTROL_EXPOSETIME, 1.0, 3600000000.0, 1.0},
                                   {CONTROL_BITSMODE, 8.0, 16.0, 8.0},
                                   {CONTROL_USBTRAFFIC, 0.0, 60.0, 1.0},
                                   {CONTROL_COOLTEMP, -50.0, 50.0, 0.5},
                                   {CONTROL_COOLER, -50.0, 50.0, 0.5},
                                   {CONTROL_CFWSLOTSNUM, 0.0, 9.0, 1.0}},
                              {}, "", "");
    if (ranges.Limits(controlId, min, max, step) != 0) {
        ZLOG("ZORVEX|%s|GetControlMinMaxStepValue|GetControlMinMaxStepValue", profile_.logName);
        return ZORVEX_ERROR;
    }
    return 0;
}

// The offset code: the 0..255 setting spread over 11 bits, or the value
// itself held at the class's top.
uint32_t ZRVG3FULLFRAMEBASE::WriteCMOSOffset(void* handle) {
    uint32_t code = 0;
    if (profile_.offsetScaled) {
        code = static_cast<uint16_t>(usb3shared::Truncate(camoffset / 255 * OFFSET_CODE_MAX));
        if (code > OFFSET_CODE_MAX) code = OFFSET_CODE_MAX;
    } else {
        code = static_cast<uint16_t>(usb3shared::Truncate(camoffset));
        if (code > profile_.offsetMax) code = static_cast<uint32_t>(profile_.offsetMax);
    }
    return WriteSensorMirrored(handle, OFFSET, code);
}

uint32_t ZRVG3FULLFRAMEBASE::WriteFPGADigitalGain(void* handle) {
    const int32_t gain = usb3shared::Truncate(fpgagain);
    if (profile_.gainLines) {
        ZLOG("ZORVEX|%s|WriteFPGADigitalGain| WriteCMOSDigitalGain   %d", profile_.logName, gain);
    }
    return SetFPGADigitalGain(handle, static_cast<uint16_t>(gain));
}

void ZRVG3FULLFRAMEBASE::WriteColourGains(void* handle, int32_t red, int32_t green, int32_t blue) {
    WriteCMOSGain(handle, RED.sensorReg, RED.mirrorReg, red);
    if (profile_.gainPauseMs != 0) Sleep(profile_.gainPauseMs);
    WriteCMOSGreenGain(handle, green);
    if (profile_.gainPauseMs != 0) Sleep(profile_.gainPauseMs);
    WriteCMOSGain(handle, BLUE.sensorReg, BLUE.mirrorReg, blue);
    if (profile_.gainPauseMs != 0) Sleep(profile_.gainPauseMs);
}

void ZRVG3FULLFRAMEBASE::WriteWhiteBalance(void* handle) {
    WriteCMOSGain(handle, RED.sensorReg, RED.mirrorReg, usb3shared::Truncate(camred2green));
    WriteCMOSGreenGain(handle, usb3shared::Truncate(camgreen));
    WriteCMOSGain(handle, BLUE.sensorReg, BLUE.mirrorReg, usb3shared::Truncate(camblue2green));
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    ZLOG("ZORVEX|%s|SetChipOffset|camoffset %f", profile_.logName, offset);
    WriteCMOSOffset(handle);
    return 0;
}

// Single frames take the gain in the sensor's colour gains, live frames in
// the FPGA's digital gain.
uint32_t ZRVG3FULLFRAMEBASE::SetChipGain(void* handle, double gain) {
    if (profile_.gainLines) ZLOG("ZORVEX|%s|SetChipGain| SetChipGain   %f", profile_.logName, gain);
    camgain = gain;
    if (live()) {
        fpgagain = gain;
    } else {
        camred2green = camgreen = camblue2green = gain;
        fpgagain = 1.0;
        const int32_t g = usb3shared::Truncate(gain);
        WriteColourGains(handle, g, g, g);
    }
    WriteFPGADigitalGain(handle);
    ZLOG("ZORVEX|%s|SetChipGain|camgain %f", profile_.logName, gain);
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    ZLOG("ZORVEX|%s|SetChipWBRed|SetChipWBRed %f", profile_.logName, value);
    WriteCMOSGain(handle, RED.sensorReg, RED.mirrorReg, usb3shared::Truncate(value));
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipWBGreen(void* handle, double value) {
    camgreen = value;
    ZLOG("ZORVEX|%s|SetChipWBGreen|SetChipWBGreen %f", profile_.logName, value);
    WriteCMOSGreenGain(handle, usb3shared::Truncate(value));
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    ZLOG("ZORVEX|%s|SetChipWBBlue|SetChipWBBlue %f", profile_.logName, value);
    WriteCMOSGain(handle, BLUE.sensorReg, BLUE.mirrorReg, usb3shared::Truncate(value));
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    usbtraffic = traffic;
    SetChipExposeTime(handle, camtime);
    PulseFPGAReg1(handle);
    ZLOG("ZORVEX|%s|SetChipUSBTraffic|SetChipUSBTraffic %d", profile_.logName, traffic);
    return 0;
}

// The camera always sends 14 significant bits in 16-bit words.
uint32_t ZRVG3FULLFRAMEBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    const char* name = profile_.logName;
    if (viewmode == 1.0) {
        ZLOG("ZORVEX|%s|SetChipBitsMode|8bits mode", name);
        chipoutputbits = 8;
        outputbits = 8.0;
        cambits = 8;
        return 0;
    }
    if (bits == 8) {
        ZLOG("ZORVEX|%s|SetChipBitsMode|8bits mode", name);
        cambits = 8;
    } else {
        ZLOG("ZORVEX|%s|SetChipBitsMode|16bits mode", name);
        cambits = 16;
    }
    outputbits = SIGNIFICANT_BITS;
    chipoutputbits = SIGNIFICANT_BITS;
    WriteFPGAReg(handle, REG_BITS, 1);
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const char* name = profile_.logName;
    ZLOG("ZORVEX|%s|SetChipBinMode|SetChipBinMode BIN%d%d", name, xbin, ybin);
    uint32_t answer = 0;
    if (xbin == ybin && xbin >= 1 && xbin <= 4) {
        answer = IsChipHasFunction(CAM_BIN1X1MODE + xbin - 1);
        if (answer == 0) {
            camxbin = camybin = xbin;
        } else {
            ZLOG("ZORVEX|%s|SetChipBinMode|IsChipHasFunction(CAM_BIN%dX%dMODE) ?", name, xbin, xbin);
        }
    } else {
        answer = IsChipHasFunction(CAM_BIN1X1MODE);
        if (answer == 0) {
            camxbin = camybin = 1;
        } else {
            ZLOG("ZORVEX|%s|SetChipBinMode|the settings not support,using the defaut binmode %d%d", name, xbin, ybin);
        }
    }
    SetAreas();
    return answer;
}

uint32_t ZRVG3FULLFRAMEBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|%s|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", profile_.logName, x, y);
    camxbin = camybin = 1;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    camx = FOCUS_W;
    camy = FOCUS_H;
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint32_t ZRVG3FULLFRAMEBASE::GetApproxDDRTarget(void*) { return profile_.ddrTarget; }

uint16_t ZRVG3FULLFRAMEBASE::GetDDR(void*) { return ReportDDR(DDRLogName()); }

double ZRVG3FULLFRAMEBASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, DDRLogName()); }
