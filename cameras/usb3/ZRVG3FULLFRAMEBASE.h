// What the two cooled full-frame colour bases (ZRVG3K45BASE, ZRVG3K76BASE)
// share: the same sensor register layout and FPGA mirror, the same
// initialisation table, and the same FPGA-timed exposure scheme. Single
// frames are the whole readout taken out of the camera's DDR memory and cut
// on the host; live frames stream from a readout whose rows the sensor crops.
// The camera always sends 16-bit words; 8-bit pictures are made on the host.
// Each base hands its numbers (FullFrameProfile) and writes its own gain,
// offset and white balance.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "platform/win32.h"

struct FullFrameProfile {
    const char* logName;
    uint32_t readoutCols;       // every row of every readout
    uint32_t readoutRows;       // effective rows plus the margins (live image)
    uint32_t singleRows;        // the single-frame readout
    uint32_t singleCropRows;    // crop rows written for a single frame
    uint32_t singleFrameRows;   // frame-size rows written for a single frame
    uint32_t initFrameUnits, initFrameRows;  // frame size sent before the table
    double pixelUm;
    double singleChipW, singleChipH;  // mm
    double liveChipW, liveChipH;      // mm
    uint32_t overscan[4];             // single-frame overscan area at 1x1
    uint32_t hmaxRef;
    uint32_t vmaxRefInit;
    uint32_t vmaxRefSingle;
    uint32_t slowLinkLines8, slowLinkLines16;  // line stretch (x256) on a slower link
    uint32_t ddrTarget;
    int32_t ddrKP2;
    bool stopRunAfterRead;
    double liveGainMax, offsetMax;
    bool offsetScaled;          // 0..255 spread over the 11-bit code, else the value held at offsetMax
    DWORD gainPauseMs;          // after each colour gain of a single-frame gain change
    bool frameRegsAfterInit;    // 31..33 written again after the FPGA and sensor set-up
    // Log lines the two classes word differently.
    const char* beginSingleText;  // BeginSingleExposure's first line
    bool beginSingleEndLine;      // and its closing "END" line
    const char* beginLiveText;    // BeginLiveExposure's line
    const char* resolutionText;   // before "SetChipResolution x=" and "unbinningx" of SetChipResolution's lines
    bool gainLines;               // SetChipGain's entry line and one line for every gain written
    bool singleStepLines;         // GetSingleFrame's step lines, else one line with the bytes read
};

// Each class's numbers (FullFrameProfiles.cpp).
extern const FullFrameProfile K45_PROFILE;
extern const FullFrameProfile K76_PROFILE;

class ZRVG3FULLFRAMEBASE : public ZRVG3COOLBASE {
public:
    explicit ZRVG3FULLFRAMEBASE(const FullFrameProfile& profile);

    static constexpr uint32_t LEFT_MARGIN = 4, RIGHT_MARGIN = 16, TOP_MARGIN = 48, BOTTOM_MARGIN = 0;

    uint32_t leftmargin = LEFT_MARGIN, rightmargin = RIGHT_MARGIN, topmargin = TOP_MARGIN,
             bottommargin = BOTTOM_MARGIN;
    double pllratio = 1.0 / 37.5;
    uint32_t hmax_ref = 0, vmax_ref = 0;
    uint32_t hmax = 0, vmax = 0;
    int32_t shr = 1;
    uint32_t sleepframes = 0;
    int32_t lastshr = -1, lastsleepframes = 0;
    uint32_t oldchipoutputsizex = 0, oldchipoutputsizey = 0, oldchipoutputbits = 0;

    // ---- Sensor writes with their FPGA mirror pairs (the last request answers).
    uint32_t SetCMOSCrop(void* handle, uint32_t startRow, uint32_t rows);
    uint32_t WriteCMOSSHR(void* handle, int32_t value);
    uint32_t ResetFPGASensorMirror(void* handle);
    uint32_t InitCMOSRegs(void* handle);
    uint32_t InitExposureWindow(void* handle);
    uint32_t WriteCMOSGain(void* handle, uint16_t firstReg, uint16_t mirror, int32_t value);
    uint32_t WriteCMOSGreenGain(void* handle, int32_t value);

    uint32_t WriteCMOSOffset(void* handle);
    // The FPGA's digital gain: the gain set in live mode; in single-frame
    // mode the sensor's colour gains take a gain set there and this stays 1.
    uint32_t WriteFPGADigitalGain(void* handle);
    double fpgagain = 1.0;

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    void UpdateParameters(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint32_t GetApproxDDRTarget(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;

protected:
    bool RestartCameraFrame(void* handle) override { return PulseNewFrame(handle); }
    // 16 bits after an init in either mode.
    uint32_t ModeDepth(uint8_t) const override { return 16; }
    // The availability both models answer, logging an unknown id under `logName`.
    uint32_t FullFrameAvailability(uint32_t controlId, const char* logName) const;
    const FullFrameProfile& profile() const { return profile_; }
    bool live() const { return streammode != 0; }
    // After a single exposure was started (the K45 starts its DDR-level thread).
    virtual void AfterSingleStart(void*) {}
    // After the settings of InitChipRegs (the K45 asks for its climate sensors).
    virtual void AfterInitSettings(void*) {}
    // The name GetDDR and GetDDRBufferValue log under.
    virtual const char* DDRLogName() const { return profile_.logName; }

private:
    static constexpr uint32_t FRAME_WINDOW_START = 58;
    static constexpr uint32_t WINDOW_END_LEAD = 8;

    void ResetParameters();
    uint32_t InitFPGAAndCMOS(void* handle);
    uint32_t LiveLineLength() const;
    void SetAreas();
    // Image and chip size of the stream mode the init sets up.
    void SetGeometry();
    // The three colour gains of the sensor, each followed by the class's pause.
    void WriteColourGains(void* handle, int32_t red, int32_t green, int32_t blue);
    void WriteWhiteBalance(void* handle);
    uint32_t LiveCropStart() const { return liveRow_ & ~1u; }
    // Regions are on the light-sensitive image (a live init, or the overscan
    // left out), else on the whole readout.
    bool LightSensitiveImage() const { return initstreammode == 1 || ignoreoverscan != 0; }

    const FullFrameProfile& profile_;
    // A live region changed the sensor's rows since the reader started.
    bool rowsChanged = false;
    // The first light-sensitive row the live part of the region takes.
    uint32_t liveRow_ = 0;
};
