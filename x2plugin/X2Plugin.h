// What the plug-in's two C entry points do, over a given API table so that
// tests can run them against a scripted API.
#pragma once

#include "x2plugin/SdkApi.h"
#include "x2plugin/host/HostServices.h"

namespace x2 {

int pluginName(HostString* name);

// Stores null in *camera first, then the new camera object's primary view
// (null when it cannot be allocated); always answers 0.
int pluginFactory(const SdkApi& api, const char* selection, const int* instanceIndex, SerX* serial,
                  TheSkyXFacadeForDrivers* facade, Sleeper* sleeper, BasicIniUtil* settings, Logger* logger,
                  Mutex* mutex, TickCountInterface* ticks, void** camera);

}  // namespace x2
