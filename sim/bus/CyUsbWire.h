// What the CyUSB kernel driver sees of its callers, written down from the
// driver's side: the 38-byte request header, the transfer-size record, the
// I/O control codes and the device-interface class. The simulator keeps its
// own copy so that a wrong value on the library's side fails the tests
// instead of agreeing with itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace sim {
namespace cywire {

#pragma pack(push, 1)
struct RequestHeader {
    uint8_t bmRequestType;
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

struct TransferSizeRecord {
    uint8_t endpointAddress;
    uint32_t size;
};
#pragma pack(pop)

static_assert(sizeof(RequestHeader) == 38 && offsetof(RequestHeader, endpointAddress) == 13 &&
                  offsetof(RequestHeader, ntStatus) == 14 && offsetof(RequestHeader, dataOffset) == 30,
              "request header layout");
static_assert(sizeof(TransferSizeRecord) == 5, "transfer-size record");

constexpr GUID kInterfaceClass = {0xAE18AA60, 0x7F6A, 0x11D4, {0x97, 0xDD, 0x00, 0x01, 0x02, 0x29, 0xB9, 0x59}};

constexpr DWORD kDriverVersion = 0x220000;
constexpr DWORD kUsbStackVersion = 0x220004;
constexpr DWORD kAltSetting = 0x220008;
constexpr DWORD kDeviceAddress = 0x220010;
constexpr DWORD kControlTransfer = 0x220020;
constexpr DWORD kBufferedTransfer = 0x220024;
constexpr DWORD kResetPipe = 0x22002C;
constexpr DWORD kPortReset = 0x220030;
constexpr DWORD kTransferSize = 0x220038;
constexpr DWORD kDeviceName = 0x22003C;
constexpr DWORD kFriendlyName = 0x220040;
constexpr DWORD kAbortPipe = 0x220044;
constexpr DWORD kDirectTransfer = 0x22004B;
constexpr DWORD kDeviceSpeed = 0x22004C;

// Answers of kDeviceSpeed.
constexpr uint32_t kHighSpeed = 2;
constexpr uint32_t kSuperSpeed = 4;

}  // namespace cywire
}  // namespace sim
