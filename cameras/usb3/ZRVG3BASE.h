// The base of every USB3 CMOS camera class (and, through ZRVG3COOLBASE, of
// the large cooled ones): FPGA register operations over vendor requests, the
// settings every USB3 class shares, and the live and single frame paths over
// the asynchronous stream reader. It has no instances of its own; the
// classes below it set the model data.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "sdk/ZRVBASE.h"

class ZRVG3BASE : public ZRVBASE {
public:
    // Frames dropped after a setting change (copied into badframenum while a
    // change flag is set), and good live frames read since the last delivered one.
    std::atomic<uint8_t> skipframes{0};
    uint8_t readframes = 0;

    // ---- FPGA registers: 0xB9 main set, 0xBD second set, one byte each.
    // A multi-register write sends every request and answers the last one.
    uint32_t WriteFPGAReg(void* handle, uint16_t reg, uint16_t value);
    uint32_t WriteFPGAAuxReg(void* handle, uint16_t reg, uint16_t value);
    uint32_t PulseFPGAReg1(void* handle);
    uint32_t PulseFPGAReg0(void* handle);
    uint32_t StopFPGARun(void* handle);
    uint32_t StartFPGARun(void* handle);
    uint32_t SetFPGASingleMode(void* handle);
    uint32_t SetFPGALiveMode(void* handle);
    uint32_t EnableFPGADDR(void* handle);
    uint32_t DisableFPGADDR(void* handle);
    uint32_t ClearFPGAReg34(void* handle);
    uint32_t SetFPGABitsMode(void* handle, int32_t bits);
    uint32_t SetFPGAAMPV(void* handle, uint32_t value);
    uint32_t SetFPGAReg40(void* handle, uint32_t value);
    uint32_t SetFPGAReg54(void* handle, uint32_t value);
    uint32_t SetFPGAReg55(void* handle, uint32_t value);
    uint32_t SetFPGARegs37And38(void* handle, uint32_t value);
    uint32_t SetFPGARegs31To33(void* handle, uint32_t value);
    uint32_t SetFPGAVMAX(void* handle, uint32_t vmax);
    uint32_t SetFPGAHMAX(void* handle, uint32_t hmax);
    uint32_t SetFPGARegs41To44(void* handle, uint32_t value);
    uint32_t SetFPGAAMPVStart(void* handle, uint32_t line);
    uint32_t SetFPGAAMPVEnd(void* handle, uint32_t line);
    uint32_t SetFPGADigitalGain(void* handle, uint32_t gain);

    // ---- DDR fill level (request 0xBC, index 4); a failed read answers 0.
    uint32_t readDDRNum(void* handle);
    uint32_t readDDRNumRaw(void* handle);
    uint32_t readDDRNumTalo(void* handle);

    // ---- DDR frame reader: one single frame from the camera's DDR memory
    // into rawarray. 0 when the read ran (also when a cancel ended it);
    // 0xFFFFFFFF when the DDR did not fill by the exposure time plus the
    // single-frame time-out, or for a DDR unit of 0.
    uint32_t ReadImageInDDR_Tarvos(void* handle, uint32_t x, uint32_t y, uint32_t bits, uint32_t frames, int32_t KP1,
                                   int32_t KP2, uint32_t unit, uint32_t FrameEnd, void* pointer, int32_t TALO);
    // The DDR level the reader awaits for a shot of that geometry.
    static uint32_t DDRLevelTarget(uint32_t x, uint32_t y, uint32_t bits, uint32_t frames, uint32_t unit);
    // The reader's call once the shot is in, just before its transfer of a
    // frame of `frameBytes` into rawarray.
    virtual void BeforeDDRTransfer(uint64_t frameBytes) { (void)frameBytes; }

    // ---- Settings shared by the USB3 classes ----
    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;

    // ---- Streaming and frames ----
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    // A stream still running for another geometry is set up again.
    void FollowStreamGeometry(void* handle);

    // What a sensor's exposure timing is worked out from besides the
    // exposure and the traffic: the window's line and frame bases and the
    // depth (a base the exposure timing works out itself is given as 0).
    struct TimingBases {
        uint32_t line = 0, frame = 0, bits = 0;
        bool operator==(const TimingBases& o) const { return line == o.line && frame == o.frame && bits == o.bits; }
    };
    // A window or depth asking for other bases than the last ones times the
    // exposure in force again, as sending it again would: else the camera
    // keeps the old window's frame and line (a smaller region the whole
    // image's frame rate, a new depth the old depth's line). The first bases
    // (the first init's) are only noted: the init's exposure steps follow.
    void KeepExposureTimed(void* handle, const TimingBases& bases);

protected:
    // True while KeepExposureTimed times the exposure again: the restart
    // that follows the window or depth change begins the camera's next
    // frame, so the timing need not begin one itself.
    bool Retiming() const { return retiming_; }
    // The camera begins a new frame and the reader drops what it received:
    // every frame read after this began its exposure after this call, under
    // the settings in force. Where the camera's restart begins a whole frame
    // (RestartBeginsWholeFrame) the reader stops before it and keeps that
    // frame. A camera that cannot be told to begin one (RestartCameraFrame
    // false) keeps its frame in flight: the frames read after this are
    // those that came in after it.
    void RestartFrames(void* handle);
    // The reader alone drops what it received and starts again;
    // `atFrameStart`: no reader ran while the camera dropped what it had not
    // sent and began a new frame, so the stream's first byte starts a frame.
    void RestartReader(void* handle, bool atFrameStart = false);
    // Stops the record's stream reader when it runs; isasylive stays.
    void StopRunningReader(void* handle);
    // Sets the reader up for the current output geometry and starts it; the
    // results are not looked at (a stop or cancel undoes a half start).
    void StartStream(void* handle, bool atFrameStart = false);
    // Bytes of one raw frame of the current output geometry.
    uint64_t RawFrameBytes() const;
    // The last geometry the resolution setters recorded.
    void ClearLastGeometry();
    // Programs the region in force again (after a depth change): the
    // effective area, which stop and cancel leave as it is.
    uint32_t ReapplyRegion(void* handle);
    // After a bin change with no new region, the frames show the same sensor
    // pixels binned anew: the effective area (the region in force) follows,
    // in pixels of the new binned image.
    void ScaleRegionToBin(uint32_t oldxbin, uint32_t oldybin);
    // camx x camy := the whole image in pixels of the bin mode in force: the
    // region an init sends, so that the bin it keeps takes the whole image.
    void WholeImageAtBin();
    // Waits while the record's exposure-time thread runs (bounded, so that a
    // thread that never ends cannot hang the caller).
    void WaitForExposureThread(void* handle, const char* who);
    // One of the eight change flags is set (a frame after it may be dropped).
    bool AnyChangeFlag() const;
    // The raw frame of `rawBytes`, the region at the output depth and the
    // delivered picture all fit the buffers (logged when not).
    bool BuffersHold(uint64_t rawBytes);
    // The region (roiarray) into the caller's buffer, binned in software
    // when a bin factor is above 1.
    void BinOrCopyRegion(uint8_t* data);
    // Stops the record's stream reader when it runs (whatever isasylive
    // says: a cancel marks it stopped and leaves it running).
    void StopStreamReader(void* handle);
    // The longest that wait lasts (platform ms); a class whose thread polls
    // at a known period waits about one period.
    virtual double ExposureThreadWaitMs() const { return 60000; }

    // Hooks of the generic camera class into the shared paths: the class
    // word of the live path's and the region setter's log lines; a plain
    // live path (no focus measure, no white-balance step, no raw-byte or
    // debayer log lines); a step on the raw live frame right after the queue
    // read, whether or not a whole frame came.
    virtual const char* SharedLogName() const { return "ZRVG3BASE"; }
    virtual bool PlainLivePath() const { return false; }
    virtual void AfterLiveQueueRead() {}
    // Hooks of classes with their own frame handling: whether a live read
    // sends the changed settings first; one automatic exposure/gain step on
    // each delivered 8-bit live region while that is switched on; a step on
    // a whole raw frame before its header copy and byte order.
    virtual bool UpdatesBeforeLiveRead() const { return true; }
    virtual bool LiveAutoExposure() const { return false; }
    // A terse live log: no entry, read, frame-count, GPS-field or closing
    // lines.
    virtual bool TerseLiveLog() const { return false; }
    virtual void ReorderRawFrame() {}

    // The USB traffic the line timing takes: only live video spaces its
    // lines; the value set is kept (and read) in either mode.
    uint32_t TrafficInForce() const { return streammode != 0 ? usbtraffic : 0; }
    // The depth a plain init gives in stream mode `mode` (1: live) on a
    // freshly opened camera.
    virtual uint32_t ModeDepth(uint8_t mode) const { return mode != 0 ? 8 : 16; }
    // The depth of the stream mode in force: the one the program set, else
    // the mode's own.
    uint32_t DepthInForce() const;
    // Sets DepthInForce where the depth in force differs: the classes' stream
    // mode setters end with it.
    uint32_t TakeDepthInForce(void* handle);
    // The stored mode (as SetZORVEXStreamMode's default) and its depth.
    uint32_t SetStreamModeAndDepth(void* handle, uint8_t mode);
    // TakeStreamModeForStart where the mode is not in force: the class's
    // SetStreamMode takes its depth among it, so that the readings describe
    // the frames that follow. The stream runs on. False when the mode was
    // already in force.
    bool SwitchStreamMode(void* handle, uint8_t mode, const char* name);

    // The camera drops the frame it is exposing and those it has not sent,
    // and begins a new one; false where the class has no request for it
    // (the frame paths then take the frame in flight and drop what came in
    // before).
    virtual bool RestartCameraFrame(void* handle);
    // RestartCameraFrame drops all the camera has not sent and begins a
    // whole frame, which a reader stopped before it and started after it
    // reads from its first byte.
    virtual bool RestartBeginsWholeFrame() const { return false; }
    // RestartFrames when the program changed a setting (the change count,
    // ZRVBASE::settingchanges) or what a frame is exposed and read under
    // (exposure, gain, offset, region, binning, depth, stream mode) changed
    // since the last restart, or the reader started since; a camera that
    // cannot restart its frame only drops what came in before a change.
    void FollowSettings(void* handle);
    // The next frame read follows the settings anew (a start or a stop).
    void ForgetStreamSettings() { streamsettingsvalid_ = false; }
    // Settings the class changes by itself while it streams (automatic
    // exposure) need no restart.
    void KeepStreamSettings();

    // The raw frame in rawarray to the caller's picture: byte order, 8-bit
    // reduction (live), region, lookup table, debayer or software binning.
    enum class Path { Live, Single };
    void DeliverPixels(Path path, void* handle, uint8_t* data);
    uint32_t SendWhiteBalance(void* handle, std::initializer_list<uint8_t> requests, double value);
    // The region lies in the output frame.
    bool RegionFits() const;

private:
    struct FrameSettings {
        double exposure, gain, offset;
        uint32_t region[4], roi[4], output[4], xbin, ybin, bits, outputbits;
        uint8_t mode;
        bool operator==(const FrameSettings& o) const;
    };
    FrameSettings SettingsInForce() const;
    // The settings and change count in force are those of the stream.
    void NoteStreamSettings();
    // RestartFrames on a camera that goes on with its frame: a running
    // reader drops what came in and runs on (set up again for a new
    // geometry); one that does not run starts.
    void KeepFrameInFlight(void* handle);
    // The settings of the last restart, valid until a start or stop
    // (changed under the record's stream lock, as the frame reads run).
    FrameSettings streamsettings_{};
    // The change count at the last restart or reader start.
    uint32_t streamchanges_ = 0;
    bool streamsettingsvalid_ = false;
    // The bases the exposure in force was timed for.
    TimingBases timedbases_{};
    bool retiming_ = false;
    // The change count the last SendStoredSettings saw, and whether the
    // class forgot what it sent since (everything goes out again, the
    // geometry among it).
    uint32_t readchanges_ = 0;
    bool resendall_ = false;

    uint32_t ReadFrame(Path path, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                       uint32_t* channels, uint8_t* data);
    // UpdateParameters from a frame read.
    void SendStoredSettings(void* handle);
    int32_t FocusOfRegion() const;
    void WhiteBalanceStep(void* handle, uint8_t* picture);
    void LogGpsHeader(size_t areaBytes) const;
};
