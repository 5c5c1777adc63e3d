// The 38-byte header that precedes every transfer the CyUSB driver carries,
// and the driver's I/O control codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

#pragma pack(push, 1)
struct CyRequestHeader {
    uint8_t bmRequestType;  // control: dir << 7 | type << 5 | recipient; 0 for other endpoints
    uint8_t bRequest;
    uint16_t wValue;
    uint16_t wIndex;
    uint16_t wLength;
    uint32_t timeoutSeconds;
    uint8_t reserved;
    uint8_t endpointAddress;  // 0 for control transfers
    uint32_t ntStatus;        // written by the driver
    uint32_t usbdStatus;      // written by the driver
    uint32_t isoPacketOffset;
    uint32_t isoPacketLength;
    uint32_t dataOffset;  // 38 buffered, 0 direct
    uint32_t dataLength;  // the transfer length buffered, 0 direct
};

struct CyTransferSizeRecord {
    uint8_t endpointAddress;
    uint32_t size;
};
#pragma pack(pop)

constexpr DWORD CY_HEADER_SIZE = sizeof(CyRequestHeader);

static_assert(sizeof(CyRequestHeader) == 38, "CyUSB request header is 38 bytes");
static_assert(offsetof(CyRequestHeader, timeoutSeconds) == 8 && offsetof(CyRequestHeader, endpointAddress) == 13 &&
                  offsetof(CyRequestHeader, ntStatus) == 14 && offsetof(CyRequestHeader, usbdStatus) == 18 &&
                  offsetof(CyRequestHeader, dataOffset) == 30 && offsetof(CyRequestHeader, dataLength) == 34,
              "CyUSB request header layout");
static_assert(sizeof(CyTransferSizeRecord) == 5, "transfer-size record is 5 bytes");

// Device-interface class of the CyUSB driver.
constexpr GUID CYUSBDRV_GUID = {0xAE18AA60, 0x7F6A, 0x11D4, {0x97, 0xDD, 0x00, 0x01, 0x02, 0x29, 0xB9, 0x59}};

constexpr DWORD CYIOCTL_DRIVER_VERSION = 0x220000;
constexpr DWORD CYIOCTL_USB_STACK_VERSION = 0x220004;
constexpr DWORD CYIOCTL_ALT_SETTING = 0x220008;
constexpr DWORD CYIOCTL_DEVICE_ADDRESS = 0x220010;
constexpr DWORD CYIOCTL_CONTROL_TRANSFER = 0x220020;
constexpr DWORD CYIOCTL_BUFFERED_TRANSFER = 0x220024;
constexpr DWORD CYIOCTL_RESET_PIPE = 0x22002C;
constexpr DWORD CYIOCTL_PORT_RESET = 0x220030;
constexpr DWORD CYIOCTL_TRANSFER_SIZE = 0x220038;
constexpr DWORD CYIOCTL_DEVICE_NAME = 0x22003C;
constexpr DWORD CYIOCTL_FRIENDLY_NAME = 0x220040;
constexpr DWORD CYIOCTL_ABORT_PIPE = 0x220044;
constexpr DWORD CYIOCTL_DIRECT_TRANSFER = 0x22004B;
constexpr DWORD CYIOCTL_DEVICE_SPEED = 0x22004C;

// Speed answers of CYIOCTL_DEVICE_SPEED.
constexpr uint32_t CY_DEVICE_HIGH_SPEED = 2;
constexpr uint32_t CY_DEVICE_SUPER_SPEED = 4;
