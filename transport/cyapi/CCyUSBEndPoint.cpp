#include "transport/cyapi/CCyUSBEndPoint.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "transport/cyapi/CyDriverCall.h"

namespace {

constexpr uint8_t kIsochronous = 1;
// After aborting a timed-out transfer, how long it gets to complete before
// the pipe is aborted again.
constexpr DWORD kAbortGraceMs = 50;

}  // namespace

CCyUSBEndPoint::CCyUSBEndPoint(HANDLE driver, const UsbEndpointDescriptor* descriptor,
                               const UsbSuperSpeedCompanionDescriptor* companion)
    : driverHandle(driver) {
    if (descriptor == nullptr) return;
    descriptorLength = descriptor->bLength;
    descriptorType = descriptor->bDescriptorType;
    address = descriptor->bEndpointAddress;
    attributes = descriptor->bmAttributes;
    interval = descriptor->bInterval;
    isIn = (address & 0x80) != 0;
    const uint16_t w = descriptor->wMaxPacketSize;
    packetsPerFrame = ((w >> 11) & 3) + 1u;
    maxPacketSize = (w & 0x7FFu) * packetsPerFrame;
    if (companion == nullptr) return;
    companionBurst = companion->bMaxBurst;
    companionAttributes = companion->bmAttributes;
    companionBytesPerInterval = companion->wBytesPerInterval;
    maxPacketSize *= companionBurst + 1u;
    if ((attributes & 3) == kIsochronous) maxPacketSize *= (companionAttributes & 3) + 1u;
}

bool CCyUSBEndPoint::canBegin(LONG length) {
    if (driverHandle == INVALID_HANDLE_VALUE || driverHandle == nullptr) {
        lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (length < 0) {
        lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    return true;
}

PUCHAR CCyUSBEndPoint::newContext(LONG dataLength) {
    PUCHAR context = new (std::nothrow) UCHAR[CY_HEADER_SIZE + static_cast<size_t>(dataLength)]();
    if (context == nullptr) lastError = ERROR_NOT_ENOUGH_MEMORY;
    return context;
}

void CCyUSBEndPoint::submit(DWORD code, PUCHAR in, DWORD inSize, PUCHAR out, DWORD outSize,
                            OVERLAPPED* overlapped) {
    BOOL ok = DeviceIoControl(driverHandle, code, in, inSize, out, outSize, nullptr, overlapped);
    lastError = ok ? ERROR_SUCCESS : GetLastError();
}

PUCHAR CCyUSBEndPoint::BeginDirectXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    if (!canBegin(length)) return nullptr;
    PUCHAR context = newContext(0);
    if (context == nullptr) return nullptr;
    // No time-out in the header: the driver times out control transfers only.
    reinterpret_cast<CyRequestHeader*>(context)->endpointAddress = address;
    isIn = (address & 0x80) != 0;
    submit(CYIOCTL_DIRECT_TRANSFER, context, CY_HEADER_SIZE, buffer, static_cast<DWORD>(length), overlapped);
    return context;
}

PUCHAR CCyUSBEndPoint::BeginBufferedXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    if (!canBegin(length)) return nullptr;
    PUCHAR context = newContext(length);
    if (context == nullptr) return nullptr;
    auto* header = reinterpret_cast<CyRequestHeader*>(context);
    header->endpointAddress = address;
    header->dataOffset = CY_HEADER_SIZE;
    header->dataLength = static_cast<uint32_t>(length);
    if (buffer != nullptr && length > 0) std::memcpy(context + CY_HEADER_SIZE, buffer, static_cast<size_t>(length));
    isIn = (address & 0x80) != 0;
    DWORD size = CY_HEADER_SIZE + static_cast<DWORD>(length);
    submit(CYIOCTL_BUFFERED_TRANSFER, context, size, context, size, overlapped);
    return context;
}

PUCHAR CCyUSBEndPoint::beginByMode(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    return transferMode == CyTransferMode::Direct ? BeginDirectXfer(buffer, length, overlapped)
                                                  : BeginBufferedXfer(buffer, length, overlapped);
}

bool CCyUSBEndPoint::FinishDataXfer(PUCHAR buffer, LONG& length, OVERLAPPED* overlapped, PUCHAR context,
                                    CyIsoPacketInfo* packetInfos) {
    const DWORD requested = length > 0 ? static_cast<DWORD>(length) : 0;
    length = 0;
    bytesTransferred = 0;
    if (context == nullptr) return false;
    DWORD returned = 0;
    BOOL ok = overlapped != nullptr && GetOverlappedResult(driverHandle, overlapped, &returned, FALSE);
    if (!ok) lastError = overlapped != nullptr ? GetLastError() : ERROR_INVALID_PARAMETER;
    if (!ok && lastError == ERROR_IO_INCOMPLETE) {
        // The driver still owns the header (it writes the status words into it
        // when it completes) and the buffer: freeing the context now would
        // hand the driver freed memory. It stays the caller's, to be finished
        // once the transfer completed.
        ZLOG("ZORVEX|CCyUSBEndPoint|FinishDataXfer|transfer on 0x%x still pending, context kept", address);
        return false;
    }
    const auto* header = reinterpret_cast<const CyRequestHeader*>(context);
    // Packed fields are read into locals: no reference may bind to them.
    const DWORD offset = header->dataOffset;
    const DWORD dataLength = header->dataLength;
    const bool buffered = offset != 0;
    DWORD got = returned > offset ? returned - offset : 0;
    got = std::min(got, buffered ? dataLength : requested);
    usbdStatus = header->usbdStatus;
    ntStatus = header->ntStatus;
    const bool in = ((header->bmRequestType | header->endpointAddress) & 0x80) != 0;
    if (buffered && in && buffer != nullptr && got > 0) std::memcpy(buffer, context + CY_HEADER_SIZE, got);
    const DWORD contextSize = CY_HEADER_SIZE + (buffered ? dataLength : 0);
    const uint64_t recordsEnd = uint64_t{header->isoPacketOffset} + header->isoPacketLength;
    if (packetInfos != nullptr && header->isoPacketLength > 0 && recordsEnd <= contextSize) {
        std::memcpy(packetInfos, context + header->isoPacketOffset,
                    header->isoPacketLength / sizeof(CyIsoPacketInfo) * sizeof(CyIsoPacketInfo));
    }
    const bool succeeded = ok && usbdStatus == 0 && ntStatus == 0;
    delete[] context;
    length = static_cast<LONG>(got);
    bytesTransferred = got;
    return succeeded;
}

bool CCyUSBEndPoint::WaitForTransfer(OVERLAPPED* overlapped, ULONG milliseconds) {
    if (lastError == ERROR_SUCCESS) return true;
    if (lastError != ERROR_IO_PENDING || overlapped == nullptr) return false;
    return WaitForSingleObject(overlapped->hEvent, milliseconds) == WAIT_OBJECT_0;
}

bool CCyUSBEndPoint::XferData(PUCHAR buffer, LONG& length, CyIsoPacketInfo* packetInfos) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        lastError = GetLastError();
        length = 0;
        bytesTransferred = 0;
        return false;
    }
    PUCHAR context = BeginDataXfer(buffer, length, &overlapped);
    const bool waited = context != nullptr && waitForCompletion(&overlapped);
    // Always finished, so that the context is freed.
    const bool finished = FinishDataXfer(buffer, length, &overlapped, context, packetInfos);
    CloseHandle(overlapped.hEvent);
    return waited && finished;
}

bool CCyUSBEndPoint::waitForCompletion(OVERLAPPED* overlapped) {
    if (lastError == ERROR_SUCCESS) return true;
    if (lastError != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(overlapped->hEvent, timeout) == WAIT_OBJECT_0) return true;
    // Timed out. The transfer must end before its buffers go back to the
    // caller, hence the abort (a second one should the first be lost) and
    // the wait without a limit.
    AbortPipe();
    const DWORD grace = WaitForSingleObject(overlapped->hEvent, kAbortGraceMs);
    if (grace == WAIT_OBJECT_0) return true;
    if (grace != WAIT_TIMEOUT && grace != WAIT_FAILED) return false;
    AbortPipe();
    return WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_OBJECT_0;
}

bool CCyUSBEndPoint::ResetPipe() {
    uint8_t pipe = address;
    return CyDriverCall(driverHandle, CYIOCTL_RESET_PIPE, &pipe, sizeof pipe, nullptr, 0);
}

bool CCyUSBEndPoint::AbortPipe() {
    uint8_t pipe = address;
    return CyDriverCall(driverHandle, CYIOCTL_ABORT_PIPE, &pipe, sizeof pipe, nullptr, 0);
}

void CCyUSBEndPoint::SetTransferSize(ULONG bytes) {
    if (driverHandle == INVALID_HANDLE_VALUE || driverHandle == nullptr || maxPacketSize == 0) return;
    uint64_t rounded = (uint64_t{bytes} + maxPacketSize - 1) / maxPacketSize * maxPacketSize;
    if (rounded > UINT32_MAX) rounded -= maxPacketSize;  // the largest multiple that fits
    CyTransferSizeRecord record{address, static_cast<uint32_t>(rounded)};
    CyDriverCall(driverHandle, CYIOCTL_TRANSFER_SIZE, &record, sizeof record, &record, sizeof record);
}
