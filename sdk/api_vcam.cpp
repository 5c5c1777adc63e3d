// The virtual-camera exports: one outside component per camera record,
// created by its class id and driven through its interface. The component's
// own results are not examined; only a missing component (or a failed
// creation) answers ZORVEX_ERROR.
#include <cstring>
#include <mutex>

#include "sdk/AnsiBstr.h"
#include "sdk/ExportGuard.h"
#include "sdk/VirtualCam.h"
#include "zorvex.h"

namespace {

constexpr DWORD INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr char DEVICE_NAME[] = "ZORVEX Camera(WDM)";
// What the component wants for an overlay's size and mode.
constexpr int32_t OVERLAY_WIDTH = 10;
constexpr int32_t OVERLAY_HEIGHT = 10;
constexpr int32_t OVERLAY_MODE = 0;

static_assert(sizeof(zorvex_variant) == sizeof(VARIANT) && alignof(zorvex_variant) == alignof(VARIANT),
              "the public VARIANT has the platform's layout");

// Runs `call` on the record's component; ZORVEX_ERROR for a null or unknown
// handle or a record without one. The camera's state is not checked: the
// component lives beside the camera, not through it.
template <class Call>
uint32_t withComponent(const void* handle, Call&& call) {
    return exportGuard<uint32_t>(handle, ZORVEX_ERROR, notChecked<uint32_t>(), notChecked<uint32_t>(),
                                 [&](uint32_t index) {
                                     const std::lock_guard<std::mutex> hold(cydev[index].vcamlock);
                                     IVirtualCam* component = cydev[index].vcam.get();
                                     if (component == nullptr) return ZORVEX_ERROR;
                                     call(*component);
                                     return ZORVEX_SUCCESS;
                                 });
}

// The interface pointer is cleared before it is released, so nothing uses a
// released component.
void releaseComponent(CYDEV& record) {
    const std::lock_guard<std::mutex> hold(record.vcamlock);
    IVirtualCam* component = record.vcam.exchange(nullptr);
    if (component != nullptr) component->Release();
}

}  // namespace

// A component the record already has is released before the new one is made.
extern "C" ZORVEX_API uint32_t VirutalCamInit(zorvex_handle* handle) {
    const AnsiBstr name(DEVICE_NAME);
    if (name.failed()) return ZORVEX_ERROR;
    return exportGuard<uint32_t>(handle, ZORVEX_ERROR, notChecked<uint32_t>(), notChecked<uint32_t>(),
                                 [&](uint32_t index) {
                                     releaseComponent(cydev[index]);
                                     void* object = nullptr;
                                     const HRESULT created =
                                         CoCreateInstance(CLSID_VirtualCam, nullptr, INPROC, IID_IVirtualCam, &object);
                                     if (created < 0 || object == nullptr) return ZORVEX_ERROR;
                                     auto* component = static_cast<IVirtualCam*>(object);
                                     const std::lock_guard<std::mutex> hold(cydev[index].vcamlock);
                                     // Another Init may have stored one meanwhile.
                                     IVirtualCam* previous = cydev[index].vcam.exchange(component);
                                     if (previous != nullptr) previous->Release();
                                     component->put_DeviceName(name.get());
                                     return ZORVEX_SUCCESS;
                                 });
}

extern "C" ZORVEX_API uint32_t VirualCamRelease(zorvex_handle* handle) {
    return exportGuard<uint32_t>(handle, ZORVEX_ERROR, notChecked<uint32_t>(), notChecked<uint32_t>(),
                                 [&](uint32_t index) {
                                     if (cydev[index].vcam.get() == nullptr) return ZORVEX_ERROR;
                                     releaseComponent(cydev[index]);
                                     return ZORVEX_SUCCESS;
                                 });
}

extern "C" ZORVEX_API uint32_t VirualCamPlayVideoDevice(zorvex_handle* handle, uint32_t device) {
    return withComponent(handle, [&](IVirtualCam& component) { component.PlayVideoDevice(device); });
}

extern "C" ZORVEX_API uint32_t VirualCamPlayBuffer(zorvex_handle* handle, uint8_t* pixels, uint32_t width,
                                                   uint32_t height) {
    return withComponent(handle, [&](IVirtualCam& component) { component.PlayBuffer(pixels, width, height); });
}

// The caller keeps its VARIANT: the component receives a copy by value.
extern "C" ZORVEX_API uint32_t VirualCamPlayBufferEx(zorvex_handle* handle, zorvex_variant picture, uint32_t width,
                                                     uint32_t height) {
    return withComponent(handle, [&](IVirtualCam& component) {
        VARIANT copy;
        std::memcpy(&copy, &picture, sizeof copy);
        component.PlayBufferEx(copy, width, height);
    });
}

extern "C" ZORVEX_API uint32_t VirualCamAddOverlay(zorvex_handle* handle, uint8_t on, int32_t, uint32_t x,
                                                   uint32_t y) {
    return withComponent(handle, [&](IVirtualCam& component) {
        if (on == 0) return;
        VARIANT empty;
        VariantInit(&empty);
        component.AddOverlay(empty, x, y, OVERLAY_WIDTH, OVERLAY_HEIGHT, OVERLAY_MODE);
    });
}

// Off clears the text: two empty strings and zeros.
extern "C" ZORVEX_API uint32_t VirualCamAddText(zorvex_handle* handle, uint8_t on, const char* text, const char* font,
                                                uint32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                                int32_t g, int32_t h) {
    const AnsiBstr first(on != 0 ? text : nullptr);
    const AnsiBstr second(on != 0 ? font : nullptr);
    if (first.failed() || second.failed()) return ZORVEX_ERROR;
    return withComponent(handle, [&](IVirtualCam& component) {
        if (on != 0) {
            component.AddText(first.get(), second.get(), a, b, c, d, e, f, g, h);
        } else {
            component.AddText(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        }
    });
}

extern "C" ZORVEX_API uint32_t VirualCamStopPlay(zorvex_handle* handle) {
    return withComponent(handle, [&](IVirtualCam& component) {
        component.Stop();
        component.StopPlay();
    });
}

extern "C" ZORVEX_API uint32_t VirualCamChnageDefaultSettings(zorvex_handle* handle, uint32_t value, uint8_t on) {
    return withComponent(handle, [&](IVirtualCam& component) {
        component.put_DefaultSettingSwitch(on);
        component.put_DefaultSettingValue(value);
    });
}

extern "C" ZORVEX_API uint32_t VirtualCamGet_CurrentVideoDuration(zorvex_handle* handle, double* duration) {
    return withComponent(handle, [&](IVirtualCam& component) { component.get_CurrentVideoDuration(duration); });
}

extern "C" ZORVEX_API uint32_t VirtualCamGet_CurrentVideoPosition(zorvex_handle* handle, double* position) {
    return withComponent(handle, [&](IVirtualCam& component) { component.get_CurrentVideoPosition(position); });
}

// Playing only when the component answers VARIANT_TRUE.
extern "C" ZORVEX_API uint32_t VirtualCamGet_IsPlaying(zorvex_handle* handle, bool* playing) {
    return withComponent(handle, [&](IVirtualCam& component) {
        VARIANT_BOOL value = VARIANT_FALSE;
        component.get_IsPlaying(&value);
        if (playing != nullptr) *playing = value == VARIANT_TRUE;
    });
}
