#include "x2plugin/X2Plugin.h"

#include <new>

#include "x2plugin/X2Camera.h"

namespace x2 {

int pluginName(HostString* name) {
    if (name != nullptr) name->setText("ZORVEXX2Plugin");
    return 0;
}

int pluginFactory(const SdkApi& api, const char* selection, const int* instanceIndex, SerX* serial,
                  TheSkyXFacadeForDrivers* facade, Sleeper* sleeper, BasicIniUtil* settings, Logger* logger,
                  Mutex* mutex, TickCountInterface* ticks, void** camera) {
    if (camera == nullptr) return 0;
    *camera = nullptr;
    X2Camera* created = new (std::nothrow)
        X2Camera(api, selection, instanceIndex, serial, facade, sleeper, settings, logger, mutex, ticks);
    if (created != nullptr) *camera = static_cast<CameraDriverInterface*>(created);
    return 0;
}

}  // namespace x2
