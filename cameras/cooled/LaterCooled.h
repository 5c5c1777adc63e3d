// The operations the six later large cooled models share, once, over the
// model's row of constants (`Camera::Model()`, a cooled::LaterModel) and its
// members (readmode and the margins; rightskip and bottomskip where it has
// them). A model derives from LaterCooled<itself> and adds what is its own.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/LaterModel.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

namespace cooled {

namespace detail {
template <class C>
auto rightSkip(const C& c, int) -> decltype(uint32_t(c.rightskip)) {
    return c.rightskip;
}
template <class C>
uint32_t rightSkip(const C&, long) {
    return 0;
}
template <class C>
auto bottomSkip(const C& c, int) -> decltype(uint32_t(c.bottomskip)) {
    return c.bottomskip;
}
template <class C>
uint32_t bottomSkip(const C&, long) {
    return 0;
}
}  // namespace detail

template <class Camera>
class LaterCooled : public ZRVG3COOLBASE {
public:
    static const CooledProfile& Profile() { return Camera::Model().profile; }

    // The DDR reader with the TALO level encoding; non-zero at the deadline.
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
        return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, DDR_UNIT, 1, rawarray, 1);
    }
    // No re-alignment unless the model has one.
    void PixelReAlignment(uint32_t, uint32_t, uint32_t) {}

    uint32_t InitChipRegs(void* handle) override {
        return LaterInitChipRegs(*this, handle, Camera::Model(), margins());
    }
    uint32_t SetChipOffset(void* handle, double offset) override {
        return LaterSetOffset(*this, handle, Camera::Model(), offset);
    }
    uint32_t SetChipExposeTime(void* handle, double microseconds) override {
        return SendExposure(*this, handle, microseconds);
    }
    uint32_t SetChipGain(void* handle, double gain) override {
        return LaterSetGain(*this, handle, Camera::Model(), self().readmode, gain);
    }
    // The balance travels in the gain block.
    uint32_t SetChipWBRed(void* handle, double value) override {
        camred2green = value;
        SetChipGain(handle, camgain);
        return 0;
    }
    uint32_t SetChipWBGreen(void* handle, double value) override {
        camgreen = value;
        SetChipGain(handle, camgain);
        return 0;
    }
    uint32_t SetChipWBBlue(void* handle, double value) override {
        camblue2green = value;
        SetChipGain(handle, camgain);
        return 0;
    }
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override {
        return OfferedLimits(*this, Camera::Model().limits(), controlId, min, max, step);
    }
    uint32_t IsChipHasFunction(uint32_t controlId) override {
        return Camera::Model().list().Availability(*this, controlId);
    }
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override {
        return LaterSetResolution(*this, handle, Camera::Model(), margins(), x, y, xsize, ysize);
    }
    uint32_t BeginSingleExposure(void* handle) override { return cooled::BeginSingleExposure(self(), handle); }
    uint32_t BeginLiveExposure(void* handle) override {
        ReinitForStreamMode(*this, handle, 1, "cooled");
        if (!RegionInOutput(*this)) return FAILED;  // no pixel of the region inside the margins
        return cooled::BeginLiveExposure(*this, handle);
    }
    uint32_t StopLiveExposure(void* handle) override { return cooled::StopLiveExposure(*this, handle); }
    uint32_t SetStreamMode(void* handle, uint8_t mode) override {
        return TakeStreamMode(*this, handle, mode, Profile().name);
    }
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override {
        return SendUSBTraffic(*this, handle, traffic);
    }
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override {
        return cooled::SetChipBitsMode(*this, handle, bits);
    }
    uint32_t SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) override {
        const uint32_t answer = ChooseBins(*this, xbin, ybin);
        LaterBinAreas(*this, Camera::Model(), margins());
        return answer;
    }
    // An output without margins is all light-sensitive: the area is the
    // region delivered (the whole image before one is programmed).
    void EffectiveArea(uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) const override {
        if (HasMargins(Camera::Model(), margins()) || !RegionDelivered(*this, x, y, sizex, sizey)) {
            ZRVG3COOLBASE::EffectiveArea(x, y, sizex, sizey);
        }
    }
    uint32_t SetFocusSetting(void*, uint32_t, uint32_t) override {
        usb3shared::FocusWindow(*this);
        return 0;
    }
    uint32_t GetZORVEXNumberOfReadModes(void*, uint32_t* count) override { return modes().Number(count); }
    uint32_t GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) override {
        return modes().Resolution(mode, width, height);
    }
    uint32_t GetZORVEXReadModeName(void*, uint32_t mode, char* name) override { return modes().Name(mode, name); }
    uint32_t SetZORVEXReadMode(void*, uint32_t mode) override { return modes().Set(mode, &self().readmode); }
    uint32_t GetZORVEXReadMode(void*, uint32_t* mode) override {
        if (mode != nullptr) *mode = static_cast<uint32_t>(self().readmode);
        return 0;
    }
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override {
        return cooled::GetLiveFrame(self(), handle, width, height, bpp, channels, data);
    }
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override {
        return cooled::GetSingleFrame(self(), handle, width, height, bpp, channels, data);
    }
    uint32_t SetDDR(void* handle, double on) override {
        return TakeDDRSwitch(*this, on != 0, [&] { return SendDDR(*this, handle, on); });
    }
    // Buffers for the whole output, whichever image the init left.
    uint32_t GetChipMemoryLength() override {
        return MemoryLengthFor(Camera::Model().window.width, Camera::Model().window.height);
    }

    uint32_t ResetParameters(void* handle) { return LaterResetParameters(*this, handle); }

protected:
    Margins margins() const {
        const Camera& c = self();
        return {c.leftmargin, c.rightmargin,  detail::rightSkip(c, 0),
                c.topmargin,  c.bottommargin, detail::bottomSkip(c, 0)};
    }

private:
    Camera& self() { return static_cast<Camera&>(*this); }
    const Camera& self() const { return static_cast<const Camera&>(*this); }
    // The listed modes, of the window in force where the model says so.
    ReadModes modes() const {
        ReadModes r = Camera::Model().modes;
        if (Camera::Model().modesReportWindow) {
            r.width = camx;
            r.height = camy;
        }
        return r;
    }
};

}  // namespace cooled
