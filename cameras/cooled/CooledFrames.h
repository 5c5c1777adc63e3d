// The family bodies of the large cooled classes, written once over the
// class's hooks. `Camera` declares the family members (readmode, osdmode,
// the four margins, the sensor flags) and:
//   static const cooled::CooledProfile& Profile();
//   void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);  // on rawarray
//   uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);  // DDR into rawarray,
//                                                                   // non-zero at the deadline
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledProfile.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "transport/PCIEIO.h"

namespace cooled {

constexpr uint32_t FAILED = 0xFFFFFFFFu;
constexpr uint32_t FEWEST_SINGLE_ROWS = 300;
// The unit of the level the DDR reads go by.
constexpr uint32_t DDR_UNIT = 2048;
constexpr uint8_t EXPOSURE_STARTED = 1, EXPOSURE_DELIVERED = 5;

// Output depth rounded up to whole bytes.
inline uint32_t WireBits(const ZRVBASE& c) { return (c.chipoutputbits + 7) & ~7u; }
inline uint64_t RawBytes(const ZRVBASE& c) { return uint64_t(c.chipoutputsizex) * c.chipoutputsizey * WireBits(c) / 8; }

// The region is not empty and lies in the output frame (tested without
// wrap-around): an empty one is no picture.
inline bool RegionInOutput(const ZRVBASE& c) {
    return c.roixsize > 0 && c.roiysize > 0 && c.roixsize <= c.chipoutputsizex &&
           c.roixstart <= c.chipoutputsizex - c.roixsize &&
           c.roiysize <= c.chipoutputsizey && c.roiystart <= c.chipoutputsizey - c.roiysize;
}

// The raw frame and the region at the output depth (three channels when a
// debayer is on) fit the frame buffers.
inline bool FrameFitsBuffers(ZRVBASE& c) {
    const uint64_t memory = c.GetChipMemoryLength();
    return c.rawarray != nullptr && c.roiarray != nullptr && RawBytes(c) <= memory &&
           uint64_t(c.roixsize) * c.roiysize * 2 * (c.debayeronoff != 0 ? 3 : 1) <= memory;
}

// Byte order by the output depth (the camera sends the most significant
// byte first); the 12- and 14-bit depths take the plain swap.
void SwapRawFrame(ZRVBASE& c, bool log, const char* name);
// The region of rawarray into roiarray, then debayer, software bin or copy
// into the caller's buffer.
void DeliverRegion(ZRVBASE& c, uint8_t* data, bool live);
// The live region with the image steps between: automatic exposure/gain on
// the 8-bit region, the focus measure logged, the white-balance step on the
// debayered picture while its countdown runs.
void DeliverLiveRegionWithSteps(ZRVBASE& c, void* handle, uint8_t* data, const char* name);
void ReportPicture(ZRVBASE& c, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels);
// An 8-bit picture of a camera that sends wider samples: each sample of the
// swapped raw frame becomes its high byte.
void KeepHighBytes(ZRVBASE& c);

uint32_t SetChipBitsMode(ZRVBASE& c, void* handle, uint32_t bits);
// Live frames of the settings in force only: the reader stops, the camera
// empties its output and begins a new frame (the run's stop, FPGA 35 := 0),
// and the reader starts again, for the output geometry, with nothing queued.
// What the camera and the reader held is gone, whatever its length.
void RestartLiveOutput(ZRVG3COOLBASE& c, void* handle);
// RestartLiveOutput when the program changed a setting since the live output
// last started and live runs.
void FollowSettings(ZRVG3COOLBASE& c, void* handle);
uint32_t BeginLiveExposure(ZRVG3COOLBASE& c, void* handle);
uint32_t StopLiveExposure(ZRVBASE& c, void* handle);

template <class Camera>
uint32_t SetChipResolution(Camera& c, void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const CooledProfile& p = Camera::Profile();
    ZLOG("ZORVEX|%s|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", p.name, x, y, xsize, ysize);
    // Sums and products in 64 bits: a binned window whose unbinned size
    // exceeds the output is refused as one outside the sensor.
    if (uint64_t(x) + xsize > c.ccdimagew || uint64_t(y) + ysize > c.ccdimageh ||
        uint64_t(xsize) * c.camxbin > p.outputWidth || uint64_t(ysize) * c.camybin > c.ccdimageh) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > ccdimagew || y + ysize > ccdimageh", p.name);
        return FAILED;
    }
    c.camx = xsize;
    c.camy = ysize;
    c.chipoutputsizex = p.outputWidth;
    c.chipoutputx = c.chipoutputy = 0;
    c.unbinningx = x * c.camxbin;
    c.unbinningy = y * c.camybin;
    c.unbinningxsize = xsize * c.camxbin;
    c.unbinningysize = ysize * c.camybin;
    const StartRow start = WindowStartRow(c.unbinningy, p.ystartOffset, p.ystartOdd);
    if (c.streammode == 1) {
        c.roixstart = c.unbinningx;
        c.roixsize = c.unbinningxsize;
        c.roiystart = p.liveTopRow + start.cut;
        c.roiysize = c.unbinningysize;
        c.chipoutputsizey = c.topmargin + start.cut + c.unbinningysize;
    } else {
        c.chipoutputsizey =
            std::max<uint32_t>(c.topmargin + c.bottommargin + start.cut + c.unbinningysize, FEWEST_SINGLE_ROWS);
        c.roiystart = c.topmargin + start.cut;
        c.roixsize = c.unbinningxsize;
        c.roiysize = c.unbinningysize;
        c.roixstart = c.ignoreoverscan == 1 ? c.unbinningx + c.leftmargin : c.unbinningx;
    }
    const uint16_t ystart = start.ystart;
    c.LowLevelA2(handle, 0, 0, 0, static_cast<uint16_t>(c.chipoutputsizey), ystart);
    ZLOG("ZORVEX|%s|SetChipResolution|LowLevelA2 Y,YSTART, YSTART in regsiter %d %d %d", p.name, c.chipoutputsizey,
         c.unbinningy, c.unbinningy + p.ystartOffset);
    c.psize = static_cast<uint32_t>(uint64_t(c.chipoutputsizex) * c.chipoutputsizey * c.cambits / 8);
    c.totalp = 1;
    c.readp = 1;
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d", p.name,
         c.chipoutputx, c.chipoutputy, c.chipoutputsizex, c.chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", p.name, c.roixstart,
         c.roiystart, c.roixsize, c.roiysize);
    if (uint64_t(c.roixstart) + c.roixsize > c.chipoutputsizex) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", p.name, c.roixstart,
             c.roixsize, c.chipoutputsizex);
        if (p.clampToWholeWidth) {
            c.roixstart = 0;
            c.roixsize = c.chipoutputsizex;
        } else {
            c.roixstart = c.chipoutputsizex - c.roixsize;
            ZLOG("ZORVEX|%s|SetChipResolution|Correct the above issue by reduce the roixstart to %d and roixsize is "
                 "%d",
                 p.name, c.roixstart, c.roixsize);
        }
    }
    return 0;
}

template <class Camera>
uint32_t BeginSingleExposure(Camera& c, void* handle) {
    const CooledProfile& p = Camera::Profile();
    ZLOG("ZORVEX|%s|BeginSingleExposure|START", p.name);
    ReinitForStreamMode(c, handle, 0, p.name);
    c.flagquit = 0;
    c.skipframes = 0;
    Beep(1000, 100);
    c.LowLevelA6(handle, 0);
    StartExposureThread(c, handle, p.name, p.thread);
    c.exposurestate = EXPOSURE_STARTED;
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD && cydev[index].ioType.load() == ZORVEX_USBTYPE_PCIE) {
        InitSyncQCamSingle(handle, static_cast<int32_t>(c.chipoutputsizex), static_cast<int32_t>(c.chipoutputsizey),
                           static_cast<int32_t>(WireBits(c)));
    }
    ZLOG("ZORVEX|%s|BeginSingleExposure|END", p.name);
    return 0;
}

template <class Camera>
uint32_t GetSingleFrame(Camera& c, void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels,
                        uint8_t* data) {
    const CooledProfile& p = Camera::Profile();
    ZLOG("ZORVEX|%s|GetSingleFrame|START", p.name);
    const uint32_t x = c.chipoutputsizex, y = c.chipoutputsizey, b = WireBits(c);
    if (!RegionInOutput(c)) {
        ZLOG("ZORVEX|%s|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + roiysize) > "
             "chipoutputsizey) %d %d %d %d %d %d",
             p.name, c.roixstart, c.roiystart, c.roixsize, c.roiysize, x, y);
        return FAILED;
    }
    ReportPicture(c, w, h, bpp, channels);
    c.badframenum = 0;
    if (data == nullptr || !FrameFitsBuffers(c)) {
        ZLOG("ZORVEX|%s|GetSingleFrame|frame does not fit the buffers", p.name);
        return FAILED;
    }
    std::memset(c.rawarray, 0, RawBytes(c));
    // A DDR that did not fill by the deadline, or a cancelled read, is no
    // frame, whatever the buffer holds.
    if (c.ReadSingleRaw(handle, x, y, b) != 0) {
        ZLOG("ZORVEX|%s|GetSingleFrame|no frame in the DDR by the deadline", p.name);
        return FAILED;
    }
    if (c.flagquit == 1) {
        ZLOG("ZORVEX|%s|GetSingleFrame|read cancelled", p.name);
        return FAILED;
    }
    if (p.beepAfterRead) Beep(2000, 100);
    ZLOG("ZORVEX|%s|GetSingleFrame|Finished all read work  chipoutputsizex * chipoutputsizey * chipoutputbits_t / "
         "8=%d",
         p.name, static_cast<int>(RawBytes(c)));
    if (p.singleFrameHook) c.PixelReAlignment(x, y, b);
    ZLOG("ZORVEX|%s|GetSingleFrame|ReadAsyQCamLiveFrame success", p.name);
    ZLOG("ZORVEX|%s|GetSingleFrame|chipoutputbits = %d", p.name, c.chipoutputbits);
    SwapRawFrame(c, true, p.name);
    DeliverRegion(c, data, false);
    c.exposurestate = EXPOSURE_DELIVERED;
    ZLOG("ZORVEX|%s|GetSingleFrame|END", p.name);
    if (p.stopRunAfterSingle) c.StopFPGARun(handle);
    return 0;
}

template <class Camera>
uint32_t GetLiveFrame(Camera& c, void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels,
                      uint8_t* data) {
    const CooledProfile& p = Camera::Profile();
    const uint32_t x = c.chipoutputsizex, y = c.chipoutputsizey, b = WireBits(c);
    if (!RegionInOutput(c)) {
        ZLOG("ZORVEX|%s|GetLiveFrame|(roixstart=%d + roixsize=%d > chipoutputsizex=%d) || (roiystart=%d + "
             "roiysize=%d > chipoutputsizey=%d)",
             p.name, c.roixstart, c.roixsize, x, c.roiystart, c.roiysize, y);
        ZLOG("ZORVEX|%s|GetLiveFrame| GetLiveFrame  ERROR", p.name);
        return FAILED;
    }
    ReportPicture(c, w, h, bpp, channels);
    // No frame of the settings before a change; a window or depth set while
    // live runs reaches the reader too.
    FollowSettings(c, handle);
    c.FollowStreamGeometry(handle);
    c.badframenum = 0;
    if (c.isasylive == 1) c.UpdateParameters(handle);
    if (data == nullptr || !FrameFitsBuffers(c)) return FAILED;
    const uint64_t frame = RawBytes(c);
    // The read writes the whole frame or answers short, so the buffer is not
    // cleared first: a live reader polls here far more often than frames come.
    const uint32_t n = ReadAsyQCamLiveFrame(handle, c.rawarray);
    c.isasylive = 1;
    if (n != frame) {
        if (c.camtime >= 10000) Sleep(1);
        return FAILED;
    }
    c.PixelReAlignment(x, y, b);
    const uint64_t gpsHead =
        std::min<uint64_t>({uint64_t(x) * p.gpsHeadRows, GPS_ARRAY_SIZE, frame, c.GetChipMemoryLength()});
    if (c.gpson == 1) std::memcpy(c.gpsarray, c.rawarray, gpsHead);
    SwapRawFrame(c, false, p.name);
    KeepHighBytes(c);
    if (p.liveImageSteps) {
        DeliverLiveRegionWithSteps(c, handle, data, p.name);
    } else {
        DeliverRegion(c, data, true);
    }
    if (c.gpson == 1) std::memcpy(data, c.gpsarray, gpsHead);
    return 0;
}

}  // namespace cooled
