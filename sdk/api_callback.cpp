// Callback registration and caller-sent messages.
#include "sdk/Callbacks.h"

extern "C" ZORVEX_API uint32_t SetZORVEXCallBack(ZORVEXCallBack fn, int32_t mode) {
    if (fn == nullptr) return ZORVEX_ERROR;
    zcallback::callback = fn;
    zcallback::mode = mode == 0 ? zcallback::SYNCHRONOUS : mode;
    return 0;
}

extern "C" ZORVEX_API uint32_t SendZORVEXMessage(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr) {
    return FireZORVEXEvent(handle, event, param, ptr);
}
