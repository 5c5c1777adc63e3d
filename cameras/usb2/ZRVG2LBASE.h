// The cameras on the 1280 x 960 sensor with 16-bit register addresses. The
// setters compute register values into a shadow; UpdateParameters writes
// the whole set when any value differs from what was last written (all of
// it when the stream starts). The family base runs it at every stream start
// and, while the stream runs, before a frame when a setting changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cameras/usb2/ZRVG2BASE.h"

class ZRVG2LBASE : public ZRVG2BASE {
public:
    ZRVG2LBASE();
    ~ZRVG2LBASE() override;

    static constexpr uint32_t NEVER_WRITTEN = 0xFFFFFFFFu;
    // The sensor's sequencer program: 276 words for register 0x3086.
    static constexpr size_t SEQUENCER_WORDS = 276;
    static const uint16_t SEQUENCER[SEQUENCER_WORDS];

    // A register of the shadow: what the setters computed and what was last
    // sent (NEVER_WRITTEN before the first write).
    struct ShadowEntry {
        uint16_t reg;
        uint32_t value;
        uint32_t written;
    };
    // The entries in their write order (the colour gains before the global
    // gain; the integration time last).
    static constexpr size_t SHADOW_ENTRIES = 22;
    ShadowEntry shadow[SHADOW_ENTRIES];
    // The entry of a register (the write order's register list holds it).
    ShadowEntry& Shadow(uint16_t reg);
    uint32_t ShadowValue(uint16_t reg) const;

    double pllratio = 1.0;
    int32_t longexposure = 1;
    int32_t lastlongexposure = 1;
    uint32_t longexcess = 0;  // microseconds beyond the sensor's longest exposure
    uint32_t lastlongexcess = 0;
    uint32_t oldchipoutputbits = 0;  // the depth the transfer-bits request last set
    uint32_t lastspeed = 0xFFFFFFFFu;

    void InitCmos(void* handle) override;
    // A camera opened again may have lost its speed: the next start sends it.
    uint32_t DisConnectCamera(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    double GetChipCoolTemp(void* handle) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;

    // Speed index 0..2: the PLL multiplier entries; answers the ratio (0
    // for another index, which changes nothing).
    double SetPll(void* handle, uint32_t index);
    // Pixel clock (MHz) of the depth and speed on the wire.
    double PixelClockMHz() const;

protected:
    const char* LogName() const override { return "ZRVG2LBASE"; }
    bool LogsLiveReads() const override { return true; }
    // The whole shadow: the setters computed the settings in force.
    void SendStartSettings(void* handle, bool regain) override;
    // A shadow entry, the speed, the depth on the wire or the long exposure
    // whose write failed.
    bool SettingsUnsent() const override;
    bool SingleSwapsOnly12() const override { return true; }

    // The mono gain ladder: 0x3EE4, 0x30B0 bits 5..4 and the base value,
    // capped at `cap`; false for a gain between rungs (nothing changes).
    bool GainLadder(double gain, uint32_t cap, uint32_t* base);
    // The line length of the traffic and read-out width.
    uint32_t LineLength(uint32_t traffic) const;
    // Writes every shadow entry of the camera's kind to the sensor.
    void WriteShadow(void* handle);
};

class ZRVG2L_M : public ZRVG2LBASE {
public:
    ZRVG2L_M();
    ~ZRVG2L_M() override;
};

class ZRVG2L_C : public ZRVG2LBASE {
public:
    ZRVG2L_C();
    uint32_t SetChipGain(void* handle, double gain) override;
};

// Its traffic and speed are fixed by the stream mode: each reports the one
// value it takes.
class AXISFINDER : public ZRVG2LBASE {
public:
    static constexpr uint32_t LIVE_TRAFFIC = 100;

    AXISFINDER();
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
};
