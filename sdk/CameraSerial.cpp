// The serial text that ends a camera's id.
#include <cstdio>
#include <cstring>

#include "core/CYDEV.h"
#include "sdk/CameraIdentify.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"
#include "transport/PCIE.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

constexpr uint8_t REQ_SERIAL = 0xCA;
constexpr uint16_t SERIAL_VALUE = 16;
constexpr uint16_t SERIAL_INDEX = 16;
constexpr size_t ID_PREFIX_LIMIT = 16;
constexpr size_t SERIAL_TEXT = 32;

// The id keeps at most 16 characters of what it held (every prefix is
// shorter) and gets the text after them; the result fits the 64-byte id.
void appendSerial(char* id, const uint8_t serial[SERIAL_BYTES], const char* function) {
    char text[SERIAL_TEXT];
    SerialText(serial, text);
    id[ID_PREFIX_LIMIT] = '\0';
    std::strcat(id, text);
    ZLOG("ZORVEX|ZORVEX|%s|str = %s", function, text);
    ZLOG("ZORVEX|ZORVEX|%s|id = %s", function, id);
}

}  // namespace

// Each byte's digits are written where the byte's index says, so a later
// byte overwrites the second digit of the one before. Ids are stored by
// callers, so the text keeps this form.
void SerialText(const uint8_t serial[SERIAL_BYTES], char text[SERIAL_TEXT]) {
    std::memset(text, 0, SERIAL_TEXT);
    for (uint32_t i = 0; i < SERIAL_BYTES; ++i) {
        std::snprintf(text + i, SERIAL_TEXT - i, "%x", static_cast<unsigned>(serial[i]));
    }
}

uint32_t GetIdFromUSBCam(CCyUSBDevice* device, char* id, uint8_t* serial) {
    ZLOG("ZORVEX|ZORVEX|GetIdFromUSBCam|GetIdFromUSBCam");
    if (device == nullptr || id == nullptr) return 0;
    const uint32_t index = ZORVEX_handle2index(device);
    const ZRVBASE* camera = index < MAXDEVICE ? cydev[index].qcam.load() : nullptr;
    if (camera == nullptr || camera->usbtype != ZORVEX_USBTYPE_CYUSB) return NO_CAMERA_TYPE;
    if (!device->IsOpen()) return 0;
    uint8_t bytes[SERIAL_BYTES] = {};
    const bool ok = CameraVendorIn(device, REQ_SERIAL, SERIAL_VALUE, SERIAL_INDEX, bytes, SERIAL_BYTES);
    ZLOG("ZORVEX|ZORVEX|GetIdFromUSBCam|ret = %d", ok ? 1 : 0);
    if (!ok) return 0;
    if (serial != nullptr) std::memcpy(serial, bytes, SERIAL_BYTES);
    appendSerial(id, bytes, "GetIdFromUSBCam");
    return 16;
}

void GetIdFromPCIECam(ZRVPCIEHANDLE* camera, char* id) {
    ZLOG("ZORVEX|ZORVEX|GetIdFromPCIECam|START");
    getCameraList();
    const uint32_t index = ZORVEX_handle2index(camera);
    const ZRVBASE* model = index < MAXDEVICE ? cydev[index].qcam.load() : nullptr;
    if (id != nullptr && model != nullptr && model->usbtype == ZORVEX_USBTYPE_PCIE) {
        uint8_t bytes[SERIAL_BYTES] = {};
        GetCamID(camera, bytes);
        appendSerial(id, bytes, "GetIdFromPCIECam");
    }
    ZLOG("ZORVEX|ZORVEX|GetIdFromPCIECam|END");
    getCameraList();
}
