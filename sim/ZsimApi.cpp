// The exported control of the simulated bus (include/zorvex_sim.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "sim/CameraCatalog.h"
#include "sim/usb3/CommonCamera.h"
#include "sim/bus/SimBus.h"
#include "zorvex_sim.h"

extern "C" {

ZORVEX_API int ZSIM_PlugCamera(uint32_t typeCode, const char* serial) {
    try {
        return sim::plugCamera(typeCode, serial != nullptr ? serial : "") ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

ZORVEX_API uint32_t ZSIM_DeviceCount(void) {
    return static_cast<uint32_t>(sim::SimBus::instance().devices().size());
}

ZORVEX_API int ZSIM_DeviceDescription(uint32_t index, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return -1;
    text[0] = '\0';
    std::vector<std::shared_ptr<sim::SimDevice>> devices = sim::SimBus::instance().devices();
    if (index >= devices.size()) return -1;
    std::string description = devices[index]->name() + " " + devices[index]->path();
    size_t n = std::min<size_t>(description.size(), size - 1);
    std::memcpy(text, description.data(), n);
    text[n] = '\0';
    return 0;
}

ZORVEX_API int ZSIM_UnplugCamera(uint32_t index) {
    std::vector<std::shared_ptr<sim::SimDevice>> devices = sim::SimBus::instance().devices();
    if (index >= devices.size()) return -1;
    return sim::SimBus::instance().unplug(devices[index]) ? 0 : -1;
}

ZORVEX_API void ZSIM_UnplugAll(void) { sim::SimBus::instance().unplugAll(); }

ZORVEX_API int ZSIM_ControlRequest(uint32_t index, uint8_t request, uint32_t nth, uint16_t* value, uint16_t* wIndex,
                                   uint8_t* data, uint32_t size) {
    std::vector<std::shared_ptr<sim::SimDevice>> devices = sim::SimBus::instance().devices();
    if (index >= devices.size()) return -1;
    sim::LogEntry entry{sim::LogEntry::Kind::Control};
    if (!devices[index]->log().control(request, nth, &entry)) return -1;
    if (value != nullptr) *value = entry.value;
    if (wIndex != nullptr) *wIndex = entry.index;
    const size_t n = data != nullptr ? std::min<size_t>(entry.data.size(), size) : 0;
    if (n > 0) std::memcpy(data, entry.data.data(), n);
    return static_cast<int>(n);
}

ZORVEX_API int ZSIM_SetGenericCameraFrame(uint32_t width, uint32_t height, uint32_t depth) {
    return sim::setCommonCameraFrame(width, height, depth) ? 0 : -1;
}

}  // extern "C"
