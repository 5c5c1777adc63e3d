// The two CCD cameras programmed by byte-register writes (0xB5 [reg, val],
// 0xB6 [reg, hi, lo], gains on 0xB4) that read single 8-bit frames as
// counted packets from bulk IN 0x86. ZRVK27 delivers them widened to 16
// bits, its whole picture of each bin mode; ZRVK47AD reads each row from
// both ends at once, so the host unfolds the row, removes the dead columns
// between the halves and bins in software. Both read their whole frame;
// ZRVK47AD's region is cut from it on the host. Neither reads a focus strip.
#pragma once

#include <cstdint>

#include "sdk/ZRVBASE.h"

class ByteRegisterCcd : public ZRVBASE {
public:
    ByteRegisterCcd();

    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    // A region on the picture of the current bin mode, cut on the host.
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    // The camera reads its whole picture only: refused, nothing changes.
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    // Both cancels drop the frame, and a read waiting for it ends now.
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;

protected:
    uint32_t WriteRegister(void* handle, uint8_t reg, uint8_t value);
    uint32_t WriteWideRegister(void* handle, uint8_t reg, uint16_t value);
    // Four gain registers from `first` on; the setters ignore the results.
    uint32_t WriteGains(void* handle, uint8_t first, const uint8_t values[4]);
    // Stores the gain and answers its integer part.
    int64_t StoreGain(double gain);
    // Exposure, gain and bin set-up, then the start register := 1.
    uint32_t Initialise(void* handle, uint8_t startRegister);
    // The camera counts 16 bits of milliseconds: longer exposures are
    // clamped (with a log line) rather than wrapped.
    uint16_t ExposureMs(double microseconds, const char* name);
    // Whether a frame of `read` bytes and `output` bytes fit the buffers.
    bool BuffersHold(uint64_t read, uint64_t output) const;
    // The picture a bin mode delivers, whole, and its effective area: a
    // region set for another bin mode does not describe this one's frames.
    void SetPicture(uint32_t width, uint32_t height);
    // The region cut from the picture.
    void SetRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    // The region of the 8-bit picture `width` x `height` in `from` into `to`
    // (the caller's buffer, or the camera's other one); false when the
    // region no longer lies on the picture.
    bool CutRegion(const uint8_t* from, uint32_t width, uint32_t height, uint8_t* to) const;
    // The exposure's packets, in the bin mode it was started in: a frame
    // of another bin mode than the one in force is read (so that it does
    // not stay in the pipe) and dropped, and the read fails at once.
    uint32_t ReadStartedFrame(void* handle);
    // Records the bin mode the camera reads the next frame in.
    void ExposureStarted();

    uint32_t pictureWidth = 0, pictureHeight = 0;

private:
    uint32_t startedBin_ = 0;  // 0: no exposure started
    uint32_t startedPsize_ = 0, startedPackets_ = 0;
};

class ZRVK27 : public ByteRegisterCcd {
public:
    ZRVK27();

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
};

class ZRVK47AD : public ByteRegisterCcd {
public:
    ZRVK47AD();

    uint32_t splitColumn = 2489;
    uint32_t gapWidth = 141;

    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t CancelExposing(void* handle) override;
    uint32_t CancelExposingAndReadout(void* handle) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetFineTone(void* handle, uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // Row i of `raw` (5120 bytes a row) read from both ends: odd bytes from
    // the left, even bytes from the right end inwards.
    static void UnfoldRows(const uint8_t* raw, uint8_t* out, uint32_t width, uint32_t rows);

private:
    uint32_t Cancel(void* handle, const char* name);
};
