// The outside virtual-camera component: its identifiers and the interface
// the library calls. The component fixes the method positions; the library
// never calls the slots named Reserved, which are declared only so that the
// others keep their positions.
#pragma once

#include <cstdint>

#include "platform/com.h"

constexpr CLSID CLSID_VirtualCam = {0x61E348C4, 0xCEA8, 0x48B6, {0xA7, 0xAE, 0x87, 0xB6, 0xD0, 0x45, 0x90, 0xAE}};
constexpr IID IID_IVirtualCam = {0x7DA47CCB, 0x2362, 0x48AA, {0x98, 0x96, 0x52, 0x0C, 0xBE, 0x44, 0xEF, 0xF7}};

struct IVirtualCam : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT get_CurrentVideoPosition(double* position) = 0;  // 9
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT get_CurrentVideoDuration(double* duration) = 0;  // 11
    virtual HRESULT PlayVideoDevice(uint32_t device) = 0;            // 12
    virtual HRESULT get_IsPlaying(VARIANT_BOOL* playing) = 0;        // 13
    virtual HRESULT Stop() = 0;                                      // 14
    // 8-bit blue-green-red triples.
    virtual HRESULT PlayBuffer(uint8_t* pixels, uint32_t width, uint32_t height) = 0;  // 15
    virtual HRESULT PlayBufferEx(VARIANT picture, uint32_t width, uint32_t height) = 0;  // 16
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT StopPlay() = 0;                             // 18
    virtual HRESULT put_DefaultSettingValue(uint32_t value) = 0;  // 19
    virtual HRESULT put_DefaultSettingSwitch(uint8_t on) = 0;     // 20
    virtual HRESULT put_DeviceName(BSTR name) = 0;                // 21
    virtual HRESULT AddOverlay(VARIANT picture, uint32_t x, uint32_t y, int32_t width, int32_t height,
                               int32_t mode) = 0;  // 22
    virtual HRESULT AddText(BSTR text, BSTR font, uint32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                            int32_t g, int32_t h) = 0;  // 23

protected:
    ~IVirtualCam() = default;
};

// Hands a frame the live path just delivered to the record's virtual camera,
// when one was created for the record and the camera's output is switched
// on. The frame is turned upside down first; 8-bit grey frames are played as
// three equal channels, other formats are only logged.
void VirtualCamPlayLiveFrame(uint32_t index, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t bpp,
                             uint32_t channels);
