// The two display conversions as exports: they need an open camera but use
// none of its state.
#include "sdk/AccessoryForward.h"
#include "zorvex.h"

extern "C" ZORVEX_API void Bits16ToBits8(zorvex_handle* handle, uint16_t* src, uint8_t* dst, uint32_t width,
                                         uint32_t height, uint16_t black, uint16_t white) {
    standardGuard(handle, [&](uint32_t) {
        ZRVBASE::Bit16To8_Stretch(src, dst, width, height, black, white);
        return 0u;
    });
}

extern "C" ZORVEX_API void HistInfo192x130(zorvex_handle* handle, uint32_t width, uint32_t height, uint8_t* frame,
                                           uint8_t* out) {
    standardGuard(handle, [&](uint32_t) {
        ZRVBASE::HistInfo(width, height, frame, out);
        return 0u;
    });
}
