// Isochronous endpoints get the same begin forms; no camera uses them, and
// their packet records are only copied when FinishDataXfer is asked to.
#include "transport/cyapi/CCyUSBEndPoint.h"

PUCHAR CCyIsocEndPoint::BeginDataXfer(PUCHAR buffer, LONG length, OVERLAPPED* overlapped) {
    return beginByMode(buffer, length, overlapped);
}
