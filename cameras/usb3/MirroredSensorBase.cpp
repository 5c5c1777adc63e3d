#include "cameras/usb3/MirroredSensorBase.h"

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

MirroredSensorBase::MirroredSensorBase(const Layout& layout) : layout_(layout) {
    skipframes = 1;
    camtime = 20000.0;
    bulkinep = 0x81;
    cambits = 16;
    camchannels = 1;
    camspeed = 0;
    usbtraffic = 0;
    streammode = 0;
    bayerpattern = 4;
    flagquit = 1;
}

void MirroredSensorBase::WriteSensor(void* handle, uint16_t reg, uint8_t value) {
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, reg, &value, 1);
}

void MirroredSensorBase::ResetStreamAndTiming() {
    isasylive = 0;
    skipframes = 1;
    viewmode = 0;
    camddr = 1;
    vmax = 8000;
    hmax = 960;
    shr = 1;
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = 0xFFFFFFFFu;
}

void MirroredSensorBase::SendSensorBursts(void* handle, const std::vector<std::vector<uint8_t>>& bursts) {
    for (const std::vector<uint8_t>& block : bursts) {
        std::vector<uint8_t> data = block;
        vendTXD_Ex(handle, REQ_SENSOR_BURST, SENSOR_BANK, 0, data.data(), static_cast<uint16_t>(data.size()));
    }
}

uint32_t MirroredSensorBase::WriteCMOSSHR(void* handle, uint32_t value) {
    return WriteSensorMirrored(handle, layout_.shr, value);
}

uint32_t MirroredSensorBase::SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows) {
    if (layout_.logs.crop != nullptr) ZLOG("%s %d %d", layout_.logs.crop, startRow, rows);
    WriteSensorMirrored(handle, layout_.cropStart, startRow);
    return WriteSensorMirrored(handle, layout_.cropRows, rows);
}

void MirroredSensorBase::BeginFPGAInit(void* handle, uint8_t clock, double pll, uint32_t rowUnits, uint32_t rows) {
    SetFPGAReg54(handle, 0);
    StopFPGARun(handle);
    EnableFPGADDR(handle);
    SetFPGARegs31To33(handle, 60000);
    SetFPGARegs41To44(handle, 0xFFFFFFFFu);
    WriteFPGAReg(handle, REG_CLOCK, clock);
    pllratio = pll;
    PulseFPGAReg0(handle);
    SetFPGAHMAX(handle, hmax_ref);
    SetFPGAVMAX(handle, vmax_ref);
    SetFPGAFrameSize(handle, rowUnits, rows);
}

void MirroredSensorBase::EndFPGAInit(void* handle) {
    SetFPGALiveMode(handle);
    SetFPGAAMPV(handle, 0);
    ResetFPGASensorMirror(handle);
    StartFPGARun(handle);
}

void MirroredSensorBase::InitExposureWindow(void* handle, uint16_t regs50And51, uint16_t regs52And53) {
    WriteCMOSSHR(handle, 1);
    ResetFPGASensorMirror(handle);
    SetFPGARegs50And51(handle, regs50And51);
    SetFPGARegs52And53(handle, regs52And53);
    SetFPGASleepFrames(handle, 1);
    SetFPGAReg54(handle, 1);
}

void MirroredSensorBase::ProgramLongExposure(void* handle, uint32_t shrValue, bool stopFirst) {
    if (stopFirst) StopFPGARun(handle);
    WriteCMOSSHR(handle, shrValue);
    if (!stopFirst) StopFPGARun(handle);
    SetFPGASleepFrames(handle, static_cast<uint16_t>(sleepframes));
    SetFPGAReg54(handle, 1);
    SetFPGAAMPV(handle, 1);
}

void MirroredSensorBase::ProgramShortExposure(void* handle, uint8_t sensorMode, uint32_t shrValue) {
    SetFPGAReg54(handle, 0);
    WriteSensor(handle, SENSOR_MODE, sensorMode);
    WriteCMOSSHR(handle, shrValue);
}

void MirroredSensorBase::ProgramSingleFrameCount(void* handle) {
    SetFPGARegs37And38(handle, sleepframes + 1);
    SetFPGASingleMode(handle);
    SetFPGAReg55(handle, 2);
}

void MirroredSensorBase::SelectDepth(void* handle, uint32_t bits) {
    const bool narrow = bits == 8;
    cambits = narrow ? 8 : 16;
    chipoutputbits = narrow ? 8 : 14;
    outputbits = narrow ? 8.0 : 14.0;
    ZLOG(narrow ? "ZORVEX|%s|SetChipBitsMode|8bits mode" : "ZORVEX|%s|SetChipBitsMode|16bits mode", layout_.name);
    SetFPGABitsMode(handle, narrow ? 8 : 16);
}

void MirroredSensorBase::ReapplyRegionInForce(void* handle) {
    if (onlySizeX != 0 && onlySizeY != 0) ReapplyRegion(handle);
}

void MirroredSensorBase::KeepAcceptedRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * cambits * chipoutputsizey / 8);
    totalp = readp = 1;
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutput %d %d %d %d", layout_.name, chipoutputx, chipoutputy,
         chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roi %d %d %d %d", layout_.name, roixstart, roiystart, roixsize, roiysize);
    largesensor::KeepRegion(*this, x, y, xsize, ysize);
}

liveimage::Rect MirroredSensorBase::PartOnLiveImage(const liveimage::Rect& region) const {
    const liveimage::Rect live = LiveImage();
    liveimage::Rect part = liveimage::PartOn(region, live, camxbin, camybin);
    if (part.empty()) return {};
    part.x -= live.x;
    part.y -= live.y;
    return part;
}

liveimage::Rect MirroredSensorBase::ReadPart(const liveimage::Rect& region) const {
    if (!ReadsLivePart()) return region;
    const liveimage::Rect part = PartOnLiveImage(region);
    if (part.empty()) {
        const liveimage::Rect live = LiveImage();
        ZLOG("ZORVEX|%s|SetChipResolution|region off the %d x %d live image refused", layout_.name, live.width,
             live.height);
    }
    return part;
}

// The region in force stays as given (a mode change programs it again); the
// part live frames deliver is worked out when the area is read.
void MirroredSensorBase::EffectiveArea(uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) const {
    ZRVG3COOLBASE::EffectiveArea(x, y, sizex, sizey);
    if (!ReadsLivePart() || camxbin == 0 || camybin == 0) return;
    const liveimage::Rect part = PartOnLiveImage({x * camxbin, y * camybin, sizex * camxbin, sizey * camybin});
    x = part.x / camxbin;
    y = part.y / camybin;
    sizex = part.width / camxbin;
    sizey = part.height / camybin;
}

// The mode takes effect at once: the region in force is programmed for the
// new mode's window (the two modes cut at different places), or the widest
// image of that mode where it does not fit.
uint32_t MirroredSensorBase::SetStreamMode(void* handle, uint8_t mode) {
    const uint8_t before = streammode;
    const uint32_t result = SetStreamModeAndDepth(handle, mode);
    if (streammode == before || hmax_ref == 0) return result;  // unchanged, or not initialised yet
    if (onlySizeX == 0 || onlySizeY == 0 || ReapplyRegion(handle) != 0) {
        SetChipResolution(handle, 0, 0, WholeImageWidth() / camxbin, ccdimageh / camybin);
    }
    return result;
}

uint32_t MirroredSensorBase::SetChipExposeTime(void* handle, double microseconds) {
    if (layout_.logs.exposeTime != nullptr) ZLOG("%s %f", layout_.logs.exposeTime, microseconds);
    camtime = microseconds;
    SetChipExposeTime_Internal(handle, microseconds);
    return 0;
}

uint32_t MirroredSensorBase::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    usbtraffic = traffic;
    SetChipExposeTime_Internal(handle, camtime);
    PulseFPGAReg1(handle);
    ZLOG("ZORVEX|%s|SetChipUSBTraffic|SetChipUSBTraffic %d", layout_.name, usbtraffic);
    return 0;
}

uint32_t MirroredSensorBase::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const uint32_t oldxbin = camxbin, oldybin = camybin;
    const uint32_t result = largesensor::SelectBinMode(*this, layout_.name, xbin, ybin);
    ScaleRegionToBin(oldxbin, oldybin);
    overScanStartX = layout_.overscan.startX / camxbin;
    overScanStartY = layout_.overscan.startY / camybin;
    overScanSizeX = layout_.overscan.sizeX / camxbin;
    overScanSizeY = layout_.overscan.sizeY / camybin;
    return result;
}

// A single exposure left the FPGA in its single mode, where it streams
// nothing.
uint32_t MirroredSensorBase::BeginLiveExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|%s|BeginLiveExposure|BeginLiveExposure", layout_.name);
    if (layout_.logs.beginLive != nullptr) ZLOG("%s", layout_.logs.beginLive);
    EnterStreamMode(handle, 1, layout_.name);
    SetFPGALiveMode(handle);
    SetChipExposeTime_Internal(handle, camtime);
    UpdateParameters(handle);
    return 0;
}

uint32_t MirroredSensorBase::StopLiveExposure(void* handle) {
    ZLOG("%s", layout_.logs.stopLive);
    StopAsyQCamLive(handle);
    isasylive = 0;
    flagquit = 1;
    return 0;
}

// The stream starts again only when the frame it cuts changed.
void MirroredSensorBase::UpdateParameters(void* handle) {
    if (streammode == 0) return;
    if (chipoutputsizex == oldchipoutputsizex && chipoutputsizey == oldchipoutputsizey &&
        chipoutputbits == oldchipoutputbits && isasylive == 1) {
        return;
    }
    oldchipoutputsizex = chipoutputsizex;
    oldchipoutputsizey = chipoutputsizey;
    oldchipoutputbits = chipoutputbits;
    if (layout_.logs.outputSize) {
        ZLOG("ZORVEX|%s|UpdateParameters| updateParameter chipoutputsize x,y,bit %d %d %d", layout_.name,
             chipoutputsizex, chipoutputsizey, chipoutputbits);
    }
    const bool narrow = cambits == 8;
    chipoutputbits = narrow ? 8 : 14;
    ZLOG(narrow ? "ZORVEX|%s|UpdateParameters|8bits mode" : "ZORVEX|%s|UpdateParameters|16bits mode", layout_.name);
    SetFPGABitsMode(handle, narrow ? 8 : 16);
    StartStream(handle);
    isasylive = 1;
}

// The reader is set up again with the next UpdateParameters.
void MirroredSensorBase::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = 0xFFFFFFFFu;
}
