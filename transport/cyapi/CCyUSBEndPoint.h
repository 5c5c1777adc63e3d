// Endpoint objects of a device on the CyUSB driver. Every transfer is one
// I/O control on the device's overlapped driver handle, preceded by the
// 38-byte request header.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "transport/cyapi/CyRequestHeader.h"

#pragma pack(push, 1)
struct UsbEndpointDescriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bEndpointAddress;
    uint8_t bmAttributes;
    uint16_t wMaxPacketSize;
    uint8_t bInterval;
};
struct UsbSuperSpeedCompanionDescriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;  // 0x30
    uint8_t bMaxBurst;
    uint8_t bmAttributes;
    uint16_t wBytesPerInterval;
};
#pragma pack(pop)
static_assert(sizeof(UsbEndpointDescriptor) == 7 && sizeof(UsbSuperSpeedCompanionDescriptor) == 6,
              "descriptor layouts");

// Per-packet record of an isochronous transfer (no camera uses them).
struct CyIsoPacketInfo {
    uint32_t status;
    uint32_t length;
};

enum class CyTransferMode { Direct, Buffered };

class CCyUSBEndPoint {
public:
    // The descriptor is null for the control endpoint.
    CCyUSBEndPoint(HANDLE driver, const UsbEndpointDescriptor* descriptor,
                   const UsbSuperSpeedCompanionDescriptor* companion = nullptr);
    virtual ~CCyUSBEndPoint() = default;

    HANDLE driverHandle;
    uint8_t descriptorLength = 0;
    uint8_t descriptorType = 0;
    uint8_t address = 0;  // bit 7 = IN
    uint8_t attributes = 0;
    uint8_t interval = 0;
    uint32_t maxPacketSize = 0;
    uint32_t packetsPerFrame = 1;
    uint8_t companionBurst = 0;
    uint8_t companionAttributes = 0;
    uint16_t companionBytesPerInterval = 0;
    uint32_t timeout = 10000;  // milliseconds
    CyTransferMode transferMode = CyTransferMode::Direct;
    bool isIn = false;
    uint32_t usbdStatus = 0;
    uint32_t ntStatus = 0;
    uint32_t bytesTransferred = 0;
    DWORD lastError = 0;

    // Slot order: direct begin, buffered begin, BeginDataXfer, FinishDataXfer.
    virtual PUCHAR BeginDirectXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped);
    virtual PUCHAR BeginBufferedXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped);
    virtual PUCHAR BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) = 0;
    // A transfer still pending is not finished: false, lastError
    // ERROR_IO_INCOMPLETE, and the context stays valid for a later finish.
    virtual bool FinishDataXfer(PUCHAR buffer, LONG& length, OVERLAPPED* overlapped, PUCHAR context,
                                CyIsoPacketInfo* packetInfos = nullptr);

    bool WaitForTransfer(OVERLAPPED* overlapped, ULONG milliseconds);
    bool XferData(PUCHAR buffer, LONG& length, CyIsoPacketInfo* packetInfos = nullptr);
    bool ResetPipe();
    bool AbortPipe();
    void SetTransferSize(ULONG bytes);

protected:
    // False (lastError set) when no transfer can start: no driver handle or
    // a negative length.
    bool canBegin(LONG length);
    // A zeroed context: the header and `dataLength` bytes behind it; null
    // (lastError set) when memory runs out. FinishDataXfer frees it.
    PUCHAR newContext(LONG dataLength);
    // Issues the overlapped I/O control and keeps its last error for the wait.
    void submit(DWORD code, PUCHAR in, DWORD inSize, PUCHAR out, DWORD outSize, OVERLAPPED* overlapped);
    // The bulk, interrupt and isochronous begin: direct or buffered by the mode.
    PUCHAR beginByMode(PUCHAR buffer, LONG length, OVERLAPPED* overlapped);

private:
    // XferData's wait, with the abort on a time-out.
    bool waitForCompletion(OVERLAPPED* overlapped);
};

class CCyControlEndPoint : public CCyUSBEndPoint {
public:
    CCyControlEndPoint(HANDLE driver, uint32_t maxPacketSize);

    uint8_t target = 0;       // 0 device
    uint8_t requestType = 2;  // 2 vendor
    uint8_t direction = 0;    // 0 to device, 1 from device
    uint8_t requestCode = 0;
    uint16_t value = 0;
    uint16_t index = 0;

    PUCHAR BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) override;
    // Set the direction (1 in, 0 out) and run a synchronous transfer.
    bool ReadRequest(PUCHAR buffer, LONG& length);
    bool WriteRequest(PUCHAR buffer, LONG& length);
};

class CCyBulkEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
    PUCHAR BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) override;
};

class CCyInterruptEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
    PUCHAR BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) override;
};

class CCyIsocEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
    PUCHAR BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) override;
};
