#include "cameras/usb3/ZRVG3SENSORBASE.h"

#include <array>

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr DWORD RESTART_SETTLE_MS = 50;

}  // namespace

ZRVG3SENSORBASE::ZRVG3SENSORBASE(const SensorBaseProfile& profile) : profile_(profile) {}

void ZRVG3SENSORBASE::SetSensorData(const SensorData& data) { sensorops::ApplySensorData(*this, data); }

uint32_t ZRVG3SENSORBASE::IsChipHasFunction(uint32_t controlId) {
    if (!profile_.controls->HasOffers()) return ZRVBASE::IsChipHasFunction(controlId);
    return profile_.controls->Availability(*this, controlId);
}

uint32_t ZRVG3SENSORBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return profile_.controls->Limits(controlId, min, max, step);
}

uint32_t ZRVG3SENSORBASE::WriteSensorReg(void* handle, uint16_t wValue, uint16_t reg, uint8_t value) {
    return sensorops::WriteSensorReg(*this, handle, wValue, reg, value);
}

void ZRVG3SENSORBASE::WriteSensorRegs(void* handle, uint16_t wValue, uint16_t firstReg, uint32_t value, int bytes) {
    sensorops::WriteSensorRegs(*this, handle, wValue, firstReg, value, bytes);
}

uint32_t ZRVG3SENSORBASE::FirmwareByte(void* handle, uint8_t request, uint8_t byte, uint16_t wIndex) {
    return vendTXD_Ex(handle, request, 0, wIndex, &byte, 1);
}

void ZRVG3SENSORBASE::SendLongExposureBlock(void* handle, uint32_t vmax, uint16_t wIndex, uint32_t count) {
    std::array<uint8_t, 8> block = usb3shared::LongExposureBlock(vmax, count);
    vendTXD_Ex(handle, REQ_LONG_EXPOSURE, 0, wIndex, block.data(), static_cast<uint16_t>(block.size()));
}

void ZRVG3SENSORBASE::HoldSensorTiming(void* handle) {
    const SensorTimingLayout& t = *profile_.timing;
    FirmwareByte(handle, REQ_RUN, 0);
    FirmwareByte(handle, REQ_CLOCK, 1);
    if (t.amplifierReg != 0) WriteSensorReg(handle, t.bank, t.amplifierReg, 0);
    FirmwareByte(handle, REQ_AMPLIFIER, camampv == 1.0 ? 1 : 0, t.amplifierReg);
}

void ZRVG3SENSORBASE::WriteSensorTiming(void* handle, int32_t vmax, int32_t hmax, int32_t shs) {
    const SensorTimingLayout& t = *profile_.timing;
    ZLOG("ZORVEX|%s|SetChipExposeTime|hmax %x vmax %x shs %x", profile_.name, hmax, vmax, shs);
    if (t.modeReg != 0) WriteSensorReg(handle, t.bank, t.modeReg, t.mode);
    const auto write = [&](const SensorTimingLayout::Field& f, int32_t value) {
        WriteSensorRegs(handle, t.bank, f.first, static_cast<uint32_t>(value) & f.mask, f.bytes);
    };
    write(t.vmax, vmax);
    write(t.hmax, hmax);
    write(t.shs, shs);
}

void ZRVG3SENSORBASE::ReleaseSensorTiming(void* handle) {
    uint8_t run = 1;
    vendTXD_Ex(handle, REQ_RUN, profile_.timing->bank, profile_.timing->releaseReg, &run, 1);
}

void ZRVG3SENSORBASE::SendLongExposureMode(void* handle, uint32_t vmax) {
    SendLongExposureBlock(handle, vmax);
    FirmwareByte(handle, REQ_AMPLIFIER, camampv == 0.0 || camampv == 1.0 ? 1 : 0);
}

uint32_t ZRVG3SENSORBASE::SetChipOffset(void* handle, double offset) {
    return sensorops::StoreOffset(*this, handle, profile_.name, offset);
}

uint32_t ZRVG3SENSORBASE::SetChipGain(void* handle, double gain) {
    return sensorops::StoreGain(*this, handle, profile_.name, gain);
}

void ZRVG3SENSORBASE::AcceptRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize, uint32_t roundedX,
                                   uint32_t roundedY) {
    sensorops::AcceptRegion(*this, x, y, xsize, ysize, roundedX, roundedY);
}

bool ZRVG3SENSORBASE::RegionOnSensor(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) const {
    return sensorops::RegionOnSensor(*this, profile_.name, x, y, xsize, ysize);
}

void ZRVG3SENSORBASE::ProgramWindow(void* handle, const SensorWindow& window, uint32_t x, uint32_t y,
                                    uint32_t& hmaxRef, uint32_t& vmaxRef) {
    sensorops::ProgramWindow(*this, handle, profile_.name, window, x, y, hmaxRef, vmaxRef);
}

void ZRVG3SENSORBASE::WriteDepthRegisters(void*, bool) {}
void ZRVG3SENSORBASE::AfterSensorRestart(void*) {}

// The stream runs on; the sleep/wake pair restarts the sensor's frame and
// the reader drops what came before, so that the next whole frame is
// exposed after this call.
uint32_t ZRVG3SENSORBASE::BeginSingleExposure(void* handle) {
    const char* name = profile_.name;
    ZLOG("ZORVEX|%s|BeginSingleExposure|START", name);
    SwitchStreamMode(handle, 0, name);
    EmptyAsyQCamQueue(handle);
    if (flagquit == 1) {
        ZLOG("ZORVEX|%s|BeginSingleExposure|Single Capture Begin with Initial/Re-Initial asyn read thread", name);
        uint8_t on = 1;
        vendTXD(handle, REQ_RUN, &on, 1);
        ReSetParams2cam(handle);
        flagquit = 0;
        isasylive = 1;
    } else {
        ZLOG("ZORVEX|%s|BeginSingleExposure|Signle Frame Capture Begin", name);
    }
    RestartFrames(handle);
    ZLOG("ZORVEX|%s|BeginSingleExposure|END", name);
    return ZORVEX_READ_DIRECTLY;
}

// Sleep discards what the sensor has not sent; waking begins a new frame.
bool ZRVG3SENSORBASE::RestartCameraFrame(void* handle) {
    const char* name = profile_.name;
    ZLOG("ZORVEX|%s|BeginSingleExposure|FALSE SINGLE FRAME MOD|SENSOR SLEEP", name);
    WriteCMOSRegB8(handle, StandbyRegister(), 1);
    ZLOG("ZORVEX|%s|BeginSingleExposure|FALSE SINGLE FRAME MOD|SENSOR AWAKE", name);
    WriteCMOSRegB8(handle, StandbyRegister(), 0);
    Sleep(RESTART_SETTLE_MS);
    AfterSensorRestart(handle);
    return true;
}

// The stream keeps running; the next single exposure starts the reader again.
uint32_t ZRVG3SENSORBASE::CancelExposing(void*) {
    ZLOG("ZORVEX|%s|CancelExposing|CancelExposing", profile_.name);
    flagquit = 1;
    return 0;
}

uint32_t ZRVG3SENSORBASE::CancelExposingAndReadout(void*) {
    ZLOG("ZORVEX|%s|CancelExposingAndReadout|CancelExposing", profile_.name);
    flagquit = 1;
    return 0;
}

// 8 or 16 bits (anything else is 8); the region is set up again for the new
// depth, which also replaces the line-length base.
uint32_t ZRVG3SENSORBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    const bool wide = sensorops::SelectDepth(*this, profile_.name, bits, profile_.wideSampleBits, profile_.wideModeLog);
    WriteDepthRegisters(handle, wide);
    sensorops::SendDepthFlag(*this, handle, profile_.name, wide);
    return ReapplyRegion(handle);
}

uint32_t ZRVG3SENSORBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    return sensorops::FocusSetting(*this, profile_.name, x, y);
}

uint32_t ZRVG3SENSORBASE::SetStreamMode(void* handle, uint8_t mode) {
    const uint32_t result = usb3shared::SetStreamMode(*this, mode);
    TakeDepthInForce(handle);
    return result;
}

uint32_t ZRVG3SENSORBASE::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return usb3shared::SetWriteFPGA(*this, handle, fpga, reg, value);
}

uint32_t ZRVG3SENSORBASE::SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) {
    return usb3shared::SetWriteCMOS(*this, handle, sensor, reg, value);
}
