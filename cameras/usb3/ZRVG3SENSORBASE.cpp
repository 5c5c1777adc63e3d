#include "cameras/usb3/ZRVG3SENSORBASE.h"

#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "sdk/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint8_t REQ_SENSOR_WRITE = 0xB8;
constexpr uint8_t REQ_STREAM_START = 0xD0;
constexpr uint8_t REQ_DEPTH = 0xD1;
constexpr uint16_t SENSOR_STANDBY = 512;
constexpr DWORD RESTART_SETTLE_MS = 50;
constexpr uint32_t FOCUS_WIDTH = 728;
constexpr uint32_t FOCUS_HEIGHT = 512;

}  // namespace

ZRVG3SENSORBASE::ZRVG3SENSORBASE(const SensorBaseProfile& profile) : profile_(profile) {}

uint32_t ZRVG3SENSORBASE::IsChipHasFunction(uint32_t controlId) {
    return profile_.controls->Availability(*this, controlId);
}

uint32_t ZRVG3SENSORBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return profile_.controls->Limits(controlId, min, max, step);
}

uint32_t ZRVG3SENSORBASE::WriteSensorReg(void* handle, uint16_t wValue, uint16_t reg, uint8_t value) {
    return vendTXD_Ex(handle, REQ_SENSOR_WRITE, wValue, reg, &value, 1);
}

void ZRVG3SENSORBASE::WriteSensorRegs(void* handle, uint16_t wValue, uint16_t firstReg, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        WriteSensorReg(handle, wValue, static_cast<uint16_t>(firstReg + i), static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ZRVG3SENSORBASE::WriteDepthRegisters(void*, bool) {}
void ZRVG3SENSORBASE::AfterSensorRestart(void*) {}

// The stream runs on; the sleep/wake pair restarts the sensor's frame so
// that the next whole frame is exposed after this call.
uint32_t ZRVG3SENSORBASE::BeginSingleExposure(void* handle) {
    const char* name = profile_.name;
    ZLOG("ZORVEX|%s|BeginSingleExposure|START", name);
    EmptyAsyQCamQueue(handle);
    if (flagquit == 1) {
        ZLOG("ZORVEX|%s|BeginSingleExposure|Single Capture Begin with Initial/Re-Initial asyn read thread", name);
        uint8_t on = 1;
        vendTXD(handle, REQ_STREAM_START, &on, 1);
        ReSetParams2cam(handle);
        StartStream(handle);
        flagquit = 0;
        isasylive = 1;
    } else {
        ZLOG("ZORVEX|%s|BeginSingleExposure|Signle Frame Capture Begin", name);
    }
    ZLOG("ZORVEX|%s|BeginSingleExposure|FALSE SINGLE FRAME MOD|SENSOR SLEEP", name);
    WriteCMOSRegB8(handle, SENSOR_STANDBY, 1);
    ZLOG("ZORVEX|%s|BeginSingleExposure|FALSE SINGLE FRAME MOD|SENSOR AWAKE", name);
    WriteCMOSRegB8(handle, SENSOR_STANDBY, 0);
    Sleep(RESTART_SETTLE_MS);
    AfterSensorRestart(handle);
    ZLOG("ZORVEX|%s|BeginSingleExposure|END", name);
    return ZORVEX_READ_DIRECTLY;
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
    isbitsupdate = 1;
    const bool wide = bits == 16;
    cambits = wide ? 16 : 8;
    chipoutputbits = wide ? profile_.wideSampleBits : 8;
    outputbits = chipoutputbits;
    if (bits == 8) ZLOG("ZORVEX|%s|SetChipBitsMode|8bits mode", profile_.name);
    if (wide) ZLOG("ZORVEX|%s|SetChipBitsMode|16bits mode", profile_.name);
    WriteDepthRegisters(handle, wide);
    uint8_t flag = wide ? 1 : 0;
    if (vendTXD_Ex(handle, REQ_DEPTH, 0, 0, &flag, 1) != 0) {
        ZLOG("ZORVEX|%s|SetChipBitsMode|SetChipBitsMode", profile_.name);
    }
    return SetChipResolution(handle, lastx, lasty, lastxsize, lastysize);
}

uint32_t ZRVG3SENSORBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|%s|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", profile_.name, x, y);
    camxbin = camybin = 1;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    camx = FOCUS_WIDTH;
    camy = FOCUS_HEIGHT;
    return 0;
}

uint32_t ZRVG3SENSORBASE::SetStreamMode(void*, uint8_t mode) { return usb3shared::SetStreamMode(*this, mode); }

uint32_t ZRVG3SENSORBASE::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return usb3shared::SetWriteFPGA(*this, handle, fpga, reg, value);
}

uint32_t ZRVG3SENSORBASE::SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) {
    return usb3shared::SetWriteCMOS(*this, handle, sensor, reg, value);
}
