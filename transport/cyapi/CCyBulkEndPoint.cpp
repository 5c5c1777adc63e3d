// Bulk transfers: direct by default (the caller's buffer is the driver's
// output), buffered on request.
#include "transport/cyapi/CCyUSBEndPoint.h"

PUCHAR CCyBulkEndPoint::BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    return beginByMode(buffer, length, overlapped);
}
