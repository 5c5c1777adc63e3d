#include "cameras/cooled/CooledFamily.h"

#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/ZRVK42BASE.h"
#include "cameras/cooled/ZRVK58TALOBASE.h"
#include "cameras/usb3/Usb3SharedOps.h"

namespace cooled {

template <class Self>
uint32_t CooledFamily<Self>::SetChipOffset(void* handle, double offset) {
    return SendOffset(*this, handle, offset);
}
template <class Self>
uint32_t CooledFamily<Self>::SetChipExposeTime(void* handle, double microseconds) {
    return SendExposure(*this, handle, microseconds);
}
template <class Self>
uint32_t CooledFamily<Self>::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return cooled::SetChipResolution(self(), handle, x, y, xsize, ysize);
}
template <class Self>
uint32_t CooledFamily<Self>::BeginSingleExposure(void* handle) {
    return cooled::BeginSingleExposure(self(), handle);
}
template <class Self>
uint32_t CooledFamily<Self>::BeginLiveExposure(void* handle) {
    return cooled::BeginLiveExposure(*this, handle);
}
template <class Self>
uint32_t CooledFamily<Self>::StopLiveExposure(void* handle) {
    return cooled::StopLiveExposure(*this, handle);
}
template <class Self>
uint32_t CooledFamily<Self>::SetStreamMode(void* handle, uint8_t mode) {
    return TakeStreamMode(*this, handle, mode, Self::Profile().name);
}
template <class Self>
uint32_t CooledFamily<Self>::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    return SendUSBTraffic(*this, handle, traffic);
}
template <class Self>
uint32_t CooledFamily<Self>::SetChipBitsMode(void* handle, uint32_t bits) {
    return cooled::SetChipBitsMode(*this, handle, bits);
}
template <class Self>
uint32_t CooledFamily<Self>::SetFocusSetting(void*, uint32_t, uint32_t) {
    usb3shared::FocusWindow(*this);
    return 0;
}
template <class Self>
uint32_t CooledFamily<Self>::GetChipHumidity(void* handle, double* humidity) {
    return ReadHumidity(*this, handle, self().hasHumiditySensor, humidity, Self::Profile().name);
}
template <class Self>
uint32_t CooledFamily<Self>::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

template <class Self>
uint32_t CooledFamily<Self>::GetZORVEXNumberOfReadModes(void*, uint32_t* count) {
    return Self::ReadModeTable().Number(count);
}
template <class Self>
uint32_t CooledFamily<Self>::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    return Self::ReadModeTable().Resolution(mode, width, height);
}
template <class Self>
uint32_t CooledFamily<Self>::GetZORVEXReadModeName(void*, uint32_t mode, char* name) {
    return Self::ReadModeTable().Name(mode, name);
}
template <class Self>
uint32_t CooledFamily<Self>::SetZORVEXReadMode(void*, uint32_t mode) {
    return Self::ReadModeTable().Set(mode, &self().readmode);
}
template <class Self>
uint32_t CooledFamily<Self>::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(self().readmode);
    return 0;
}

template <class Self>
uint32_t CooledFamily<Self>::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                          uint32_t* channels, uint8_t* data) {
    return cooled::GetLiveFrame(self(), handle, width, height, bpp, channels, data);
}
template <class Self>
uint32_t CooledFamily<Self>::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                            uint32_t* channels, uint8_t* data) {
    return cooled::GetSingleFrame(self(), handle, width, height, bpp, channels, data);
}

template <class Self>
uint32_t CooledFamily<Self>::BurstModeStart(void* handle, uint16_t start) {
    return burst::Start(*this, handle, start);
}
template <class Self>
uint32_t CooledFamily<Self>::BurstModeEnd(void* handle, uint16_t end) {
    return burst::End(*this, handle, end);
}
template <class Self>
uint32_t CooledFamily<Self>::EnableBurstCountFun(void* handle, uint8_t on) {
    return burst::CountFun(*this, handle, on);
}
template <class Self>
uint32_t CooledFamily<Self>::EnableBurstMode(void* handle, uint8_t on) {
    return burst::Mode(*this, handle, on);
}
template <class Self>
uint32_t CooledFamily<Self>::ResetFrameCounter(void*) {
    return FAILED;
}
template <class Self>
uint32_t CooledFamily<Self>::SetBurstIDLE(void* handle) {
    return burst::SetIdle(*this, handle);
}
template <class Self>
uint32_t CooledFamily<Self>::ReleaseBurstIDLE(void* handle) {
    return burst::ReleaseIdle(*this, handle);
}
template <class Self>
uint32_t CooledFamily<Self>::SetBurstModePatchNumber(void* handle, uint32_t value) {
    return burst::PatchNumber(*this, handle, value);
}
template <class Self>
uint32_t CooledFamily<Self>::SetEnableLiveModeAntiRBI(void* handle, uint32_t value) {
    return burst::AntiRBI(*this, handle, value);
}
template <class Self>
uint32_t CooledFamily<Self>::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return burst::WriteFPGA(*this, handle, fpga, reg, value);
}
template <class Self>
uint32_t CooledFamily<Self>::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) {
    return FAILED;
}
template <class Self>
uint32_t CooledFamily<Self>::EnableImageOSD(void*, uint32_t on) {
    self().osdmode = static_cast<int32_t>(on);
    return 0;
}

template class CooledFamily<ZRVK42BASE>;
template class CooledFamily<ZRVK58TALOBASE>;

}  // namespace cooled
