// The older USB CCD cameras: one 64-byte register block (request 0xB5)
// programs each exposure, the frame comes back as counted bulk packets, the
// host unscrambles it, cuts the region and regulates the PWM cooler with its
// PID step. A model passes its tables (cameras/ccd/OldCcdKit.h); the slots
// here run the family's common forms from them, and a model with another
// readout overrides the conversion or geometry slots it needs.
#pragma once

#include <cstdint>
#include <mutex>

#include "cameras/ccd/OldCcdKit.h"
#include "sdk/ZRVBASE.h"

class ZRVOLDBASE : public ZRVBASE {
public:
    explicit ZRVOLDBASE(const oldccd::Model& model);

    // The family's own operations.
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length) override;
    uint32_t GetCFWStatus(void* handle, char* status) override;
    uint32_t GetCFWSlotsNum(void* handle) override;
    uint32_t IsCFWPlugged(void* handle) override;

    // The common forms of the model slots.
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    double GetChipCoolTemp(void* handle) override;
    double GetChipCoolPWM(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t CorrectWH(void* handle) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipCoolPWM(void* handle, double pwm) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetTrigerFunction(void* handle, uint8_t on) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // The geometry rows into the block and the region; each answers 0.
    uint32_t InitBIN11Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    uint32_t InitBIN22Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    uint32_t InitBIN44Mode(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);

    const oldccd::Model& model() const { return model_; }

protected:
    void Describe(const oldccd::Sensor& sensor);
    // The row a bin request selects: equal factors n the n-th row short of
    // the last, anything else the last.
    const oldccd::BinModeGeometry& RowFor(uint32_t xbin, uint32_t ybin) const;
    // The bin factor the row stands for.
    uint32_t FactorOf(const oldccd::BinModeGeometry& row) const;
    void StoreRowAreas(const oldccd::BinModeGeometry& row);
    void StoreRowBlock(const oldccd::BinModeGeometry& row);
    uint32_t InitBIN(const oldccd::BinModeGeometry& row, uint32_t factor, uint32_t x, uint32_t y, uint32_t xsize,
                     uint32_t ysize);
    // The row's block fields and areas with its whole frame as the region.
    void ApplyWholeRow(const oldccd::BinModeGeometry& row);
    // The region's start in the converted frame.
    void RegionStart(uint32_t x, uint32_t y, uint32_t* startx, uint32_t* starty) const;
    // The block with the model's sender; totalp and patchnumber follow it.
    uint32_t SendBlock(void* handle);
    // The conversion of the bin mode in force, if any.
    virtual void ConvertFrame();
    // The region buffer as a conversion's room.
    oldccd::Scratch RegionScratch() { return {roiarray, roiarray != nullptr ? GetChipMemoryLength() : 0u}; }
    // Samples past the leading ones that the conversion (or, without one,
    // the region cut) reads from the transfer; above the transfer's, the
    // frame is refused.
    virtual uint64_t SamplesRead() const;
    // The transfer's lines down to the region's last one.
    uint64_t CutRows() const { return (uint64_t(roiystart) + roiysize) * camx; }
    uint32_t SendPrefixedOrder(void* handle, char* order, uint32_t length);
    void SettingChanged(void* handle);
    // Reads the temperature through the status pipe.
    void ReadTemperature(void* handle);

    const oldccd::Model& model_;

private:
    // Whether the block in force reads the frame the last exposure's block asked for.
    bool SameFrameAsSent() const;

    CcdRegisterBlock sent_{};
    uint32_t sentPsize_ = 0;  // 0: no exposure sent
    // A start and the cancel that drops the frame go to the camera one
    // whole after the other: a cancel's drop reaching the camera after a
    // start it did not mark cancelled would leave that read waiting for a
    // frame that never comes.
    std::mutex startOrCancel_;
};
