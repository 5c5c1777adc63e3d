// The exported control of the simulated bus (include/zorvex_sim.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "sim/CameraCatalog.h"
#include "sim/SimBus.h"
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

ZORVEX_API void ZSIM_UnplugAll(void) { sim::SimBus::instance().unplugAll(); }

}  // extern "C"
