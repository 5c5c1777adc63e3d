// The 2592 x 1944 (colour and mono) and 2048 x 1536 colour cameras: one
// sensor register map (8-bit numbers), one exposure arithmetic that hands the
// whole of a long exposure to the camera, four-channel colour gains with an
// analog range and a digital factor. A new read-out set while the stream
// runs restarts it (FollowReadout).
#pragma once

#include <cstdint>

#include "cameras/usb2/ZRVG2BASE.h"

// What the three models share.
class ZRVG2PBASE : public ZRVG2BASE {
public:
    // The exposure setter of the three models.
    uint32_t ExposeSensor(void* handle, double microseconds);
    // The minimum horizontal blanking by column and row bin (a bin of 3 uses
    // the last column or row).
    static uint32_t MinimumBlanking(uint32_t columnBin, uint32_t rowBin);
    // Colour gain registers for gain g and the red and blue factors.
    struct ColourGains {
        uint16_t green, red, blue;
    };
    static ColourGains GainRegisters(double gain, double red, double blue);
    uint32_t SetGainRegisters(void* handle, double gain, double red, double blue);
    // Colour gain: out of long exposure while the registers change.
    uint32_t ColourGain(void* handle, double gain, double red, double blue);
    // Traffic: blanking and vertical blanking, out of long exposure meanwhile.
    uint32_t SetTraffic(void* handle, uint32_t traffic);

    uint32_t SetChipExposeTime(void* handle, double microseconds) override;

protected:
    const char* LogName() const override { return "ZRVG2P"; }
    uint32_t KeepSettingsInForce(void* handle) override;

private:
    SensorTiming ReadTiming(void* handle);
};

// The 2592 x 1944 models' window, bits and focus.
class ZRVG2P5MBASE : public ZRVG2PBASE {
public:
    ZRVG2P5MBASE();
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    // The depth; `alwaysRegion` false applies the region in live mode only.
    uint32_t SetBits(void* handle, uint32_t bits, bool alwaysRegion);
};

class ZRVG2P_C : public ZRVG2P5MBASE {
public:
    ZRVG2P_C();
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
};

class ZRVG2P_M : public ZRVG2P5MBASE {
public:
    ZRVG2P_M();
    static constexpr uint32_t GAIN_ENTRIES = 67;
    static uint16_t GainRegister(double gain);
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;

private:
    bool gainunsent = false;  // the last gain write failed
};

class ZRVG2T_C : public ZRVG2PBASE {
public:
    ZRVG2T_C();
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
};
