// Construction, destruction and the plain defaults of the virtual operations:
// "Not implemented", zero, a logged or stored value. The defaults that carry
// shared behaviour live in ZRVBASE_shared.cpp.
#include "sdk/ZRVBASE.h"

#include <numeric>

#include "core/FrameMemory.h"
#include "core/Log.h"

// The ZRVCAM part is set by its own constructor; every other field has its
// default where it is declared. The display table starts as the identity of
// a 16-bit table and stays marked unbuilt (imagelutbits 0), so the first
// frame builds it for its own depth.
ZRVBASE::ZRVBASE() { std::iota(imagelut, imagelut + IMAGE_LUT_SIZE, 0u); }

ZRVBASE::~ZRVBASE() {
    FreeFrameMemory(rawarray);
    rawarray = nullptr;
    FreeFrameMemory(roiarray);
    roiarray = nullptr;
}

uint32_t ZRVBASE::NotImplemented(const char* operation) {
    ZLOG("ZORVEX|ZRVBASE|%s|Not implemented", operation);
    return ZORVEX_ERROR;
}

void ZRVBASE::InitCmos(void*) { NotImplemented(__func__); }

uint32_t ZRVBASE::SetChipOffset(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipExposeTime(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipGain(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipWBRed(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipWBGreen(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipWBBlue(void*, double) { return NotImplemented(__func__); }

double ZRVBASE::GetChipWBRed(void*) { return camred2green; }
double ZRVBASE::GetChipWBBlue(void*) { return camblue2green; }
double ZRVBASE::GetChipWBGreen(void*) { return camgreen; }

double ZRVBASE::GetChipExposeTime(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipExposeTime|GetChipExposeTime %f", camtime.load());
    return camtime;
}

double ZRVBASE::GetChipGain(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipGain|GetChipGain %f", camgain);
    return camgain;
}

double ZRVBASE::GetChipOffset(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipOffset|GetChipOffset %f", camoffset);
    return camoffset;
}

double ZRVBASE::GetChipSpeed(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipSpeed|GetChipSpeed %d", camspeed);
    return camspeed;
}

double ZRVBASE::GetChipUSBTraffic(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipUSBTraffic|GetChipUSBTraffic %d", usbtraffic);
    return usbtraffic;
}

double ZRVBASE::GetChipBitsMode(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetChipBitsMode|GetChipBitsMode %d", cambits);
    return cambits;
}

double ZRVBASE::GetChipChannels(void*) { return 1.0; }
double ZRVBASE::GetChipCoolTemp(void*) { return currentTEMP; }
double ZRVBASE::GetChipCoolPWM(void*) { return currentPWM; }
double ZRVBASE::GetChipCoolTargetTemp(void*) { return targetTEMP; }

uint32_t ZRVBASE::GetControlMinMaxStepValue(uint32_t, double*, double*, double*) {
    return NotImplemented(__func__);
}
uint32_t ZRVBASE::CorrectWH(void*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipResolution(void*, uint32_t, uint32_t, uint32_t, uint32_t) {
    return NotImplemented(__func__);
}
uint32_t ZRVBASE::SetChipUSBTraffic(void*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::DeChipRowNoise(void*, uint32_t) { return NotImplemented(__func__); }

bool ZRVBASE::IsSupportHighSpeed(void*) {
    NotImplemented(__func__);
    return false;
}

uint32_t ZRVBASE::IsChipHasFunction(uint32_t) { return NotImplemented(__func__); }

// Fails, but the object is in manual drive mode afterwards.
uint32_t ZRVBASE::SetChipCoolPWM(void*, double) {
    targetTEMP = -100.0;
    return NotImplemented(__func__);
}

uint32_t ZRVBASE::AutoTempControl(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipSpeed(void*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetChipBitsMode(void*, uint32_t) { return NotImplemented(__func__); }

// Logged as missing, yet reported as done.
uint32_t ZRVBASE::SetChipChannels(void*, uint32_t) {
    NotImplemented(__func__);
    return 0;
}

void ZRVBASE::ConvertDataBIN11(uint8_t*, uint32_t, uint32_t, uint16_t) { NotImplemented(__func__); }
void ZRVBASE::ConvertDataBIN22(uint8_t*, uint32_t, uint32_t, uint16_t) { NotImplemented(__func__); }
void ZRVBASE::ConvertDataBIN33(uint8_t*, uint32_t, uint32_t, uint16_t) { NotImplemented(__func__); }
void ZRVBASE::ConvertDataBIN44(uint8_t*, uint32_t, uint32_t, uint16_t) { NotImplemented(__func__); }

uint32_t ZRVBASE::Send2GuiderPort(void*, uint32_t, uint16_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetFocusSetting(void*, uint32_t, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetInterCamSerialParam(void*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::InterCamSerialTX(void*, char*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::InterCamSerialRX(void*, char*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::Send2OledFast(void*, uint8_t*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::InterCamOledOnOff(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetInterCamOledBrightness(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SendFourLine2InterCamOled(void*, char*, char*, char*, char*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SendTwoLine2InterCamOled(void*, char*, char*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SendOneLine2InterCamOled(void*, char*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::GetCameraStatus(void*, uint8_t*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SendOrder2CFW(void*, char*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::GetCFWStatus(void*, char*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::GetCFWSlotsNum(void*) { return 0; }
uint32_t ZRVBASE::IsCFWPlugged(void*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::ControlShutter(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::GetShutterStatus(void*) { return NotImplemented(__func__); }

// Both fail but leave a defined 0.0 in the caller's variable.
uint32_t ZRVBASE::GetChipHumidity(void*, double* humidity) {
    if (humidity != nullptr) *humidity = 0.0;
    return NotImplemented("GetHumidity");
}

uint32_t ZRVBASE::GetChipPressure(void*, double* pressure) {
    if (pressure != nullptr) *pressure = 0.0;
    return NotImplemented(__func__);
}

uint32_t ZRVBASE::SetTrigerFunction(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::I2C_Write(void*, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t) {
    return NotImplemented(__func__);
}
uint32_t ZRVBASE::I2C_Read(void*, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t) {
    return NotImplemented(__func__);
}
uint32_t ZRVBASE::SetFineTone(void*, uint8_t, uint8_t, uint8_t, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::IsImageAllZero(uint32_t, uint32_t, uint8_t*) { return 0; }
uint32_t ZRVBASE::ReservedOperation() { return 0; }
void ZRVBASE::UpdateParameters(void*) {}

uint32_t ZRVBASE::GetFPGAVersion(void*, uint8_t, uint8_t* buffer) {
    if (buffer != nullptr) {
        for (int i = 0; i < 4; ++i) buffer[i] = 0;
    }
    return ZORVEX_ERROR;
}

uint32_t ZRVBASE::SetGuideModeOnOff(void*, double) { return NotImplemented(__func__); }
uint32_t ZRVBASE::GetApproxDDRTarget(void*) { return 0; }
uint32_t ZRVBASE::SetReservedFlag(void*, double) { return 0; }

uint32_t ZRVBASE::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) { return 0; }
uint32_t ZRVBASE::GetSingleFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) { return 0; }

uint32_t ZRVBASE::BurstModeStart(void*, uint16_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::BurstModeEnd(void*, uint16_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::EnableBurstCountFun(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::EnableBurstMode(void*, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::ResetFrameCounter(void*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetBurstIDLE(void*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::ReleaseBurstIDLE(void*) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetBurstModePatchNumber(void*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetEnableLiveModeAntiRBI(void*, uint32_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetWriteFPGA(void*, uint8_t, uint8_t, uint8_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) { return NotImplemented(__func__); }
uint32_t ZRVBASE::SetZORVEXAdvancedCommand(void*, uint32_t, uint64_t, uint64_t, uint64_t) {
    return NotImplemented(__func__);
}
uint32_t ZRVBASE::EnableImageOSD(void*, uint32_t) { return NotImplemented(__func__); }

uint16_t ZRVBASE::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVBASE::GetDDRBufferValue(void*) {
    ZLOG("ZORVEX|ZRVBASE|GetDDRBufferValue|GetDDRBufferValue %d", camddr);
    return 0.0;
}
