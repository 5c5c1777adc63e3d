// Exports kept for programs written against earlier versions of the
// library; the work they named is done elsewhere now, so they do nothing.
#include "zorvex.h"

extern "C" ZORVEX_API uint32_t OSXInitZORVEXFirmware(const char*) { return ZORVEX_ERROR; }

extern "C" ZORVEX_API uint32_t OSXInitZORVEXFirmwareArray(const uint8_t*, uint32_t) { return ZORVEX_ERROR; }

extern "C" ZORVEX_API uint32_t SetZORVEXTrigerMode(zorvex_handle*, uint32_t) { return ZORVEX_ERROR; }

extern "C" ZORVEX_API void SetZORVEXBufferNumber(zorvex_handle*, uint32_t) {}

extern "C" ZORVEX_API uint32_t ZORVEXLibusbBulkTransfer(zorvex_handle*, uint8_t, uint8_t*, uint32_t, int32_t*,
                                                        uint32_t) {
    return 0;
}
