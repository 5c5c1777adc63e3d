#include "cameras/usb3/ZRVG3K45BASE.h"

#include <functional>
#include <system_error>
#include <thread>

#include "cameras/usb3/Usb3Requests.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "sdk/SingleWait.h"

namespace {

constexpr DWORD K45_DDR_POLL_MS = 300;
constexpr uint16_t ITEM_HUMIDITY = 1, ITEM_HUMIDITY_PRESENT = 2;
constexpr uint16_t ITEM_PRESSURE = 8, ITEM_PRESSURE_PRESENT = 7;
constexpr size_t INFO_ITEM_BYTES = 64;

}  // namespace

ZRVG3K45BASE::ZRVG3K45BASE() : ZRVG3FULLFRAMEBASE(K45_PROFILE) {}

// The creator claims the record's thread flag before the thread exists, so
// two quick begins cannot start two threads; a failed start gives it back.
void ZRVG3K45BASE::ThreadCountExposureTimeStart(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    uint8_t idle = 0;
    if (!cydev[index].expThreadRunning.compare_exchange_strong(idle, 1)) return;
    try {
        std::thread thread([this, handle, index] { ThreadCountExposureTime(handle, index); });
        exposurethread = std::hash<std::thread::id>()(thread.get_id());
        thread.detach();
        ZLOG("ZORVEX|ZRVG3K45BASE|ThreadCountExposureTimeStart|\n Thread created successfully...\n");
    } catch (const std::system_error&) {
        cydev[index].expThreadRunning = 0;
        ZLOG("ZORVEX|ZRVG3K45BASE|ThreadCountExposureTimeStart|\nCan't create thread");
    }
}

// The flag is cleared after the thread's last use of the camera: whoever
// waits for it may then delete the camera.
void ZRVG3K45BASE::ThreadCountExposureTime(void* handle, uint32_t index) {
    ZLOG("ZORVEX|ZRVG3K45BASE|ThreadCountExposureTime|ThreadCancelExposingAndReadout");
    while (flagquit == 0) {
        // A cancel waits for the thread: the pause ends at its flag.
        PauseForFrame(*this, handle, K45_DDR_POLL_MS, false);
        if (flagquit != 0) break;
        uint8_t level[3] = {};
        if (vendRXD_Ex(handle, REQ_DDR_LEVEL, 0, DDR_LEVEL_INDEX, level, sizeof level) != 0) {
            ZLOG("ZORVEX|ZRVG3K45BASE|ThreadCountExposureTime|ZRVG3K45BASE vendRXD_Ex ERROR");
            break;
        }
        ddrbuffercap = uint32_t(level[0]) << 16 | uint32_t(level[1]) << 8 | level[2];
    }
    cydev[index].expThreadRunning = 0;
    ZLOG("ZORVEX|ZRVG3K45BASE|ThreadCountExposureTime|ThreadCountExposureTime stop...\n");
}

void ZRVG3K45BASE::AfterInitSettings(void* handle) {
    if (IsChipHasFunction(CAM_HUMIDITY) != 0) return;
    uint8_t item[INFO_ITEM_BYTES] = {};
    ReadInfoD5(handle, ITEM_HUMIDITY_PRESENT, item);
    hasHumiditySensor = item[0] != 0;
    item[0] = 0;
    ReadInfoD5(handle, ITEM_PRESSURE_PRESENT, item);
    hasPressureSensor = item[0] != 0;
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasPressureSensor = %d", hasPressureSensor);
}

uint32_t ZRVG3K45BASE::ReadClimate(void* handle, uint16_t itemNo, double divisor, uint8_t present,
                                   const char* what, double* value) {
    if (present != 1) {
        ZLOG("ZORVEX|ZRVG3K45BASE|GetChipHumidity|no sensor");
        if (value != nullptr) *value = 0.0;
        return ZORVEX_ERROR;
    }
    uint8_t item[INFO_ITEM_BYTES] = {};
    ReadInfoD5(handle, itemNo, item);
    const double v = (uint32_t(item[0]) << 8 | item[1]) / divisor;
    if (value != nullptr) *value = v;
    ZLOG("ZORVEX|ZRVG3K45BASE|%s|has sensor|%s is %f", what[0] == 'h' ? "GetChipHumidity" : "GetChipPressure", what,
         v);
    return 0;
}

uint32_t ZRVG3K45BASE::GetChipHumidity(void* handle, double* humidity) {
    ZLOG("ZORVEX|ZRVG3K45BASE|GetChipHumidity");
    return ReadClimate(handle, ITEM_HUMIDITY, 100.0, hasHumiditySensor, "humidity", humidity);
}

uint32_t ZRVG3K45BASE::GetChipPressure(void* handle, double* pressure) {
    ZLOG("ZORVEX|ZRVG3K45BASE|GetChipPressure");
    return ReadClimate(handle, ITEM_PRESSURE, 10.0, hasPressureSensor, "pressure", pressure);
}

uint32_t ZRVK45C::IsChipHasFunction(uint32_t controlId) { return FullFrameAvailability(controlId, "ZRVK45C"); }
