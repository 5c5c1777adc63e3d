// The USB2 CMOS guide and planetary cameras: what the family does alike.
// Every frame, single or live, is the next whole frame of the camera's
// continuous stream (the stream reader queues them); the camera always reads
// unbinned pixels and the host bins them. The model classes program the
// sensor (exposure, gain, region, speed, traffic, depth).
#pragma once

#include <cstdint>

#include "sdk/ZRVBASE.h"

class ZRVG2BASE : public ZRVBASE {
public:
    ZRVG2BASE();
    ~ZRVG2BASE() override;

    // 1 once the reader runs for the current geometry and the camera sends.
    std::atomic<uint8_t> islive{0};
    // Frames the single-frame export discards after a setting changed.
    std::atomic<uint8_t> skipframes{0};
    // 16 bits asked for in guide mode and single-frame mode: the camera sends
    // 8 bits and the single-frame road widens them.
    uint8_t guide16bit = 1;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    // The depth of the next frame: single frames of the guide 16-bit state
    // come widened to 16 bits whatever `cambits` says.
    double GetChipBitsMode(void* handle) override;
    uint32_t SetGuideModeOnOff(void* handle, double on) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // The long-exposure request: the camera holds each frame open `ms` more
    // (0: short mode).
    uint32_t SendLongExposure(void* handle, uint32_t ms);
    // One byte on a vendor request (speed, transfer bits).
    uint32_t SendByte(void* handle, uint8_t request, uint8_t value);

    // The start of a focus window `size` rows high centred on `centre` in
    // a `rows`-row image: from row 0 at the top, ending on the last row at
    // the bottom.
    static uint32_t FocusWindowStart(int64_t centre, uint32_t size, uint32_t rows);

protected:
    enum class Road { Single, Live };

    // How the model's frame getters differ from the family's.
    virtual const char* LogName() const { return "ZRVG2BASE"; }
    // Programs what changed before a frame is taken (the register shadow).
    virtual bool UpdatesBeforeRead() const { return false; }
    // The single road's byte-order step handles 12-bit output only.
    virtual bool SingleSwapsOnly12() const { return false; }

    // The region inside the read frame, without wrap-around.
    bool RegionFits() const;
    bool AnyChangeFlag() const;
    // Sets the reader up for the current read-out at `depth` bits and starts it.
    void StartReader(void* handle, uint32_t depth);
    // Whether the running reader was set up for the current read-out (window
    // and size) at `depth` bits.
    bool ReaderFits(uint32_t depth) const;
    void ClearLastGeometry();
    // Stops the stream and forgets the geometry: stop, cancel.
    uint32_t StopStream(void* handle);
    // The first programming after the sensor's start-up: region, traffic,
    // exposure, offset, depth, white balance, gain; stops at the first failure.
    uint32_t ProgramSettings(void* handle);
    // The white-balance setters each offered type runs in this order.
    uint32_t ApplyWhiteBalance(void* handle, const char* what);
    // The colour white-balance setters: store the setting, apply the gain again.
    uint32_t StoreAndRegain(void* handle, double& setting, double value);
    // A region that does not fit the read-out becomes the whole read-out
    // (per axis), and the read-out and region are logged.
    void ClampRegionToReadout();
    // Keeps the region in force (binned pixels) and reports it as the
    // effective area.
    void RememberRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    // The end of every model's SetChipResolution once the read-out is
    // programmed: no overscan, the region kept, the geometry applied
    // remembered, the region clamped to the read-out.
    void FinishResolution(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    // The depth setters program the last region again, or after a stop,
    // which forgets it, the region in force.
    uint32_t ReapplyRegion(void* handle);
    // Sets the reader up for a new read-out while the camera may stream: a
    // running stream is stopped and the camera's unsent frames dropped first,
    // so no frame of the old window follows.
    void RestartReader(void* handle, uint32_t depth);
    // The end of the region setter of a model that writes the sensor at
    // once: while the stream runs, a new read-out (window, size or depth)
    // restarts it, so that the next frames have the new geometry.
    void FollowReadout(void* handle);

private:
    uint32_t ReadFrame(Road road, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                       uint8_t* data);
    void DeliverPixels(Road road, void* handle, uint8_t* data);
    bool BuffersHold(uint64_t rawBytes);

    uint32_t regionx = 0, regiony = 0, regionxsize = 0, regionysize = 0;
    // The read-out the reader was last set up for.
    uint32_t readerx = 0, readery = 0, readerxsize = 0, readerysize = 0, readerdepth = 0;
};
