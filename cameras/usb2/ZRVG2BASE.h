// The USB2 CMOS guide and planetary cameras: what the family does alike.
// Every frame, single or live, is the next whole frame of the camera's
// continuous stream (the stream reader queues them); the camera always reads
// unbinned pixels and the host bins them. The model classes program the
// sensor (exposure, gain, region, speed, traffic, depth).
#pragma once

#include <array>
#include <cstdint>

#include "sdk/ZRVBASE.h"

class ZRVG2BASE : public ZRVBASE {
public:
    ZRVG2BASE();
    ~ZRVG2BASE() override;

    // 1 once the reader runs for the current geometry and the camera sends.
    std::atomic<uint8_t> islive{0};
    // 16 bits asked for in guide mode and single-frame mode: the camera sends
    // 8 bits and the single-frame road widens them.
    uint8_t guide16bit = 1;
    // The depth an init gives while the program has set none.
    uint32_t plainbits = 8;
    // The speed the program set (CONTROL_SPEED reads it); `camspeed` is the
    // one the camera runs at, which single frames and some depths hold lower.
    uint32_t setspeed = 0;

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    // Kept where green does not enter the gain registers (the models whose
    // gain uses it write their own).
    uint32_t SetChipWBGreen(void* handle, double value) override;
    double GetChipSpeed(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    // The stream runs on and only the frames queued go: the next exposure
    // start finds the change and starts the camera's output again under it
    // (FollowSettings), without the whole programming of a new stream,
    // which a setter beside a capture loop would wait for.
    uint32_t DropVoidedExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    // The new mode's speed, read-out and depth (the program's depth where it
    // set one, else the mode's own) are in force at once.
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    // The depth of the next frame: single frames of the guide 16-bit state
    // come widened to 16 bits whatever `cambits` says.
    double GetChipBitsMode(void* handle) override;
    // Kept in either mode; it changes the frames of single-frame mode only.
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
    // A sensor register write (16 bits of `value`) in a path that answers
    // its first failure: `*result` keeps it.
    void SensorWrite(void* handle, uint16_t reg, uint32_t value, uint32_t* result);

    // The start of a focus window `size` rows high centred on `centre` in
    // a `rows`-row image: from row 0 at the top, ending on the last row at
    // the bottom.
    static uint32_t FocusWindowStart(int64_t centre, uint32_t size, uint32_t rows);

protected:
    enum class Road { Single, Live };

    // How the model's frame getters differ from the family's.
    virtual const char* LogName() const { return "ZRVG2BASE"; }
    // The live road logs the region failure and each frame taken.
    virtual bool LogsLiveReads() const { return false; }
    // The single road's byte-order step handles 12-bit output only.
    virtual bool SingleSwapsOnly12() const { return false; }
    // A single-frame start writes the gain one step up and back, as every
    // live start does.
    virtual bool RegainsAtSingleStart() const { return false; }
    // The settings in force, to the camera before its frame output starts;
    // `regain`: the gain one step up and back first.
    virtual void SendStartSettings(void* handle, bool regain);

    // The depth in force: the program's, or the mode's own until it sets one.
    uint32_t DepthInForce() const;
    // The region inside the read frame, without wrap-around.
    bool RegionFits() const;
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
    // Keeps the region in force, given in binned pixels, and reports it as
    // the effective area.
    void RememberRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    // The end of every model's SetChipResolution once the read-out is
    // programmed (`written`: the result of its writes): no overscan, the
    // region kept, the geometry applied remembered, the region clamped to
    // the read-out; then the settings in force go back to the sensor
    // (KeepSettingsInForce). Answers the first failure of either; after one
    // the geometry applied is forgotten, so the same region set again
    // programs the sensor again.
    uint32_t FinishResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize,
                              uint32_t written = 0);
    // After a new read-out, what the sensor's new line timing, or its
    // restart, took from the settings in force goes back to it, so that the
    // next frames keep the exposure set: by default the exposure, worked out
    // for the new timing.
    virtual uint32_t KeepSettingsInForce(void* handle) { return SetChipExposeTime(handle, camtime); }
    // Settings the model stored that the camera has not taken (a write of
    // them failed): the running stream starts again behind them.
    virtual bool SettingsUnsent() const { return false; }
    // The camera answered the last long-exposure request and it was 0: it
    // holds no long exposure, so new integration rows alone re-time it.
    bool ShortExposureHeld() const { return shortexposure; }
    // A sensor that times its exposure in rows of one line, in
    // microseconds: a row, the part of the rows that is no exposure, the
    // longest exposure the sensor times, and the register of the rows.
    struct SensorTiming {
        double rowTime = 0, overhead = 0, longest = 0;
        uint16_t rowsRegister = 0;
    };
    // The first failure: `result` once one failed, else `next`.
    static uint32_t FirstFailure(uint32_t result, uint32_t next) { return result != 0 ? result : next; }
    // The exposure cut to whole microseconds (0 for none or not a number).
    static uint32_t WholeMicroseconds(double microseconds);
    // The integration rows of a short exposure, at least one.
    uint32_t WriteIntegrationRows(void* handle, const SensorTiming& timing, uint32_t whole);
    // The exposure in force for a new line timing: where the camera holds no
    // long exposure and the exposure stays short, its rows alone (no pause
    // out of long-exposure mode); otherwise the exposure setter.
    uint32_t RetimeExposure(void* handle, const SensorTiming& timing);
    // The depth setters program the region in force again, in pixels of the
    // bin in force.
    uint32_t ReapplyRegion(void* handle);
    void ClearLastGeometry();
    // Stops the stream and forgets the geometry: stop, cancel.
    uint32_t StopStream(void* handle);
    // An exposure or a live start in the other stream mode: the stream
    // stops and the mode switches as SetZORVEXStreamMode would, keeping the
    // image, the region and the depth set, so the readings describe the
    // frames that now come. Answers the switch's failure, which the start
    // then answers.
    uint32_t EnterStreamMode(void* handle, uint8_t mode);

private:
    // The frames' form, which an init or a focus window moves without a
    // change the program made: speed in force, mode; depth sent and
    // delivered, guide state; read-out; bin, the region cut from the
    // read-out and the region in force (a window the sensor reads may move
    // alone).
    using FrameSettings = std::array<uint32_t, 19>;
    FrameSettings Settings() const;
    // What the library's own steps set (automatic exposure and gain, white
    // balance): no change the program made, so frames keep coming.
    using StepSettings = std::array<double, 5>;
    StepSettings Steps() const;

    // Starts the stream anew: nothing of an earlier one stays in flight, the
    // settings in force go to the camera, then its frame output starts, so
    // that every frame queued began under them.
    uint32_t StartStream(void* handle, bool regain);
    // Before a frame is taken from a running stream: after a change the
    // program made since the stream started (`settingchanges` moved, or the
    // frames' form changed), or while the model holds settings the camera
    // did not take, the camera's frames in flight are not of the settings in
    // force, so the stream starts again, behind what UpdateParameters
    // writes; true when it did (no frame yet). What the library's own steps
    // set reaches the camera as the stream runs.
    bool FollowSettings(void* handle);
    // The stream now runs under the settings in force.
    void NoteStreamSettings();
    // Sets the reader up for the current read-out at `cambits` and starts
    // it, right after the camera's frame output started (its first frame is
    // kept whole).
    void StartReader(void* handle);
    // The region in force as the effective area, in pixels of the bin in force.
    void ShowRegion();

    uint32_t ReadFrame(Road road, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                       uint8_t* data);
    void DeliverPixels(Road road, void* handle, uint8_t* data);
    bool BuffersHold(uint64_t rawBytes);

    // The region in force in unbinned image pixels (size 0: none set yet).
    uint32_t regionx = 0, regiony = 0, regionxsize = 0, regionysize = 0;
    // The settings the running stream's frames were made under: the change
    // count, the frames' form and what the library's own steps last sent.
    uint32_t streamchanges = 0;
    FrameSettings streamsettings{};
    StepSettings streamsteps{};
    // An init programmed the camera: a mode change then programs the new mode.
    bool programmed = false;
    bool shortexposure = false;
};
