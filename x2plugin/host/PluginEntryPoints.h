// The two C entry points a host looks up in a camera plug-in library.
#pragma once

#include "x2plugin/host/HostServices.h"

namespace x2 {

constexpr const char* PLUGIN_NAME_SYMBOL = "sbPlugInName2";
constexpr const char* PLUGIN_FACTORY_SYMBOL = "sbPlugInFactory2";

// Names the plug-in through the host string; 0 is success.
using PlugInNameFunction = int (*)(HostString* name);

// Creates one camera object for the host's camera slot `*instanceIndex` and
// hands it over, with the services it then owns, as its primary
// (CameraDriverInterface) view in *camera; null there when it could not.
using PlugInFactoryFunction = int (*)(const char* selection, const int* instanceIndex, SerX* serial,
                                      TheSkyXFacadeForDrivers* facade, Sleeper* sleeper, BasicIniUtil* settings,
                                      Logger* logger, Mutex* mutex, TickCountInterface* ticks, void** camera);

}  // namespace x2
