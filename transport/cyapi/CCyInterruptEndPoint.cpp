// Interrupt transfers take the same forms as bulk ones.
#include "transport/cyapi/CCyUSBEndPoint.h"

PUCHAR CCyInterruptEndPoint::BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    return beginByMode(buffer, length, overlapped);
}
