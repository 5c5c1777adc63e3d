#include "cameras/cooled/ZRVK58TALOBASE.h"

#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t WIDTH = 14304, HEIGHT = 10748;
constexpr uint32_t DDR_UNIT = 2048;
constexpr uint16_t INFO_HUMIDITY_SENSOR = 2;

const char* const READ_MODE_NAMES[] = {"Full Frame Read Mode #0", "Full Frame Read Mode #1", "Full Frame Read Mode #2",
                                       "Full Frame Read Mode #3", "Full Frame Read Mode #4", "Full Frame Read Mode #5",
                                       "Full Frame Read Mode #6", "Full Frame Read Mode #7"};
const cooled::ReadModes READ_MODES{READ_MODE_NAMES, 8, WIDTH, HEIGHT};

const cooled::CooledShape SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, WIDTH, HEIGHT, true, 3.76,
                                53.78304, 40.41248, 50, 0, -1, true, {58, 92, 14246, 10656}, {0, 0, 0, 0}, 0, 0};

}  // namespace

const cooled::CooledProfile& ZRVK58TALOBASE::Profile() {
    static const cooled::CooledProfile profile{"ZRVK58TALOBASE", WIDTH, 92, 81, false, true, 11, false,
                                               {1000, 414, false, true}};
    return profile;
}

ZRVK58TALOBASE::ZRVK58TALOBASE() { cooled::Construct(*this, SHAPE); }

void ZRVK58TALOBASE::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK58TALOBasePixelReAlignment(rawarray, x, y, bits, osdmode);
}

// The library's DDR reader takes the USB road or, on PCIe, polls the card's
// DDR count up to the frameLen the exposure start prepared.
uint32_t ZRVK58TALOBASE::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, DDR_UNIT, 1, rawarray, 1);
}

uint32_t ZRVK58TALOBASE::ResetParameters(void* handle) {
    ZLOG("ZORVEX|ZRVK58TALOBASE|ResetParameters|camgain camofffset usbtraffic camddr %f %f %d %d", camgain, camoffset,
         usbtraffic, camddr);
    SetChipGain(handle, camgain);
    SetChipOffset(handle, camoffset);
    SetChipUSBTraffic(handle, usbtraffic);
    return SetDDR(handle, streammode != 0 ? camddr : 1.0);
}

uint32_t ZRVK58TALOBASE::InitChipRegs(void* handle) {
    readframes = 0;
    ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|ccdimagew = %d ccdimageh = %d", ccdimagew, ccdimageh);
    hasHumiditySensor = cooled::SensorReported(*this, handle, INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    cambits = chipoutputbits = streammode == 0 ? 16 : 8;
    camspeed = 0;
    if (streammode == 0) {
        ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(200);
        Sleep(200);
        skipframes = 0;
    } else {
        ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, 0);
        Sleep(200);
        skipframes = 1;
    }
    camddr = 1;
    ResetParameters(handle);
    return 0;
}

uint32_t ZRVK58TALOBASE::SetChipOffset(void* handle, double offset) {
    return cooled::SendOffset(*this, handle, offset);
}

uint32_t ZRVK58TALOBASE::SetChipExposeTime(void* handle, double microseconds) {
    return cooled::SendExposure(*this, handle, microseconds);
}

uint32_t ZRVK58TALOBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return cooled::SetChipResolution(*this, handle, x, y, xsize, ysize);
}

uint32_t ZRVK58TALOBASE::BeginSingleExposure(void* handle) { return cooled::BeginSingleExposure(*this, handle); }
uint32_t ZRVK58TALOBASE::BeginLiveExposure(void* handle) { return cooled::BeginLiveExposure(*this, handle); }
uint32_t ZRVK58TALOBASE::StopLiveExposure(void* handle) { return cooled::StopLiveExposure(*this, handle); }

uint32_t ZRVK58TALOBASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    return cooled::SendUSBTraffic(*this, handle, traffic);
}

uint32_t ZRVK58TALOBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    return cooled::SetChipBitsMode(*this, handle, bits);
}

uint32_t ZRVK58TALOBASE::SetFocusSetting(void*, uint32_t, uint32_t) {
    usb3shared::FocusWindow(*this);
    return 0;
}

uint32_t ZRVK58TALOBASE::GetChipHumidity(void* handle, double* humidity) {
    return cooled::ReadHumidity(*this, handle, hasHumiditySensor, humidity, "ZRVK58TALOBASE");
}

uint32_t ZRVK58TALOBASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint32_t ZRVK58TALOBASE::GetZORVEXNumberOfReadModes(void*, uint32_t* count) { return READ_MODES.Number(count); }
uint32_t ZRVK58TALOBASE::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    return READ_MODES.Resolution(mode, width, height);
}
uint32_t ZRVK58TALOBASE::GetZORVEXReadModeName(void*, uint32_t mode, char* name) {
    return READ_MODES.Name(mode, name);
}
uint32_t ZRVK58TALOBASE::SetZORVEXReadMode(void*, uint32_t mode) { return READ_MODES.Set(mode, &readmode); }
uint32_t ZRVK58TALOBASE::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(readmode);
    return 0;
}

uint32_t ZRVK58TALOBASE::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                      uint32_t* channels, uint8_t* data) {
    return cooled::GetLiveFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK58TALOBASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                        uint32_t* channels, uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK58TALOBASE::BurstModeStart(void* handle, uint16_t start) {
    return cooled::burst::Start(*this, handle, start);
}
uint32_t ZRVK58TALOBASE::BurstModeEnd(void* handle, uint16_t end) { return cooled::burst::End(*this, handle, end); }
uint32_t ZRVK58TALOBASE::EnableBurstCountFun(void* handle, uint8_t on) {
    return cooled::burst::CountFun(*this, handle, on);
}
uint32_t ZRVK58TALOBASE::EnableBurstMode(void* handle, uint8_t on) { return cooled::burst::Mode(*this, handle, on); }
uint32_t ZRVK58TALOBASE::ResetFrameCounter(void*) { return cooled::FAILED; }
uint32_t ZRVK58TALOBASE::SetBurstIDLE(void* handle) { return cooled::burst::SetIdle(*this, handle); }
uint32_t ZRVK58TALOBASE::ReleaseBurstIDLE(void* handle) { return cooled::burst::ReleaseIdle(*this, handle); }
uint32_t ZRVK58TALOBASE::SetBurstModePatchNumber(void* handle, uint32_t value) {
    return cooled::burst::PatchNumber(*this, handle, value);
}
uint32_t ZRVK58TALOBASE::SetEnableLiveModeAntiRBI(void* handle, uint32_t value) {
    return cooled::burst::AntiRBI(*this, handle, value);
}
uint32_t ZRVK58TALOBASE::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return cooled::burst::WriteFPGA(*this, handle, fpga, reg, value);
}
uint32_t ZRVK58TALOBASE::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) { return cooled::FAILED; }

uint32_t ZRVK58TALOBASE::EnableImageOSD(void*, uint32_t on) {
    osdmode = static_cast<int32_t>(on);
    return 0;
}

uint16_t ZRVK58TALOBASE::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK58TALOBASE|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK58TALOBASE::GetDDRBufferValue(void* handle) {
    const uint32_t level = streammode == 1 ? readDDRNumTalo(handle) : 0;
    ZLOG("ZORVEX|ZRVK58TALOBASE|GetDDRBufferValue|GetDDRBufferValue %d", level);
    return level;
}

uint32_t ZRVK58TALOBASE::SetDDR(void* handle, double on) {
    camddr = on != 0 ? 1 : 0;
    return cooled::SendDDR(*this, handle, on);
}
