// The camera interface of the whole library. Every model class derives from
// ZRVBASE (directly or through a family base) and overrides the virtual
// operations its camera supports; the rest keep the defaults here. The
// virtual operations are declared in their fixed slot order.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"
#include "sdk/HeldSettings.h"
#include "transport/ZRVCAM.h"
#include "zorvex.h"  // CONTROL_ID

constexpr uint32_t GPS_ARRAY_SIZE = 440000;
constexpr uint32_t IMAGE_LUT_SIZE = 65536;
// The vendor request that writes one main-FPGA register (register in wIndex, value in wValue).
constexpr uint8_t REQ_FPGA_REGISTER = 0xB9;

class ZRVBASE : public ZRVCAM {
public:
    ZRVBASE();

    // ---- Identity, image settings and exposure ----
    uint8_t IsColor = 1;
    int32_t camtype = 0;
    uint32_t camx = 0, camy = 0;
    uint32_t camxbin = 1, camybin = 1;
    uint32_t cambits = 16;
    // The depth the program set (SetZORVEXBitsMode, CONTROL_BITSMODE), 0
    // until it sets one: it holds through every change of stream mode, where
    // an unset depth is the mode's own (what an init in that mode gives).
    std::atomic<uint32_t> programbits{0};
    // Counts the settings the program changed on the camera (a control,
    // region, bin, depth, focus strip, read mode or stream mode answered with
    // success, recorded by the exports), so that a family can tell frames
    // begun before the latest change.
    std::atomic<uint32_t> settingchanges{0};
    // What the camera holds of the program's setters (under the record's
    // settings lock): a setter given it again is no change.
    HeldSettings held;
    // The last InitZORVEX lost writes to the camera: what it set up is not
    // in force, so no exposure or live video starts until an init is taken.
    std::atomic<uint8_t> initfailed{0};
    // The last InitZORVEX could not have the frame buffers: the starts ask
    // for them again.
    std::atomic<uint8_t> buffersmissing{0};
    // The count when the single exposure under way began, and whether its
    // frame is still to be delivered: a change since then voids it.
    std::atomic<uint32_t> exposurechanges{0};
    std::atomic<uint8_t> exposurepending{0};
    // Counts the single exposures begun, so that the end of a voided one
    // never reaches one begun after it.
    std::atomic<uint32_t> exposurestarts{0};
    // The single exposure a start programs, numbered as exposurestarts
    // counts it once begun, and the last exposure whose thread
    // (ExposureThreadWrites) failed to send a write: the read of that
    // exposure answers for it. A thread of an earlier exposure may still run
    // (a start that failed leaves its thread to end by itself): its failure
    // fails no later exposure.
    std::atomic<uint32_t> exposureprogrammed{0};
    std::atomic<uint32_t> exposurewritesfailed{0};
    uint32_t camchannels = 1;
    uint32_t usbtraffic = 30;
    uint32_t camspeed = 0;
    std::atomic<double> remainingexpms{-1.0};
    std::atomic<double> remainingstarttick{0};
    std::atomic<uint8_t> isremainingcount{0};
    std::atomic<uint8_t> exposurerefused{0};  // the last single exposure was not started
    std::atomic<double> camtime{0};
    double camgain = 0;
    double camoffset = 130.0;
    double camred2green = 0, camblue2green = 0, camgreen = 0;

    // ---- Buffers, region and chip description ----
    uint8_t* rawarray = nullptr;
    uint8_t* roiarray = nullptr;
    uint32_t roixstart = 0, roiystart = 0, roixsize = 0, roiysize = 0;
    uint32_t unbinningx = 0, unbinningy = 0, unbinningxsize = 0, unbinningysize = 0;
    uint32_t overScanStartX = 0, overScanStartY = 0, overScanSizeX = 0, overScanSizeY = 0;
    uint32_t onlyStartX = 0, onlyStartY = 0, onlySizeX = 0, onlySizeY = 0;
    double ccdchipw = 0, ccdchiph = 0;
    uint32_t ccdimagew = 0, ccdimageh = 0;
    double ccdpixelw = 0, ccdpixelh = 0;
    // The geometry the resolution setters last programmed: a cancel, which
    // runs beside them, clears it so that the next start programs it anew.
    std::atomic<uint32_t> lastx{0}, lasty{0}, lastxsize{0}, lastysize{0}, lastcambits{0}, lastcamxbin{0},
        lastcamybin{0};
    uint32_t chipoutputx = 0, chipoutputy = 0, chipoutputsizex = 0, chipoutputsizey = 0;
    uint32_t chipoutputbits = 8;
    int32_t resolutionmode = 0;
    uint8_t forcebinupdate = 0;
    // The camera bins pairs of factors other than its n x n modes on its own
    // sensor and refuses those it cannot (its SetChipBinMode says which).
    bool binsotherpairs = false;
    uint32_t joinStartX = 0, joinStartY = 0, joinSizeX = 0, joinSizeY = 0;

    // ---- Cooler ----
    std::atomic<double> targetTEMP{-100.0};
    std::atomic<double> currentTEMP{0};
    std::atomic<double> currentPWM{0};
    std::atomic<double> currentmV{0};
    uint8_t tempreadphase = 1, pidupdatephase = 1;
    std::atomic<uint8_t> isautotemp{0};
    double piderror = 0, pidlasterror = 0, pidpreverror = 0;
    double pidKp = 0, pidTi = 0, pidTd = 0;
    double lastPWM = 0;
    double lasttargetTEMP = 0;

    // ---- Frame control ----
    std::atomic<uint8_t> flagquit{0};
    // The last reading progress, stored by whichever thread reads it.
    std::atomic<double> readprogress{0};
    std::atomic<uint8_t> badframenum{0};
    std::atomic<uint8_t> isexposureupdate{0}, isgainupdate{0}, iswbupdate{0}, isoffsetupdate{0}, isbitsupdate{0},
        isspeedupdate{0}, isresolutionupdate{0}, isusbtrafficupdate{0};
    uint8_t streammode = 0;
    char cfworder = '0', cfwlastorder = '0';
    std::atomic<uint8_t> isreadingout{0};
    std::atomic<uint8_t> exposurestate{0};
    uintptr_t exposurethread = 0;
    uint8_t debayeronoff = 0;
    uint32_t bayerpattern = 0;
    uint8_t is_superspeed = 0;
    std::atomic<uint8_t> gpson{0};
    uint8_t gpsarray[GPS_ARRAY_SIZE] = {};

    // ---- Host-side processing and modes ----
    // Switched by the API thread, read by the live path (a worker's thread
    // in the asynchronous mode).
    std::atomic<uint8_t> aecagcon{0};
    std::atomic<uint8_t> autowbon{0};
    std::atomic<uint8_t> focuscandyon{0};
    std::atomic<uint8_t> MessureMethod{0};
    std::atomic<uint8_t> ControlMode{0};
    std::atomic<uint8_t> autowbframes{0};
    double brightness = 0, contrast = 0, gamma = 1.0;
    double camampv = 0;
    double outputbits = 0;
    double value56 = 0;
    uint16_t camddr = 0;
    uint8_t lpmode = 0;
    double viewmode = 0;
    std::atomic<uint8_t> vcamonoff{0};
    uint32_t imagelut[IMAGE_LUT_SIZE];
    uint32_t imagelutbits = 0;  // depth the table was built for
    uint8_t ignoreoverscan = 0;
    std::atomic<uint8_t> isasylive{0};
    uint8_t isfx3 = 0;
    uint8_t guideportonoff = 0;
    uint8_t rownoiseon = 0;
    std::atomic<uint32_t> ddrbuffercap{0};

    // ---- Virtual operations, in slot order ----
    ~ZRVBASE() override;
    virtual void InitCmos(void* handle);
    virtual uint32_t ConnectCamera(HANDLE deviceFile, void** handleField);
    virtual uint32_t DisConnectCamera(void* handle);
    virtual uint32_t AllocImageBuffers();
    virtual uint32_t InitChipRegs(void* handle);
    virtual uint32_t ReSetParams2cam(void* handle);
    virtual uint32_t SetChipOffset(void* handle, double offset);
    virtual uint32_t SetChipExposeTime(void* handle, double microseconds);
    virtual uint32_t SetChipGain(void* handle, double gain);
    virtual uint32_t SetChipWBRed(void* handle, double value);
    virtual uint32_t SetChipWBGreen(void* handle, double value);
    virtual uint32_t SetChipWBBlue(void* handle, double value);
    virtual double GetChipWBRed(void* handle);
    virtual double GetChipWBBlue(void* handle);
    virtual double GetChipWBGreen(void* handle);
    virtual double GetChipExposeTime(void* handle);
    virtual double GetChipGain(void* handle);
    virtual double GetChipOffset(void* handle);
    virtual double GetChipSpeed(void* handle);
    virtual double GetChipUSBTraffic(void* handle);
    virtual double GetChipBitsMode(void* handle);
    virtual double GetChipChannels(void* handle);
    virtual double GetChipCoolTemp(void* handle);
    virtual double GetChipCoolPWM(void* handle);
    virtual double GetChipCoolTargetTemp(void* handle);
    virtual uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step);
    virtual uint32_t CorrectWH(void* handle);
    virtual uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    virtual uint32_t BeginSingleExposure(void* handle);
    virtual uint32_t CancelExposing(void* handle);
    virtual uint32_t CancelExposingAndReadout(void* handle);
    virtual uint32_t BeginLiveExposure(void* handle);
    virtual uint32_t StopLiveExposure(void* handle);
    virtual uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic);
    virtual uint32_t DeChipRowNoise(void* handle, uint32_t on);
    virtual uint32_t GetChipMemoryLength();
    // The frame buffers' bytes for an image of w x h pixels (GetChipMemoryLength
    // measures ccdimagew x ccdimageh); 0 when they exceed 32 bits.
    uint32_t MemoryLengthFor(uint32_t w, uint32_t h) const;
    virtual bool IsSupportHighSpeed(void* handle);
    virtual uint32_t IsChipHasFunction(uint32_t controlId);
    virtual uint32_t SetChipCoolPWM(void* handle, double pwm);
    virtual uint32_t AutoTempControl(void* handle, double target);
    virtual uint32_t SetChipSpeed(void* handle, uint32_t speed);
    virtual uint32_t SetChipBitsMode(void* handle, uint32_t bits);
    virtual uint32_t SetChipChannels(void* handle, uint32_t channels);
    virtual uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin);
    virtual void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels);
    virtual void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels);
    virtual void ConvertDataBIN33(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels);
    virtual void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels);
    virtual uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs);
    virtual uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y);
    virtual uint32_t StopRemainingTimesCount(void* handle);
    virtual uint32_t GetRemainingExposeTime(void* handle);
    virtual uint32_t SetRemainingExposeTime(void* handle, double microseconds);
    virtual uint32_t StartRemainingTimesCount(void* handle);
    virtual uint32_t SetStreamMode(void* handle, uint8_t mode);
    // The switch an exposure (mode 0) or a live start (mode 1) in the other
    // stream mode makes: SetStreamMode takes the mode, and the record
    // follows, so that an unplug ends what now runs. Answers SetStreamMode's
    // result.
    uint32_t TakeStreamModeForStart(void* handle, uint8_t mode, const char* name);
    virtual uint32_t SetInterCamSerialParam(void* handle, uint32_t option);
    virtual uint32_t InterCamSerialTX(void* handle, char* buffer, uint32_t length);
    virtual uint32_t InterCamSerialRX(void* handle, char* buffer);
    virtual uint32_t Send2OledFast(void* handle, uint8_t* picture);
    virtual uint32_t InterCamOledOnOff(void* handle, uint8_t on);
    virtual uint32_t SetInterCamOledBrightness(void* handle, uint8_t brightness);
    virtual uint32_t SendFourLine2InterCamOled(void* handle, char* line1, char* line2, char* line3, char* line4);
    virtual uint32_t SendTwoLine2InterCamOled(void* handle, char* line1, char* line2);
    virtual uint32_t SendOneLine2InterCamOled(void* handle, char* line);
    virtual uint32_t GetCameraStatus(void* handle, uint8_t* status);
    virtual uint32_t SendOrder2CFW(void* handle, char* order, uint32_t length);
    virtual uint32_t GetCFWStatus(void* handle, char* status);
    virtual uint32_t GetCFWSlotsNum(void* handle);
    virtual uint32_t IsCFWPlugged(void* handle);
    virtual uint32_t ControlShutter(void* handle, uint8_t state);
    virtual uint32_t GetShutterStatus(void* handle);
    virtual uint32_t GetChipHumidity(void* handle, double* humidity);
    virtual uint32_t GetChipPressure(void* handle, double* pressure);
    virtual uint32_t SetTrigerFunction(void* handle, uint8_t on);
    virtual uint32_t I2C_Write(void* handle, uint8_t address, uint16_t value, uint16_t index, uint8_t* data,
                               uint16_t length);
    virtual uint32_t I2C_Read(void* handle, uint8_t address, uint16_t value, uint16_t index, uint8_t* data,
                              uint16_t length);
    virtual uint32_t SetFineTone(void* handle, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    virtual uint32_t IsImageAllZero(uint32_t width, uint32_t height, uint8_t* data);
    virtual uint32_t ReservedOperation();
    virtual void UpdateParameters(void* handle);
    virtual uint32_t GetFWVersion(void* handle, uint8_t* buffer);
    virtual uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer);
    virtual uint32_t SetGuideModeOnOff(void* handle, double on);
    virtual uint32_t GetApproxDDRTarget(void* handle);
    virtual uint32_t SetReservedFlag(void* handle, double value);
    virtual uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count);
    virtual uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height);
    virtual uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name);
    virtual uint32_t SetZORVEXReadMode(void* handle, uint32_t mode);
    virtual uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode);
    virtual double GetReadingProgress(void* handle);
    virtual uint32_t SetGPSOn(void* handle, uint8_t on);
    virtual uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                  uint8_t* data);
    virtual uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                    uint32_t* channels, uint8_t* data);
    virtual uint32_t BurstModeStart(void* handle, uint16_t start);
    virtual uint32_t BurstModeEnd(void* handle, uint16_t end);
    virtual uint32_t EnableBurstCountFun(void* handle, uint8_t on);
    virtual uint32_t EnableBurstMode(void* handle, uint8_t on);
    virtual uint32_t ResetFrameCounter(void* handle);
    virtual uint32_t SetBurstIDLE(void* handle);
    virtual uint32_t ReleaseBurstIDLE(void* handle);
    virtual uint32_t SetBurstModePatchNumber(void* handle, uint32_t value);
    virtual uint32_t SetEnableLiveModeAntiRBI(void* handle, uint32_t value);
    virtual uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value);
    virtual uint32_t SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value);
    virtual uint32_t SetZORVEXAdvancedCommand(void* handle, uint32_t command, uint64_t a, uint64_t b, uint64_t c);
    virtual uint32_t EnableImageOSD(void* handle, uint32_t on);
    virtual uint16_t GetDDR(void* handle);
    virtual double GetDDRBufferValue(void* handle);
    virtual uint32_t SetDDR(void* handle, double on);

    // After the fixed slots: one zeroed image buffer for AllocImageBuffers
    // (released with free), null when the memory is not there.
    virtual uint8_t* NewImageBuffer(uint32_t size);
    // The reading of CONTROL_DDRBUFFERCAP: the DDR fill level, by default the
    // last one a reader stored (GeDDRBufferCap).
    virtual double GetDDRLevel(void* handle);
    // The area GetEffectiveArea answers, in binned pixels: by default the
    // region in force.
    virtual void EffectiveArea(uint32_t& x, uint32_t& y, uint32_t& sizex, uint32_t& sizey) const;
    // Ends a single exposure a change voided and drops its frame, under the
    // stream lock, once its read has given up: by default as
    // CancelExposingAndReadout.
    virtual uint32_t DropVoidedExposure(void* handle);
    // Milliseconds of the library's clock before the camera may begin an
    // exposure or live video: what is left of the pause it makes after a
    // cancel. The starts wait it out before they take the record's locks
    // (sdk/StartPause.h); 0 by default.
    virtual uint32_t StartPauseLeftMs() const { return 0; }
    // A call during which a transfer to the camera failed: what the class
    // noted as sent may not be in the camera, so the next time it sends
    // everything it would otherwise skip as sent. Under the settings lock;
    // nothing to forget by default.
    virtual void ForgetSentSettings() {}

    // ---- Settings held in the object (not virtual) ----
    double GetBrightness();
    double GetContrast();
    double GetGamma();
    uint32_t SetBrightness(void* handle, double value);
    uint32_t SetContrast(void* handle, double value);
    uint32_t SetGamma(void* handle, double value);
    double GetAMPV();
    uint32_t SetAMPV(void* handle, double value);
    double GetCamViewModeStatus();
    uint32_t SetCamViewMode(void* handle, double value);
    double GetVcamOnoff();
    uint32_t SetVcamOnoff(void* handle, double value);
    uint32_t SetLPMode(void* handle, double value);
    double GetLPMode();
    double Getzrvg2GuidePortOnoff();
    double GeDDRBufferCap();
    // The significant bits of each sample of the next frame (CONTROL_OUTPUTBITS):
    // the model's `outputbits` where it keeps one, else the bits the camera
    // sends; 8 in an 8-bit frame, 8 in a frame widened from 8 bits.
    virtual double GetOutputBits();
    // Availability as a program sees it: the model's list, and the reading of
    // the frames' significant bits, which every camera has.
    uint32_t IsControlOffered(uint32_t controlId);
    double GetValue56();
    uint32_t IgnoreOverscanArea(uint8_t on);
    // The automatic white balance, exposure/gain and focus measure switches.
    uint32_t SetAutoWhiteBalance(void* handle, double value);
    uint32_t SetAECAGCMode(void* handle, double value);
    uint32_t SetFocusCandy(void* handle, double value);
    uint32_t SetDebayerOnOff(uint8_t on);
    uint32_t GetChipInfo(double* chipw, double* chiph, uint32_t* imagew, uint32_t* imageh, double* pixelw,
                         double* pixelh, uint32_t* bpp);
    uint32_t GetEffectiveArea(uint32_t* startx, uint32_t* starty, uint32_t* sizex, uint32_t* sizey);
    uint32_t GetOverScanArea(uint32_t* startx, uint32_t* starty, uint32_t* sizex, uint32_t* sizey);

    // ---- Raw vendor requests ----
    uint32_t VendRequestWrite(void* handle, uint8_t request, uint16_t value, uint16_t index, uint32_t length,
                              uint8_t* data);
    uint32_t VendRequestRead(void* handle, uint8_t request, uint16_t value, uint16_t index, uint32_t length,
                             uint8_t* data);

    // ---- Image helpers (they keep no state, so they are static) ----
    static int ZORVEXImageROI(const uint8_t* src, uint32_t srcwidth, uint32_t srcheight, uint32_t bitsperpixel,
                       uint8_t* dst, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    static int PixelDataSoftBin(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t bits,
                         uint32_t xbin, uint32_t ybin);
    // PixelDataSoftBin with each sum held at the largest value the frame's
    // samples carry: in a 16-bit frame, the top of the bits GetOutputBits
    // reads (12 bits at the top of 16 hold at 65520), the bits below 0.
    int SoftBinToOutputBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t bits,
                            uint32_t xbin, uint32_t ybin);
    static void PixelDataDebayer(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bits, uint8_t* dst,
                          uint8_t pattern);
    static int ZORVEXFlip(uint8_t* data, uint32_t width, uint32_t height, uint32_t bits, uint32_t channels, int mode);
    static int ZORVEXFlip(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bits, uint32_t channels,
                   uint8_t* dst, int mode);
    static int ZRVImgResize(const uint8_t* src, uint32_t bits, uint32_t channels, uint32_t srcwidth, uint32_t srcheight,
                     uint8_t* dst, uint32_t dstwidth, uint32_t dstheight);
    static int ZRVBadLineProc(uint8_t* data, uint32_t width, uint32_t height, uint32_t bits, uint32_t column,
                       uint32_t startrow, uint32_t type, uint32_t endrow, uint8_t simple);
    static int JoinImageHalves(uint32_t width, uint32_t height, uint32_t bits, uint32_t leftwidth, int unused1,
                        uint32_t gap, int unused2, uint8_t* data);

    // ---- Display conversion ----
    static void Bit16To8_Stretch(const uint16_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint16_t black,
                          uint16_t white);
    static void HistInfo(uint32_t width, uint32_t height, const uint8_t* frame16, uint8_t* out);

    // ---- Cooler step of the older cameras ----
    void ControlCamTemp(void* handle, double maxpwm);
    uint32_t TestPIDParas(void* handle, double p, double i, double d);
    uint32_t ReadCoolerStatus(void* handle, double* temperature, double* pwm);

protected:
    // The "Not implemented" default: one log line and 0xFFFFFFFF.
    static uint32_t NotImplemented(const char* operation);
};

