// Raw access to the camera: I2C and sensor registers, vendor requests and a
// synchronous bulk read.
#include <climits>
#include <mutex>

#include "sdk/AccessoryForward.h"
#include "core/Log.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "zorvex.h"

namespace {
// Byte i of the data for a log line; 0 when the data does not hold it.
uint8_t byteAt(const uint8_t* data, uint32_t length, uint32_t i) {
    return data != nullptr && i < length ? data[i] : 0;
}
}  // namespace

extern "C" ZORVEX_API uint32_t ZORVEXI2CTwoWrite(zorvex_handle* handle, uint16_t reg, uint16_t value) {
    return standardGuard(handle, [&](uint32_t index) { return cameraOf(index).I2CTwoWrite(handle, reg, value); });
}

extern "C" ZORVEX_API uint16_t ZORVEXI2CTwoRead(zorvex_handle* handle, uint16_t reg) {
    return lowWordGuard(handle, [&](uint32_t index) { return cameraOf(index).I2CTwoRead(handle, reg); });
}

extern "C" ZORVEX_API uint32_t ZORVEXI2C_Write(zorvex_handle* handle, uint8_t address, uint16_t value,
                                               uint16_t index, uint8_t* data, uint16_t length) {
    return forwardCall(handle, &ZRVBASE::I2C_Write, address, value, index, data, length);
}

extern "C" ZORVEX_API uint16_t ZORVEXI2C_Read(zorvex_handle* handle, uint8_t address, uint16_t value, uint16_t index,
                                              uint8_t* data, uint16_t length) {
    return forwardLowWord(handle, &ZRVBASE::I2C_Read, address, value, index, data, length);
}

extern "C" ZORVEX_API uint16_t ZORVEXVendRequestWrite(zorvex_handle* handle, uint8_t request, uint16_t value,
                                                      uint16_t index, uint32_t length, uint8_t* data) {
    ZLOG("ZORVEX|ZORVEX|ZORVEXVendRequestWrite|  ZORVEXVendRequestWrite   req = %x value = %x index1 = %x length = %d "
         "data[0] = %x data[1] = %x",
         request, value, index, length, byteAt(data, length, 0), byteAt(data, length, 1));
    return lowWordGuard(handle, [&](uint32_t i) {
        return cameraOf(i).VendRequestWrite(handle, request, value, index, length, data);
    });
}

extern "C" ZORVEX_API uint16_t ZORVEXVendRequestRead(zorvex_handle* handle, uint8_t request, uint16_t value,
                                                     uint16_t index, uint32_t length, uint8_t* data) {
    return lowWordGuard(handle, [&](uint32_t i) {
        return cameraOf(i).VendRequestRead(handle, request, value, index, length, data);
    });
}

// CyUSB cameras only. The answer is the byte count moved (0 for an endpoint
// the device does not have); a failed transfer resets the pipe.
extern "C" ZORVEX_API uint32_t ZORVEXReadUSB_SYNC(zorvex_handle* handle, uint8_t endpoint, uint32_t length,
                                                  uint8_t* data, uint32_t timeout) {
    return exportGuard<uint32_t>(handle, 0u, notChecked<uint32_t>(), notChecked<uint32_t>(),
                                 [&](uint32_t index) -> uint32_t {
                                     ZRVBASE& camera = cameraOf(index);
                                     if (camera.usbtype != ZORVEX_USBTYPE_CYUSB) return 0;
                                     if ((data == nullptr && length > 0) || length > uint32_t(INT32_MAX)) return 0;
                                     std::lock_guard<std::mutex> lock(camera.usbmutex);
                                     CCyUSBEndPoint* ept = reinterpret_cast<CCyUSBDevice*>(handle)->FindEndPoint(endpoint);
                                     if (ept == nullptr) return 0;
                                     ept->timeout = timeout;
                                     ept->transferMode = CyTransferMode::Direct;
                                     LONG moved = static_cast<LONG>(length);
                                     if (!ept->XferData(data, moved)) ept->ResetPipe();
                                     return moved > 0 ? static_cast<uint32_t>(moved) : 0;
                                 });
}
