// The streamed CCD cameras: one register block per exposure, the camera
// times the exposure itself and sends one whole frame of big-endian 16-bit
// samples through the stream reader; the host converts by bin mode, cuts
// the region and repairs the defect columns the camera keeps in its memory.
// The camera regulates its own cooler and carries a filter-wheel port, a
// shutter, a trigger input, a serial port and a small display. The models
// are data (`CcdModel`): geometry, bin rows, wheel and their few variants.
#pragma once

#include <atomic>
#include <cstdint>

#include "cameras/ccd/DefectColumns.h"
#include "sdk/ZRVBASE.h"

struct CcdArea {
    uint32_t x, y, w, h;
};

// One bin mode: HBIN/VBIN sent, the line length and lines read, the width
// delivered after conversion, the effective and overscan areas.
struct CcdBinRow {
    uint8_t hbin, vbin;
    uint16_t lineSize, lines, width;
    CcdArea effective, overscan;
};

enum class CcdRegionRule : uint8_t {
    UnbinnedSkips,  // skips count unbinned rows, 24 extra lines read
    BinnedSkips,    // skips count binned rows
    Strip,          // no extra lines, skips from the effective area's top
};

struct CcdModel {
    const char* name;
    uint32_t width, height;
    double pixel, chipw, chiph;
    uint32_t speed;
    uint32_t cfwSlots;
    bool numericCfw;
    CcdBinRow bin11, bin22, bin44;
    // The variants of the bin-mode setter and the region and focus rules.
    bool quietUnchanged = false;     // no log line for an unchanged mode
    bool logOtherBin = false;        // "BIN=other" for the 4 x 4 row
    bool has3x3Overscan = false;
    CcdArea overscan3x3{};           // the 2 x 2 row's overscan area in 3 x 3
    bool no3x3 = false;              // 3 x 3 runs as 2 x 2
    CcdRegionRule region = CcdRegionRule::UnbinnedSkips;
    bool focusWindow = false;
};

class ZRVABASE : public ZRVBASE {
public:
    explicit ZRVABASE(const CcdModel& model);
    ~ZRVABASE() override;

    const CcdModel& model;
    int32_t binwidth = 0, binheight = 0;
    bool isbin3x3 = false;
    int32_t wantedWidth = 0, wantedHeight = 0;
    ccd::DefectColumnList DefectColumnList;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    double GetChipCoolTemp(void* handle) override;
    double GetChipCoolPWM(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipCoolPWM(void* handle, double pwm) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetInterCamSerialParam(void* handle, uint32_t option) override;
    uint32_t InterCamSerialTX(void* handle, char* buffer, uint32_t length) override;
    uint32_t InterCamSerialRX(void* handle, char* buffer) override;
    uint32_t Send2OledFast(void* handle, uint8_t* picture) override;
    uint32_t InterCamOledOnOff(void* handle, uint8_t on) override;
    uint32_t SetInterCamOledBrightness(void* handle, uint8_t brightness) override;
    uint32_t SendFourLine2InterCamOled(void* handle, char* line1, char* line2, char* line3, char* line4) override;
    uint32_t SendTwoLine2InterCamOled(void* handle, char* line1, char* line2) override;
    uint32_t SendOneLine2InterCamOled(void* handle, char* line) override;
    uint32_t GetCameraStatus(void* handle, uint8_t* status) override;
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override;
    uint32_t GetCFWStatus(void* handle, char* status) override;
    uint32_t GetCFWSlotsNum(void* handle) override;
    uint32_t IsCFWPlugged(void* handle) override;
    uint32_t ControlShutter(void* handle, uint8_t state) override;
    uint32_t GetShutterStatus(void* handle) override;
    uint32_t SetTrigerFunction(void* handle, uint8_t on) override;
    double GetReadingProgress(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // Reads the defect-column record out of the camera's memory.
    void ReadDefectColumnList(void* handle);
    // Counts a long exposure down beside the camera (only its last part
    // beyond 3 s): the record's timer-running flag is set while it runs.
    void ThreadCountExposureTimeStart(void* handle);

private:
    void ApplyBinRow(const CcdBinRow& row, uint32_t bin);
    // The bin mode's light-sensitive area as GetZORVEXEffectiveArea gives it.
    void ReportSensorArea();
    uint32_t BaseResolution(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    uint32_t StripResolution(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    void ClampRegionToOutput();
    uint32_t ConvertFrame(uint64_t rawBytes);
    void DeliverRegion(uint8_t* data);
    uint32_t SendNumericOrder(void* handle, char* order, uint32_t length);
    // Stops the detached exposure thread before the object or record goes.
    void EndExposureThread();
    // Asks the stream's I/O thread to forget a partly assembled frame.
    void RequestResync(void* handle);

    uint32_t exposureRecord = 0xFFFFFFFFu;
    // The image bytes of the frame the read under way assembles, as its
    // exposure began: the reading progress counts against it on any thread,
    // while a setter may already program the next frame.
    std::atomic<double> readimage{0};
    // The bin row's area without the overscan, in pixels of the frame the
    // region is cut from (2 x 2 in 3 x 3): where CAM_IGNOREOVERSCANAREA moves
    // regions to (the focus window's starts at the strip's corner).
    CcdArea sensorArea_{};
};
