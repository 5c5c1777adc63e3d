// The library is itself the camera plug-in: its two entry points, and the
// API table that points the camera objects at the library's own exports.
#include <type_traits>

#include "x2plugin/SdkApi.h"
#include "x2plugin/X2Plugin.h"
#include "x2plugin/host/PluginEntryPoints.h"

namespace x2 {

const SdkApi& librarySdk() {
    static const SdkApi api{
        InitZORVEXResource,
        ScanZORVEX,
        GetZORVEXId,
        OpenZORVEX,
        CloseZORVEX,
        InitZORVEX,
        SetZORVEXReadMode,
        GetZORVEXReadModeName,
        SetZORVEXStreamMode,
        SetZORVEXBitsMode,
        IsZORVEXControlAvailable,
        SetZORVEXParam,
        GetZORVEXParam,
        GetZORVEXParamMinMaxStep,
        GetZORVEXChipInfo,
        GetZORVEXMemLength,
        SetZORVEXBinMode,
        SetZORVEXResolution,
        ExpZORVEXSingleFrame,
        GetZORVEXSingleFrame,
        CancelZORVEXExposingAndReadout,
        ControlZORVEXTemp,
        ControlZORVEXGuide,
        SendOrder2ZORVEXCFW,
        GetZORVEXCFWStatus,
        GetZORVEXType,
        GetZORVEXFWVersion,
        GetZORVEXSDKVersion,
        OutputDebugPrintf,
        GetTimeStamp,
    };
    return api;
}

}  // namespace x2

extern "C" ZORVEX_API int sbPlugInName2(x2::HostString* name) { return x2::pluginName(name); }

extern "C" ZORVEX_API int sbPlugInFactory2(const char* selection, const int* instanceIndex, x2::SerX* serial,
                                           x2::TheSkyXFacadeForDrivers* facade, x2::Sleeper* sleeper,
                                           x2::BasicIniUtil* settings, x2::Logger* logger, x2::Mutex* mutex,
                                           x2::TickCountInterface* ticks, void** camera) {
    return x2::pluginFactory(x2::librarySdk(), selection, instanceIndex, serial, facade, sleeper, settings, logger,
                             mutex, ticks, camera);
}

// The host looks the entry points up by name; their types must stay those
// of the host's declarations.
static_assert(std::is_same_v<decltype(&sbPlugInName2), x2::PlugInNameFunction>);
static_assert(std::is_same_v<decltype(&sbPlugInFactory2), x2::PlugInFactoryFunction>);
