#include "cameras/cooled/CooledOps.h"

#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#include "cameras/cooled/CooledFrames.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "sdk/ControlValue.h"
#include "transport/TransferScope.h"

namespace cooled {
namespace {

constexpr double LONG_EXPOSURE_US = 10000000;
constexpr int32_t END_MARGIN_MS = 5000;
constexpr DWORD POLL_MS = 5;
constexpr uint16_t REG_DARK_CURRENT = 49;
constexpr uint8_t SENSOR_LOW_DARK = 4;
constexpr uint16_t REG_BURST_START = 50, REG_BURST_END_HIGH = 51, REG_BURST_END_LOW = 52;
constexpr uint16_t REG_BURST_COUNT = 56, REG_BURST_MODE = 57;
constexpr uint16_t REG_PATCH_FIRST = 41;
constexpr uint16_t REG_ANTI_RBI_HIGH = 45, REG_ANTI_RBI_LOW = 46;
constexpr uint16_t INFO_HUMIDITY = 1, INFO_PRESSURE = 8;
constexpr uint32_t INFO_ITEM_BYTES = 64;

// The switch into the low-dark-current state, or back.
void darkCurrent(ZRVBASE& camera, void* handle, const ExposureThreadVariant& v, bool low) {
    if (low) {
        camera.WriteCMOSRegB8(handle, v.sensorRegister, SENSOR_LOW_DARK);
        camera.WriteTarvosFPGA(handle, REG_DARK_CURRENT, 0);
    } else {
        camera.WriteTarvosFPGA(handle, REG_DARK_CURRENT, 1);
        camera.WriteCMOSRegB8(handle, v.sensorRegister, 0);
    }
}

uint32_t readSensorValue(ZRVBASE& camera, void* handle, uint16_t item, uint8_t present, double divisor,
                         double* value, const char* name, const char* what) {
    ZLOG("ZORVEX|%s|GetChip%s|GetChip%s", name, what, what);
    if (present != 1) {
        ZLOG("ZORVEX|%s|GetChip%s|no sensor", name, what);
        if (value != nullptr) *value = 0;
        return FAILED;
    }
    uint8_t info[INFO_ITEM_BYTES] = {};
    camera.ReadInfoD5(handle, item, info);
    const double v = (info[0] * 256 + info[1]) / divisor;
    if (value != nullptr) *value = v;
    ZLOG("ZORVEX|%s|GetChip%s|has sensor|%s is %f", name, what, item == INFO_HUMIDITY ? "humidity" : "pressure", v);
    return 0;
}

}  // namespace

void StartExposureThread(ZRVBASE& camera, void* handle, const char* name, const ExposureThreadVariant& variant) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    uint8_t idle = 0;
    if (!cydev[index].expThreadRunning.compare_exchange_strong(idle, 1)) return;
    const uint32_t exposure = camera.exposureprogrammed.load();
    try {
        std::thread thread([&camera, handle, index, name, variant, exposure] {
            RunExposureThread(camera, handle, index, name, variant, exposure);
        });
        camera.exposurethread = std::hash<std::thread::id>()(thread.get_id());
        thread.detach();
    } catch (const std::system_error&) {
        cydev[index].expThreadRunning = 0;
        ZLOG("ZORVEX|%s|BeginSingleExposure|exposure-time thread not created", name);
    }
}

void RunExposureThread(ZRVBASE& camera, void* handle, uint32_t index, const char* name,
                       const ExposureThreadVariant& v, uint32_t exposure) {
    const ExposureThreadWrites writes(camera.exposurewritesfailed, exposure);
    if (v.startLogs) ZLOG("ZORVEX|%s|ThreadCountExposureTime|ThreadCountExposureTime begin", name);
    const DWORD t0 = timeGetTime();
    DWORD t1 = t0;
    const double e = camera.camtime;
    const bool longExposure = e > LONG_EXPOSURE_US;
    if (longExposure) {
        if (v.startLogs) ZLOG("ZORVEX|%s|ThreadCountExposureTime|ThreadCountExposureTime : setup timer event", name);
        Sleep(v.firstWaitMs);
        ZLOG("ZORVEX|%s|ThreadCountExposureTime|ThreadCountExposureTime : execute the low dark current control",
             name);
        if (v.sensorRegister != 0) darkCurrent(camera, handle, v, true);
        t1 = timeGetTime();
        const DWORD t2 = t1;
        const int32_t pollMs = TruncateControlValue<int32_t>(e / 1000 - END_MARGIN_MS);
        while (camera.flagquit == 0) {
            if (static_cast<int32_t>(timeGetTime() - t2) >= pollMs) break;
            Sleep(POLL_MS);
        }
    }
    if (v.reverseAlways || longExposure) {
        ZLOG("ZORVEX|%s|ThreadCountExposureTime|ThreadCountExposureTime : finished the low dark current control",
             name);
        if (v.sensorRegister != 0) darkCurrent(camera, handle, v, false);
    }
    const DWORD t3 = timeGetTime();
    ZLOG("ZORVEX|%s|ThreadCountExposureTime|Time after execution of the first command %d", name,
         static_cast<int>(t1 - t0));
    ZLOG("ZORVEX|%s|ThreadCountExposureTime|Time after execution of the second command %d", name,
         static_cast<int>(t3 - t0));
    ZLOG("ZORVEX|%s|ThreadCountExposureTime|The exposure time is %d", name, TruncateControlValue<int32_t>(e / 1000));
    // Last: whoever waits for the flag may then delete the camera.
    cydev[index].expThreadRunning = 0;
}

namespace burst {

uint32_t Start(ZRVBASE& camera, void* handle, uint16_t start) {
    uint8_t ignored = 0;
    camera.vendTXD_Ex(handle, REQ_FPGA_WRITE, start, REG_BURST_START, &ignored, 1);
    ZLOG("ZORVEX|ZRVCAM|WriteTarvosFPGA|END");
    return 0;
}

uint32_t End(ZRVBASE& camera, void* handle, uint16_t end) {
    camera.WriteTarvosFPGA(handle, REG_BURST_END_HIGH, static_cast<uint8_t>(end >> 8));
    camera.WriteTarvosFPGA(handle, REG_BURST_END_LOW, static_cast<uint8_t>(end));
    return 0;
}

uint32_t CountFun(ZRVBASE& camera, void* handle, uint8_t on) {
    camera.WriteTarvosFPGA(handle, REG_BURST_COUNT, on == 1 ? 1 : 0);
    return 0;
}

uint32_t Mode(ZRVBASE& camera, void* handle, uint8_t on) {
    camera.WriteTarvosFPGA(handle, REG_BURST_MODE, on == 1 ? 1 : 0);
    return 0;
}

uint32_t SetIdle(ZRVBASE& camera, void* handle) {
    camera.WriteTarvosFPGA(handle, REG_RUN, 0);
    return 0;
}

uint32_t ReleaseIdle(ZRVBASE& camera, void* handle) {
    camera.WriteTarvosFPGA(handle, REG_RUN, 1);
    return 0;
}

uint32_t AntiRBI(ZRVBASE& camera, void* handle, uint32_t value) {
    camera.WriteTarvosFPGA(handle, REG_ANTI_RBI_HIGH, static_cast<uint8_t>(value >> 8));
    camera.WriteTarvosFPGA(handle, REG_ANTI_RBI_LOW, static_cast<uint8_t>(value));
    return 0;
}

uint32_t PatchNumber(ZRVBASE& camera, void* handle, uint32_t value) {
    for (uint16_t i = 0; i < 4; ++i) {
        camera.WriteTarvosFPGA(handle, REG_PATCH_FIRST + i, static_cast<uint8_t>(value >> (24 - 8 * i)));
    }
    return 0;
}

uint32_t WriteFPGA(ZRVBASE& camera, void* handle, uint8_t number, uint8_t reg, uint8_t value) {
    if (number != 0) return FAILED;
    camera.WriteTarvosFPGA(handle, reg, value);
    return 0;
}

}  // namespace burst

namespace auxburst {

uint32_t Start(ZRVG3BASE& camera, void* handle, uint16_t start) {
    camera.WriteFPGAAuxReg(handle, AUX_START, start);
    return 0;
}

uint32_t End(ZRVG3BASE& camera, void* handle, uint16_t end) {
    camera.WriteFPGAAuxReg(handle, AUX_END_HIGH, end >> 8 & 0xFF);
    camera.WriteFPGAAuxReg(handle, AUX_END_LOW, end & 0xFF);
    return 0;
}

uint32_t CountFun(ZRVG3BASE& camera, void* handle, uint8_t on) {
    camera.WriteFPGAReg(handle, REG_COUNT_FUN, on == 1 ? 1 : 0);
    return 0;
}

uint32_t Mode(ZRVG3BASE& camera, void* handle, uint8_t on) {
    camera.WriteFPGAAuxReg(handle, AUX_MODE, on == 1 ? 1 : 0);
    return 0;
}

uint32_t ResetFrameCounter(ZRVG3BASE& camera, void* handle) {
    camera.WriteFPGAReg(handle, REG_RUN, 0);
    camera.WriteFPGAReg(handle, REG_RUN, 1);
    return 0;
}

uint32_t SetIdle(ZRVG3BASE& camera, void* handle) {
    camera.WriteFPGAAuxReg(handle, AUX_IDLE, 0);
    camera.ResetFrameCounter(handle);
    return 0;
}

uint32_t ReleaseIdle(ZRVG3BASE& camera, void* handle) {
    camera.WriteFPGAAuxReg(handle, AUX_IDLE, 1);
    return 0;
}

uint32_t WriteFPGA(ZRVG3BASE& camera, void* handle, uint8_t number, uint8_t reg, uint8_t value) {
    if (number == 1) {
        camera.WriteFPGAAuxReg(handle, reg, value);
        return 0;
    }
    return burst::WriteFPGA(camera, handle, number, reg, value);
}

}  // namespace auxburst

uint32_t ReadModes::Number(uint32_t* out) const {
    if (out != nullptr) *out = count;
    return 0;
}

uint32_t ReadModes::Resolution(uint32_t mode, uint32_t* w, uint32_t* h) const {
    const bool listed = mode < count;
    if (w != nullptr) *w = listed ? width : 0;
    if (h != nullptr) *h = listed ? height : 0;
    return listed ? 0 : FAILED;
}

uint32_t ReadModes::Name(uint32_t mode, char* name) const {
    const bool listed = mode < count;
    if (name != nullptr) std::strcpy(name, listed ? names[mode] : "NON-EXIST");
    return listed ? 0 : FAILED;
}

uint32_t ReadModes::Set(uint32_t mode, std::atomic<int32_t>* readmode) const {
    if (mode >= count) return FAILED;
    *readmode = static_cast<int32_t>(mode);
    return 0;
}

uint16_t ReportDDR(const ZRVBASE& c, const char* name) {
    ZLOG("ZORVEX|%s|GetDDR|GetDDR %d", name, c.camddr);
    return c.camddr;
}

double ReportDDRFill(ZRVBASE& c, void* handle, const char* name) {
    const double value = c.streammode == 1 ? c.GetDDRLevel(handle) : 0;
    ZLOG("ZORVEX|%s|GetDDRBufferValue|GetDDRBufferValue %d", name, static_cast<uint32_t>(value));
    return value;
}

uint32_t TakeDDRSwitch(ZRVBASE& c, bool on, const std::function<uint32_t()>& send) {
    c.camddr = on ? 1 : 0;
    return send();
}

double ReportDDRLevel(ZRVBASE& c, const char* name, const std::function<uint32_t()>& level) {
    if (c.streammode == 1) c.ddrbuffercap = level();
    const uint32_t value = c.ddrbuffercap;
    ZLOG("ZORVEX|%s|GetDDRLevel|DDR level %d", name, value);
    return value;
}

uint32_t ReadHumidity(ZRVBASE& camera, void* handle, uint8_t present, double* value, const char* name) {
    return readSensorValue(camera, handle, INFO_HUMIDITY, present, 100, value, name, "Humidity");
}

uint32_t ReadPressure(ZRVBASE& camera, void* handle, uint8_t present, double* value, const char* name) {
    return readSensorValue(camera, handle, INFO_PRESSURE, present, 10, value, name, "Pressure");
}

uint8_t SensorReported(ZRVBASE& camera, void* handle, uint16_t item) {
    uint8_t info[INFO_ITEM_BYTES] = {};
    camera.ReadInfoD5(handle, item, info);
    return info[0] != 0 ? 1 : 0;
}

}  // namespace cooled
