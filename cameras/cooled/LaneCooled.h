// The slots the lane cameras fill alike, once: `Camera` derives from
// LaneCooled<itself> (ZRVK83), OverlayLaneCooled<itself> (ZRVK39, ZRVK32PRO)
// or K93Cooled<itself> (ZRVK93, ZRVK93PRO) and gives, besides the hooks of
// CooledFrames.h, its control table (`static const ControlTable&
// Controls()`); the log lines carry its profile's name.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

namespace cooled {

template <class Camera>
class LaneCooled : public ZRVG3COOLBASE {
public:
    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    uint8_t hasHumiditySensor = 0;

    uint32_t IsChipHasFunction(uint32_t controlId) override {
        return Camera::Controls().Availability(*this, controlId);
    }
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override {
        return cooled::OfferedLimits(*this, Camera::Controls(), controlId, min, max, step);
    }
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override {
        return cooled::GetSingleFrame(self(), handle, width, height, bpp, channels, data);
    }
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override {
        return cooled::GetLiveFrame(self(), handle, width, height, bpp, channels, data);
    }
    uint32_t GetChipHumidity(void* handle, double* humidity) override {
        return cooled::ReadHumidity(*this, handle, hasHumiditySensor, humidity, name());
    }
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override {
        return cooled::ReadFPGAVersionBanks(*this, handle, fpgaIndex, buffer);
    }
    void UpdateParameters(void* handle) override {
        cooled::RestartOnNewGeometry(*this, handle, &lastlivex, &lastlivey, &lastlivebits);
    }
    uint32_t SetStreamMode(void* handle, uint8_t mode) override {
        return cooled::TakeStreamMode(*this, handle, mode, name());
    }
    uint16_t GetDDR(void*) override { return cooled::ReportDDR(*this, name()); }
    double GetDDRBufferValue(void* handle) override { return cooled::ReportDDRFill(*this, handle, name()); }
    double GetDDRLevel(void* handle) override {
        return cooled::ReportDDRLevel(*this, name(), [&] { return this->readDDRNum(handle); });
    }
    // The live stream starts again with the next read.
    void ForgetSentSettings() override {
        ZRVG3COOLBASE::ForgetSentSettings();
        lastlivex = lastlivey = lastlivebits = -1;
    }

private:
    Camera& self() { return static_cast<Camera&>(*this); }
    static const char* name() { return Camera::Profile().name; }
};

// What the lane cameras with a frame overlay add: the overlay switch, the
// family's live stop (the reader stopped, the window forgotten) and the
// burst set on the auxiliary bank with the raw FPGA writes; the raw sensor
// write is refused unless the class has one.
template <class Camera>
class OverlayLaneCooled : public LaneCooled<Camera> {
public:
    std::atomic<int32_t> osdmode{0};

    uint32_t StopLiveExposure(void* handle) override { return cooled::StopLiveExposure(*this, handle); }
    uint32_t EnableImageOSD(void*, uint32_t on) override {
        osdmode = static_cast<int32_t>(on);
        return 0;
    }
    uint32_t BurstModeStart(void* handle, uint16_t start) override { return auxburst::Start(*this, handle, start); }
    uint32_t BurstModeEnd(void* handle, uint16_t end) override { return auxburst::End(*this, handle, end); }
    uint32_t EnableBurstCountFun(void* handle, uint8_t on) override { return auxburst::CountFun(*this, handle, on); }
    uint32_t EnableBurstMode(void* handle, uint8_t on) override { return auxburst::Mode(*this, handle, on); }
    uint32_t ResetFrameCounter(void* handle) override { return auxburst::ResetFrameCounter(*this, handle); }
    uint32_t SetBurstIDLE(void* handle) override { return auxburst::SetIdle(*this, handle); }
    uint32_t ReleaseBurstIDLE(void* handle) override { return auxburst::ReleaseIdle(*this, handle); }
    uint32_t SetBurstModePatchNumber(void* handle, uint32_t value) override {
        return burst::PatchNumber(*this, handle, value);
    }
    uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) override {
        return auxburst::WriteFPGA(*this, handle, fpga, reg, value);
    }
    uint32_t SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) override { return FAILED; }
};

constexpr uint32_t K93_WIDTH = 4096, K93_HEIGHT = 4118;

// What ZRVK93 and ZRVK93PRO add alike: the speed of live video (0 sent in
// single-frame mode, the speed kept), any depth taken with the reader following at once, the whole
// output always sent (the region cut on the host), 16-bit live frames of 12
// significant bits, and the DDR switch.
template <class Camera>
class K93Cooled : public OverlayLaneCooled<Camera> {
public:
    uint32_t SetChipExposeTime(void* handle, double microseconds) override {
        return cooled::SendExposure(*this, handle, microseconds);
    }
    // Live video's speed, kept in single-frame mode (which runs at 0).
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override {
        this->camspeed = speed;
        this->LowLevelA1(handle, static_cast<uint8_t>(this->streammode == 1 ? speed : 0));
        return 0;
    }
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override {
        this->cambits = this->chipoutputbits = bits;
        this->LowLevelA7(handle, bits == 16 ? 1 : 0);
        UpdateParameters(handle);
        return 0;
    }
    // By the mode, which the live start's set-up takes the output depth from.
    double GetOutputBits() override {
        if (this->cambits == 8) return 8;
        return this->streammode == 1 ? 12 : 16;
    }
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override {
        const CooledProfile& p = Camera::Profile();
        return cooled::SetWholeOutputWindow(*this, handle, p.name, p.outputWidth, K93_HEIGHT, x, y, xsize, ysize);
    }
    // The output depth becomes 12, so the next call finds it changed and
    // sets the reader up once more.
    void UpdateParameters(void* handle) override {
        cooled::RestartOnNewGeometry(*this, handle, &this->lastlivex, &this->lastlivey, &this->lastlivebits, true);
    }
    uint32_t SetDDR(void* handle, double on) override {
        return cooled::TakeDDRSwitch(*this, on == 1.0, [&] { return cooled::SendDDRSwitch(*this, handle, on); });
    }
    // Any sensor number: the register gets the value's low byte.
    uint32_t SetWriteCMOS(void* handle, uint8_t, uint16_t reg, uint16_t value) override {
        this->WriteCMOSRegB8(handle, reg, static_cast<uint8_t>(value));
        return 0;
    }
};

}  // namespace cooled
