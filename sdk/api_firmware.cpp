// Firmware download to USB 3 controllers that came up in boot-loader mode.
#include "core/Log.h"
#include "transport/cyapi/FX3BootDevice.h"
#include "zorvex.h"

extern "C" ZORVEX_API uint32_t DownloadFX3FirmWare(uint16_t vendorId, uint16_t productId, const char* path) {
    if (path == nullptr) {
        ZLOG("ZORVEX|ZORVEX|DownloadFX3FirmWare|no firmware file");
        return ZORVEX_ERROR;
    }
    ZLOG("ZORVEX|ZORVEX|DownloadFX3FirmWare|vid 0x%04X pid 0x%04X file %s", vendorId, productId, path);
    FX3BootDevice device;
    int loaded = 0;
    // Each device is opened by its own index and judged by its own ids. The
    // walk goes from the last index down: a loaded controller leaves the bus
    // and comes back as the camera at the end, which moves no lower index.
    for (int index = device.CountDevices() - 1; index >= 0; --index) {
        if (!device.Open(static_cast<uint8_t>(index)) || device.VendorID != vendorId ||
            device.ProductID != productId || !device.IsBootloaderActive()) {
            continue;
        }
        const int result = device.DownloadFirmware(path, fx3::kMediaRam);
        ZLOG("ZORVEX|ZORVEX|DownloadFX3FirmWare|device %d result %d", index, result);
        if (result == fx3::kDownloadOk) ++loaded;
    }
    device.Close();
    if (loaded == 0) {
        ZLOG("ZORVEX|ZORVEX|DownloadFX3FirmWare|no boot loader took the firmware");
        return ZORVEX_ERROR;
    }
    return ZORVEX_SUCCESS;
}
