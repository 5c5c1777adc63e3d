// The exported functions the adapter calls, reached through one table so
// that tests can put a scripted API in place of the library's own. Each
// member has exactly the type of its export (the library's table is built
// from the exports themselves), and control ids are those of CONTROL_ID.
#pragma once

#include <cstdint>

#include "zorvex.h"

namespace x2 {

struct SdkApi {
    uint32_t (*InitZORVEXResource)();
    uint32_t (*ScanZORVEX)();
    uint32_t (*GetZORVEXId)(int32_t index, char* id);
    zorvex_handle* (*OpenZORVEX)(const char* id);
    uint32_t (*CloseZORVEX)(zorvex_handle* handle);
    uint32_t (*InitZORVEX)(zorvex_handle* handle);
    // The read-mode exports answer 16 bits: ZORVEX_ERROR reads 0xFFFF.
    uint16_t (*SetZORVEXReadMode)(zorvex_handle* handle, uint32_t mode);
    uint16_t (*GetZORVEXReadModeName)(zorvex_handle* handle, uint32_t mode, char* name);
    uint32_t (*SetZORVEXStreamMode)(zorvex_handle* handle, uint8_t mode);
    uint32_t (*SetZORVEXBitsMode)(zorvex_handle* handle, uint32_t bits);
    uint32_t (*IsZORVEXControlAvailable)(zorvex_handle* handle, uint32_t controlId);
    uint32_t (*SetZORVEXParam)(zorvex_handle* handle, uint32_t controlId, double value);
    double (*GetZORVEXParam)(zorvex_handle* handle, uint32_t controlId);
    uint32_t (*GetZORVEXParamMinMaxStep)(zorvex_handle* handle, uint32_t controlId, double* minimum, double* maximum,
                                         double* step);
    uint32_t (*GetZORVEXChipInfo)(zorvex_handle* handle, double* chipWidthMm, double* chipHeightMm,
                                  uint32_t* imageWidth, uint32_t* imageHeight, double* pixelWidthUm,
                                  double* pixelHeightUm, uint32_t* bitsPerPixel);
    uint32_t (*GetZORVEXMemLength)(zorvex_handle* handle);
    uint32_t (*SetZORVEXBinMode)(zorvex_handle* handle, uint32_t xBin, uint32_t yBin);
    uint32_t (*SetZORVEXResolution)(zorvex_handle* handle, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    uint32_t (*ExpZORVEXSingleFrame)(zorvex_handle* handle);
    uint32_t (*GetZORVEXSingleFrame)(zorvex_handle* handle, uint32_t* width, uint32_t* height, uint32_t* bits,
                                     uint32_t* channels, uint8_t* buffer);
    uint32_t (*CancelZORVEXExposingAndReadout)(zorvex_handle* handle);
    uint32_t (*ControlZORVEXTemp)(zorvex_handle* handle, double target);
    uint32_t (*ControlZORVEXGuide)(zorvex_handle* handle, uint32_t direction, uint16_t milliseconds);
    uint32_t (*SendOrder2ZORVEXCFW)(zorvex_handle* handle, char* order, uint32_t length);
    uint32_t (*GetZORVEXCFWStatus)(zorvex_handle* handle, char* status);
    uint16_t (*GetZORVEXType)(zorvex_handle* handle);
    uint32_t (*GetZORVEXFWVersion)(zorvex_handle* handle, uint8_t* buffer);
    uint32_t (*GetZORVEXSDKVersion)(uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* number);
    int (*OutputDebugPrintf)(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* (*GetTimeStamp)();
};

// The library's own exports (PluginExports.cpp).
const SdkApi& librarySdk();

}  // namespace x2
