#include "cameras/cooled/ZRVK42BASE.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t WIDTH = 9600, HEIGHT = 6422;
constexpr uint32_t DDR_UNIT = 2048;
constexpr uint16_t REG_SINGLE_PRESET = 98;
constexpr double SINGLE_PRESET_US = 5000000;
constexpr uint16_t INFO_HUMIDITY_SENSOR = 2, INFO_PRESSURE_SENSOR = 7;
constexpr uint32_t OVERSCAN_WIDTH = 10;

const char* const READ_MODE_NAMES[] = {"PhotoGraphic DSO 16BIT", "High Gain Mode 16BIT", "Extend Fullwell Mode",
                                       "Extend Fullwell 2CMS"};
const cooled::ReadModes READ_MODES{READ_MODE_NAMES, 4, WIDTH, HEIGHT};

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, WIDTH, HEIGHT, true, 3.76,
                                36.096, 24.14672, 50, 0, -1, true, {24, 34, 9576, 6388}, {0, 0, 0, 0}, 0, 0};

}  // namespace

const cooled::CooledProfile& ZRVK42BASE::Profile() {
    static const cooled::CooledProfile profile{"ZRVK42BASE", WIDTH, 34,   25, true,
                                               false,        1,     true, {2000, 414, true, true}};
    return profile;
}

ZRVK42BASE::ZRVK42BASE() { cooled::Construct(*this, SHAPE); }

void ZRVK42BASE::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK42BasePixelReAlignment(rawarray, x, y, bits, gpson, osdmode);
}

uint32_t ZRVK42BASE::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) cydev[index].frameLen = static_cast<int32_t>(uint64_t(x) * y * bits / 8);
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, DDR_UNIT, 1, rawarray, 1);
}

uint32_t ZRVK42BASE::ResetParameters(void* handle) {
    SetChipGain(handle, camgain);
    SetChipOffset(handle, camoffset);
    SetChipUSBTraffic(handle, usbtraffic);
    return SetDDR(handle, streammode != 0 ? camddr : 1.0);
}

uint32_t ZRVK42BASE::InitChipRegs(void* handle) {
    readframes = 0;
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|ccdimagew = %d ccdimageh = %d", ccdimagew, ccdimageh);
    const uint8_t r = readmode == 3 ? 3 : 0;
    cambits = chipoutputbits = streammode == 0 ? 16 : 8;
    camspeed = 0;
    if (streammode == 0) {
        ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, r);
        WriteFPGAReg(handle, REG_SINGLE_PRESET, 0);
        Sleep(200);
        SetChipExposeTime(handle, SINGLE_PRESET_US);
        Sleep(200);
        skipframes = 0;
    } else {
        ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, r);
        Sleep(200);
        skipframes = 1;
    }
    hasHumiditySensor = cooled::SensorReported(*this, handle, INFO_HUMIDITY_SENSOR);
    hasPressureSensor = cooled::SensorReported(*this, handle, INFO_PRESSURE_SENSOR);
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasPressureSensor = %d", hasPressureSensor);
    ResetParameters(handle);
    return 0;
}

uint32_t ZRVK42BASE::SetChipOffset(void* handle, double offset) {
    return cooled::SendOffset(*this, handle, offset);
}

uint32_t ZRVK42BASE::SetChipExposeTime(void* handle, double microseconds) {
    return cooled::SendExposure(*this, handle, microseconds);
}

uint32_t ZRVK42BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::LimitsA().Limits(controlId, min, max, step);
}

uint32_t ZRVK42BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return cooled::SetChipResolution(*this, handle, x, y, xsize, ysize);
}

uint32_t ZRVK42BASE::BeginSingleExposure(void* handle) { return cooled::BeginSingleExposure(*this, handle); }
uint32_t ZRVK42BASE::BeginLiveExposure(void* handle) { return cooled::BeginLiveExposure(*this, handle); }
uint32_t ZRVK42BASE::StopLiveExposure(void* handle) { return cooled::StopLiveExposure(*this, handle); }

uint32_t ZRVK42BASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    return cooled::SendUSBTraffic(*this, handle, traffic);
}

uint32_t ZRVK42BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    return cooled::SetChipBitsMode(*this, handle, bits);
}

uint32_t ZRVK42BASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const uint32_t answer = cooled::ChooseBins(*this, xbin, ybin);
    SetAreasForBins();
    return answer;
}

void ZRVK42BASE::SetAreasForBins() {
    onlyStartX = leftmargin / camxbin;
    onlyStartY = 0;
    onlySizeX = (WIDTH - rightmargin - leftmargin) / camxbin;
    onlySizeY = (HEIGHT - bottommargin - topmargin) / camybin;
    overScanStartX = overScanStartY = 0;
    overScanSizeX = OVERSCAN_WIDTH / camxbin;
    overScanSizeY = onlySizeY;
}

uint32_t ZRVK42BASE::SetFocusSetting(void*, uint32_t, uint32_t) {
    usb3shared::FocusWindow(*this);
    return 0;
}

uint32_t ZRVK42BASE::GetChipHumidity(void* handle, double* humidity) {
    return cooled::ReadHumidity(*this, handle, hasHumiditySensor, humidity, "ZRVK42BASE");
}

uint32_t ZRVK42BASE::GetChipPressure(void* handle, double* pressure) {
    return cooled::ReadPressure(*this, handle, hasPressureSensor, pressure, "ZRVK42BASE");
}

uint32_t ZRVK42BASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint32_t ZRVK42BASE::GetZORVEXNumberOfReadModes(void*, uint32_t* count) { return READ_MODES.Number(count); }
uint32_t ZRVK42BASE::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    return READ_MODES.Resolution(mode, width, height);
}
uint32_t ZRVK42BASE::GetZORVEXReadModeName(void*, uint32_t mode, char* name) { return READ_MODES.Name(mode, name); }
uint32_t ZRVK42BASE::SetZORVEXReadMode(void*, uint32_t mode) { return READ_MODES.Set(mode, &readmode); }
uint32_t ZRVK42BASE::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(readmode);
    return 0;
}

uint32_t ZRVK42BASE::SetGPSOn(void* handle, uint8_t on) { return cooled::SendGPSOn(*this, handle, on, "ZRVK42BASE"); }

uint32_t ZRVK42BASE::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                  uint32_t* channels, uint8_t* data) {
    return cooled::GetLiveFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK42BASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                    uint32_t* channels, uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK42BASE::BurstModeStart(void* handle, uint16_t start) { return cooled::burst::Start(*this, handle, start); }
uint32_t ZRVK42BASE::BurstModeEnd(void* handle, uint16_t end) { return cooled::burst::End(*this, handle, end); }
uint32_t ZRVK42BASE::EnableBurstCountFun(void* handle, uint8_t on) {
    return cooled::burst::CountFun(*this, handle, on);
}
uint32_t ZRVK42BASE::EnableBurstMode(void* handle, uint8_t on) { return cooled::burst::Mode(*this, handle, on); }
uint32_t ZRVK42BASE::ResetFrameCounter(void*) { return cooled::FAILED; }
uint32_t ZRVK42BASE::SetBurstIDLE(void* handle) { return cooled::burst::SetIdle(*this, handle); }
uint32_t ZRVK42BASE::ReleaseBurstIDLE(void* handle) { return cooled::burst::ReleaseIdle(*this, handle); }
uint32_t ZRVK42BASE::SetBurstModePatchNumber(void* handle, uint32_t value) {
    return cooled::burst::PatchNumber(*this, handle, value);
}
uint32_t ZRVK42BASE::SetEnableLiveModeAntiRBI(void* handle, uint32_t value) {
    return cooled::burst::AntiRBI(*this, handle, value);
}
uint32_t ZRVK42BASE::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return cooled::burst::WriteFPGA(*this, handle, fpga, reg, value);
}
uint32_t ZRVK42BASE::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) { return cooled::FAILED; }
uint32_t ZRVK42BASE::SetZORVEXAdvancedCommand(void*, uint32_t, uint64_t, uint64_t, uint64_t) { return 0; }

uint32_t ZRVK42BASE::EnableImageOSD(void*, uint32_t on) {
    osdmode = static_cast<int32_t>(on);
    return 0;
}

uint32_t ZRVK42BASE::SetDDR(void* handle, double on) { return cooled::SendDDR(*this, handle, on); }
