// Camera identification: which USB devices are cameras of ours, which model
// each one is (a camera type code for the model factory), the serial text
// that ends a camera's id, and the firmware-date warning.
#pragma once

#include <cstdint>

class CCyUSBDevice;
class ZRVPCIEHANDLE;

constexpr uint32_t CAMERA_ID_TABLE_SIZE = 100;
constexpr uint32_t NO_CAMERA_TYPE = 0xFFFFFFFFu;
constexpr uint32_t SERIAL_BYTES = 16;

// The allow-list: parallel vendor and product ids; unused entries are 0/0.
extern const uint16_t cameravid[CAMERA_ID_TABLE_SIZE];
extern const uint16_t camerapid[CAMERA_ID_TABLE_SIZE];

// A vendor IN request on the device's control endpoint (recipient device);
// false without an open device, a control endpoint or an answer.
bool CameraVendorIn(CCyUSBDevice* device, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                    uint16_t length);

// 1 when (vid, pid) is on the allow-list (then stored in record `index`), else 0.
uint32_t DeviceIsCYUSBZORVEX(uint32_t index, uint16_t vid, uint16_t pid);
// The camera type of the device in record `index` (by its product id, asking
// the camera where one product id covers several models), or NO_CAMERA_TYPE.
uint32_t ZORVEXSeriesMatch(uint32_t index, CCyUSBDevice* device);
// The refinements that ask the camera: NO_CAMERA_TYPE without a device, a
// control endpoint or an answer; 0 when the device's driver handle is closed.
uint32_t ZRVG3SeriesMatch(CCyUSBDevice* device, uint32_t mainseries);
uint32_t ZRVG2SeriesMatch(CCyUSBDevice* device);
uint32_t PICOCAMK26SeriesMatch(CCyUSBDevice* device);

// The serial text: the first hexadecimal digit of bytes 0..14 and the whole
// lower-case form of byte 15 (16 or 17 characters). `text` holds 32 bytes.
void SerialText(const uint8_t serial[SERIAL_BYTES], char text[32]);
// Reads the camera's serial and appends its text to `id` (cut at 16
// characters first): 16; 0 for a null or closed device or a failed read
// (id unchanged); NO_CAMERA_TYPE when the device's record is not a CyUSB
// camera. `serial`, when not null, receives the raw bytes on success.
uint32_t GetIdFromUSBCam(CCyUSBDevice* device, char* id, uint8_t* serial = nullptr);
// The same for a PCIe camera, whose serial is its 16 id bytes.
void GetIdFromPCIECam(ZRVPCIEHANDLE* camera, char* id);

// Warn (a message box) when the firmware of record `index` is older than
// the date; the year is two-digit. The firmware read's result: 0 when read.
// They differ in how the 4-bit year field is widened.
uint32_t CheckDriverVersion(uint32_t index, uint8_t year, uint8_t month, uint8_t day);
uint32_t CheckDriverVersionB(uint32_t index, uint8_t year, uint8_t month, uint8_t day);
