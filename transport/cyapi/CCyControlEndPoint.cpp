#include <cstring>

#include "transport/cyapi/CCyUSBEndPoint.h"

namespace {

constexpr LONG kMaxControlLength = 0xFFFF;  // wLength is 16 bits

// Whole seconds, but a time-out under one second still gets one.
uint32_t timeoutSeconds(uint32_t milliseconds) {
    uint32_t seconds = milliseconds / 1000;
    return seconds == 0 && milliseconds > 0 ? 1 : seconds;
}

}  // namespace

CCyControlEndPoint::CCyControlEndPoint(HANDLE driver, uint32_t maxPacket) : CCyUSBEndPoint(driver, nullptr) {
    maxPacketSize = maxPacket;
    transferMode = CyTransferMode::Buffered;
}

PUCHAR CCyControlEndPoint::BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    if (!canBegin(length)) return nullptr;
    if (length > kMaxControlLength) {
        lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    PUCHAR context = newContext(length);
    if (context == nullptr) return nullptr;
    auto* header = reinterpret_cast<CyRequestHeader*>(context);
    header->bmRequestType =
        static_cast<uint8_t>(direction << 7 | ((requestType << 5) & 0x60) | (target & 0x1F));
    header->bRequest = requestCode;
    header->wValue = value;
    header->wIndex = index;
    header->wLength = static_cast<uint16_t>(length);
    header->timeoutSeconds = timeoutSeconds(timeout);
    header->dataOffset = CY_HEADER_SIZE;
    header->dataLength = static_cast<uint32_t>(length);
    // Copied for IN requests too, where the driver ignores it.
    if (buffer != nullptr && length > 0) std::memcpy(context + CY_HEADER_SIZE, buffer, static_cast<size_t>(length));
    isIn = (header->bmRequestType & 0x80) != 0;
    DWORD size = CY_HEADER_SIZE + static_cast<DWORD>(length);
    submit(CYIOCTL_CONTROL_TRANSFER, context, size, context, size, overlapped);
    return context;
}

bool CCyControlEndPoint::ReadRequest(PUCHAR buffer, LONG& length) {
    direction = 1;
    return XferData(buffer, length);
}

bool CCyControlEndPoint::WriteRequest(PUCHAR buffer, LONG& length) {
    direction = 0;
    return XferData(buffer, length);
}
