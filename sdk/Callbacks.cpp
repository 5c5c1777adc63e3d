#include "sdk/Callbacks.h"

namespace zcallback {
std::atomic<ZORVEXCallBack> callback{nullptr};
std::atomic<int32_t> mode{SYNCHRONOUS};
std::atomic<uint8_t> quit{0};
}  // namespace zcallback

// The callback is read once, just before the call, so a registration that
// changes meanwhile never leaves a null function to call.
uint32_t FireZORVEXEvent(void* handle, uint32_t event, uint64_t param, void* ptr) {
    const ZORVEXCallBack fn = zcallback::callback.load();
    if (fn == nullptr) return ZORVEX_ERROR;
    return fn(static_cast<zorvex_handle*>(handle), event, param, ptr);
}
