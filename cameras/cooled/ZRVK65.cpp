#include "cameras/cooled/ZRVK65.h"

#include <algorithm>
#include <cstring>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledGain.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/Usb3SharedOps.h"

namespace {

constexpr uint32_t OUTPUT_W = 4212, OUTPUT_H = 2850;  // the sensor's samples
constexpr uint32_t IMAGE_W = 4164, IMAGE_H = 2796;    // its image, the live geometry
constexpr uint32_t IMAGE_X = 36, IMAGE_Y = 28;        // where the image starts in a single frame
constexpr uint32_t OVERSCAN_Y = 2, OVERSCAN_H = 20;
constexpr uint32_t LIVE_EXTRA_ROWS = 34;
constexpr double PIXEL_UM = 4.63;
constexpr double SHORTEST_EXPOSURE_US = 50;
constexpr uint16_t REG_PULSE = 1, REG_PRIME = 57;
constexpr uint8_t DDR_ALL = 255, DDR_ON = 17, DDR_PRIME = 68;
constexpr uint32_t PRIME_SETTLE_MS = 100;
constexpr uint32_t EDGE_LEAD = 32, EDGE_ROWS = 26, EDGE_SAMPLES = 4, EDGE_SAMPLE_BYTES = 2;

// Single frames until a stream mode is set, as on every camera.
const cooled::CooledShape K65_SHAPE{"CLASS BUILD", 0x81, 64, 20000, 1, 0, 16, 8, OUTPUT_W, OUTPUT_H, false, PIXEL_UM,
    19.50156, 13.1955, 0, 0, 4, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

const ControlTable& K65Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        for (uint32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 18, 21, 22, 34, 35, 48, 57, 58, 59}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        offered.push_back({CAM_BAYERTYPE, ControlTable::Offer::Bayer});
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_WBRED, 1, 239, 1}, {CONTROL_WBBLUE, 1, 239, 1}, {CONTROL_WBGREEN, 1, 239, 1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 3624, 1}, {CONTROL_OFFSET, 0, 80, 1},
                             {CONTROL_EXPOSETIME, SHORTEST_EXPOSURE_US, 3.6e9, 1}, {CONTROL_SPEED, 0, 1, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 255, 1},
                             {CONTROL_COOLPWM, 0, 255, 1}, {CONTROL_COOLPWMSET, 0, 255, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK65|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK65|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

}  // namespace

namespace cooled {

void SwapRowPairs(uint8_t* raw, uint32_t rowBytes, uint32_t rows) {
    if (raw == nullptr || rows < 3) return;
    for (uint64_t k = 0; 2 * k + 2 < rows; ++k) {
        uint8_t* first = raw + (2 * k + 1) * uint64_t(rowBytes);
        std::swap_ranges(first, first + rowBytes, first + rowBytes);
    }
}

void RepairFrameEdges(uint8_t* raw, uint64_t length, uint64_t capacity, uint32_t width, uint32_t rows) {
    if (raw == nullptr) return;
    length = std::min(length, capacity);
    if (length >= EDGE_LEAD) std::memmove(raw, raw + EDGE_LEAD, length - EDGE_LEAD);
    const uint64_t rowBytes = uint64_t(width) * EDGE_SAMPLE_BYTES;
    const auto clear = [raw, capacity](uint64_t from, uint64_t bytes) {
        if (from < capacity) std::memset(raw + from, 0, std::min(bytes, capacity - from));
    };
    if (rows >= EDGE_ROWS) clear(rowBytes * (rows - EDGE_ROWS), rowBytes * EDGE_ROWS);
    const uint64_t tail = uint64_t(EDGE_SAMPLES) * EDGE_SAMPLE_BYTES;
    for (uint64_t r = 0; r < rows && rowBytes >= tail; ++r) clear((r + 1) * rowBytes - tail, tail);
}

}  // namespace cooled

ZRVK65::ZRVK65() {
    cooled::Construct(*this, K65_SHAPE);
    // camx and camy keep the base values until the initialisation sets them.
    camxbin = camybin = 1;
    badframenum = 0;
}

void ZRVK65::SetAreas() {
    const uint32_t xb = std::max<uint32_t>(camxbin, 1), yb = std::max<uint32_t>(camybin, 1);
    cooled::TakeEffectiveArea(*this, {IMAGE_X / xb, IMAGE_Y / yb, IMAGE_W / xb, IMAGE_H / yb});
    overScanStartX = IMAGE_X / xb;
    overScanStartY = OVERSCAN_Y / xb;
    overScanSizeX = IMAGE_W / xb;
    overScanSizeY = OVERSCAN_H / yb;
}

cooled::Window ZRVK65::LiveImage() const {
    return {static_cast<uint32_t>(livemarginx), static_cast<uint32_t>(livemarginy), IMAGE_W, IMAGE_H};
}

// Buffers for the whole output, whichever image the init left.
uint32_t ZRVK65::GetChipMemoryLength() { return MemoryLengthFor(OUTPUT_W, OUTPUT_H); }

uint32_t ZRVK65::InitChipRegs(void* handle) {
    readframes = 0;
    const bool live = streammode == 1;
    // The image of the mode: regions are given in it until the next init,
    // whatever the stream mode meanwhile.
    chipoutputsizex = OUTPUT_W;
    cambits = live ? 8 : 16;
    ZLOG("ZORVEX|ZRVK65|InitChipRegs|only startx,starty,sizex,sizey %d %d %d %d", IMAGE_X, IMAGE_Y, IMAGE_W, IMAGE_H);
    ccdpixelw = ccdpixelh = PIXEL_UM;
    cooled::TakeInitImage(*this, LiveImage(), OUTPUT_W, OUTPUT_H);
    SetAreas();
    camx = ccdimagew;
    camy = ccdimageh;
    const uint32_t bits = SetChipBitsMode(handle, cambits);
    if (bits != 0) {
        ZLOG("ZORVEX|ZRVK65|InitChipRegs|InitChipRegs SetChipBitsMode error");
        return bits;
    }
    LowLevelA0(handle, live ? 0 : 1, 0, 0, 0);
    LowLevelA9(handle, DDR_ALL, 0);
    LowLevelA9(handle, DDR_ON, 0);
    cooled::FinishInit(*this, handle);
    if (streammode != 0) return 0;
    // Priming: one shot read out and thrown away, bounded like any single read.
    LowLevelA9(handle, DDR_ALL, 0);
    WriteFPGAReg(handle, REG_PULSE, 64);
    LowLevelA9(handle, DDR_PRIME, 0);
    WriteFPGAReg(handle, REG_PRIME, 3);
    WriteFPGAReg(handle, REG_PRIME, 2);
    Sleep(PRIME_SETTLE_MS);
    chipoutputsizey = OUTPUT_H;
    GetSingleFrame(handle, nullptr, nullptr, nullptr, nullptr, rawarray);
    if (rawarray != nullptr) {
        std::memset(rawarray, 0, std::min<uint64_t>(uint64_t(ccdimagew) * ccdimageh * cambits / 8,
                                                    GetChipMemoryLength()));
    }
    return 0;
}

uint32_t ZRVK65::ReSetParams2cam(void* handle) {
    struct Step {
        uint32_t control;
        const char* name;
        uint32_t (ZRVK65::*send)(void*, double);
        double value;
    };
    const Step steps[] = {{CONTROL_OFFSET, "offset", &ZRVK65::SetChipOffset, camoffset},
                          {CONTROL_WBRED, "wb red", &ZRVK65::SetChipWBRed, camred2green},
                          {CONTROL_WBGREEN, "wb green", &ZRVK65::SetChipWBGreen, camgreen},
                          {CONTROL_WBBLUE, "wb blue", &ZRVK65::SetChipWBBlue, camblue2green},
                          {CONTROL_GAIN, "gain", &ZRVK65::SetChipGain, camgain}};
    for (const Step& s : steps) {
        if (IsChipHasFunction(s.control) != 0) {
            if (s.control == CONTROL_GAIN) return cooled::FAILED;
            continue;
        }
        const uint32_t r = (this->*s.send)(handle, s.value);
        if (r != 0) {
            ZLOG("ZORVEX|ZRVK65|ReSetParams2cam|set %s failed", s.name);
            return r;
        }
    }
    return 0;
}

uint32_t ZRVK65::SendGainBlock(void* handle) {
    LowLevelA4(handle, cooled::GainWord(camgain), cooled::GainWord(camred2green), 0, cooled::GainWord(camgreen), 0,
               cooled::GainWord(camblue2green));
    return 0;
}

uint32_t ZRVK65::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVK65|SetChipGain|START   gain = %lf", gain);
    camgain = gain;
    return SendGainBlock(handle);
}

uint32_t ZRVK65::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    return SendGainBlock(handle);
}

uint32_t ZRVK65::SetChipWBGreen(void* handle, double value) {
    camgreen = value;
    return SendGainBlock(handle);
}

uint32_t ZRVK65::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    return SendGainBlock(handle);
}

uint32_t ZRVK65::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    LowLevelA8(handle, cooled::GainWord(offset), 0, 0, 0, 0, 0);
    return 0;
}

uint32_t ZRVK65::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    return cooled::SendUSBTraffic(*this, handle, traffic);
}

uint32_t ZRVK65::SetChipExposeTime(void* handle, double microseconds) {
    camtime = std::max(microseconds, SHORTEST_EXPOSURE_US);
    isexposureupdate = 1;
    const uint32_t r = LowLevelA3(handle, cooled::ExposureField(camtime));
    ZLOG("ZORVEX|ZRVK65|SetChipExposeTime|time=%f  ret = %d", microseconds, r);
    return 0;
}

// Coordinates in binned pixels of the image of the last init in either mode;
// a window must lie on it once unbinned. Live frames show its part on the
// live image, read as those rows with their margins, which always fit the
// frame buffers; while live runs, a window with no part there is refused.
uint32_t ZRVK65::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVK65|SetChipResolution|xstart ystart xsize ysize %d %d %d %d", x, y, xsize, ysize);
    const bool live = streammode == 1;
    const cooled::Window image = LiveImage();
    const cooled::Window on = cooled::OnSingleImage(*this, x, y, xsize, ysize);
    const cooled::Window part = cooled::PartOnLiveImage(*this, image, on.x, on.y, xsize, ysize);
    if (!cooled::WindowOnImage(*this, x, y, xsize, ysize) || (live && part.xsize == 0 && isasylive == 1)) {
        ZLOG("ZORVEX|ZRVK65|SetChipResolution|ERROR x+xsize>ccdimagew or y+ysize>ccdimageh");
        return cooled::FAILED;
    }
    unbinningx = x * camxbin;  // the region, kept through a mode switch
    unbinningy = y * camybin;
    unbinningxsize = xsize * camxbin;
    unbinningysize = ysize * camybin;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = OUTPUT_W;
    roixsize = unbinningxsize;
    roiysize = unbinningysize;
    totalp = readp = 1;
    if (live) {
        roixsize = part.xsize;
        roiysize = part.ysize;
        chipoutputsizey = part.ysize + LIVE_EXTRA_ROWS;
        roixstart = part.x;
        roiystart = image.y;
        if (part.ysize > 0) {
            LowLevelA2(handle, 0, 0, 0, static_cast<uint16_t>(chipoutputsizey), static_cast<uint16_t>(part.y - image.y));
        }
    } else {
        chipoutputsizey = OUTPUT_H;
        const bool inside = ignoreoverscan != 0;
        roixstart = on.x * camxbin + (inside ? IMAGE_X : 0);
        roiystart = on.y * camybin + (inside ? IMAGE_Y : 0);
    }
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    lastcambits = cambits;
    camx = xsize;
    camy = ysize;
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    isresolutionupdate = 1;
    return 0;
}

uint32_t ZRVK65::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK65|BeginSingleExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK65");
    flagquit = 0;
    skipframes = 0;
    ReSetParams2cam(handle);
    LowLevelA6(handle, 0);
    exposurestate = cooled::EXPOSURE_STARTED;
    ZLOG("ZORVEX|ZRVK65|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK65::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK65|BeginLiveExposure|START");
    cooled::ReinitForStreamMode(*this, handle, 1, "ZRVK65");
    if (!cooled::RegionInOutput(*this)) return cooled::FAILED;  // no pixel of the region on the live image
    flagquit = 0;
    ReSetParams2cam(handle);
    cooled::BeginLiveExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK65|BeginLiveExposure|BeginLiveExposure and start video thread");
    skipframes = 1;
    ZLOG("ZORVEX|ZRVK65|BeginLiveExposure|  BeginLiveExposure  END");
    return 0;
}

uint32_t ZRVK65::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK65|StopLiveExposure|StopLiveExposure");
    return cooled::StopLiveExposure(*this, handle);
}

uint32_t ZRVK65::IsChipHasFunction(uint32_t controlId) { return K65Controls().Availability(*this, controlId); }

uint32_t ZRVK65::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, K65Controls(), controlId, min, max, step);
}

// Single frames come out of the DDR at 16 bits: an 8-bit one is made of
// their high bytes.
uint32_t ZRVK65::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVK65|SetChipBitsMode|SetCipBitsMode,bits=%d", bits);
    if (bits != 8 && bits != 16) {
        SetChipUSBTraffic(handle, usbtraffic);
        return cooled::FAILED;
    }
    cambits = bits;
    chipoutputbits = streammode == 1 ? bits : 16;
    const uint32_t r = LowLevelA7(handle, chipoutputbits == 16 ? 1 : 0);
    SetChipUSBTraffic(handle, usbtraffic);
    return r;
}

uint32_t ZRVK65::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|ZRVK65|SetChipBinMode|wbin hbin: %d %d", xbin, ybin);
    const uint32_t answer = cooled::ChooseBins(*this, xbin, ybin);
    SetAreas();
    return answer;
}

uint32_t ZRVK65::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVK65|SetFocusSetting|focusCenterX=%d focusCenterY=%d", x, y);
    usb3shared::FocusWindow(*this);
    return 0;
}

uint32_t ZRVK65::SetStreamMode(void* handle, uint8_t mode) {
    ZLOG("ZORVEX|ZRVK65|SetStreamMode|SetChipStreamMode  START  mode = %d", mode);
    cooled::TakeStreamMode(*this, handle, mode, "ZRVK65");
    ZLOG("ZORVEX|ZRVK65|SetStreamMode|SetChipStreamMode   END");
    return 0;
}

uint32_t ZRVK65::GetLiveFrame(void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels,
                              uint8_t* data) {
    ZLOG("ZORVEX|ZRVK65|GetLiveFrame|START");
    if (!cooled::RegionInOutput(*this)) return cooled::FAILED;
    cooled::ReportPicture(*this, w, h, bpp, channels);
    // No frame of the settings before a change; a window or depth set while
    // live runs reaches the reader too.
    cooled::FollowSettings(*this, handle);
    FollowStreamGeometry(handle);
    badframenum = 0;
    if (data == nullptr || !cooled::FrameFitsBuffers(*this)) return cooled::FAILED;
    const uint64_t frame = cooled::RawBytes(*this);
    // Not cleared first: the read writes the whole frame or answers short.
    const uint32_t n = ReadAsyQCamLiveFrame(handle, rawarray);
    if (n != frame) {
        if (camtime >= 10000) Sleep(1);
        return cooled::FAILED;
    }
    const uint32_t x = chipoutputsizex, y = chipoutputsizey;
    cooled::SwapRawFrame(*this, false, "ZRVK65");
    cooled::SwapRowPairs(rawarray, x * (cooled::WireBits(*this) / 8), y);
    cooled::KeepHighBytes(*this);
    cooled::DeliverLiveRegionWithSteps(*this, handle, data, "ZRVK65");
    if (gpson == 1) {
        std::memcpy(data, gpsarray, std::min<uint64_t>({uint64_t(x) * 11, GPS_ARRAY_SIZE, frame}));
    }
    return 0;
}

uint32_t ZRVK65::GetSingleFrame(void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    ZLOG("ZORVEX|ZRVK65|GetSingleFrame|START");
    const uint32_t x = chipoutputsizex, y = chipoutputsizey;
    if (!cooled::RegionInOutput(*this)) {
        ZLOG("ZORVEX|ZRVK65|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + roiysize) > "
             "chipoutputsizey) %d %d %d %d %d %d",
             roixstart, roiystart, roixsize, roiysize, x, y);
        return cooled::FAILED;
    }
    cooled::ReportPicture(*this, w, h, bpp, channels);
    badframenum = 0;
    if (data == nullptr || !cooled::FrameFitsBuffers(*this)) {
        ZLOG("ZORVEX|ZRVK65|GetSingleFrame|frame does not fit the buffers");
        return cooled::FAILED;
    }
    std::memset(rawarray, 0, cooled::RawBytes(*this));
    const cooled::InlineDDRResult read = cooled::ReadDDRFrameInline(*this, handle, cooled::ZRVK65_DDR);
    // A cancelled or late read is no frame, whatever the buffer holds.
    if (read.status != 0) {
        ZLOG("ZORVEX|ZRVK65|GetSingleFrame|no frame in the DDR (cancelled or late)");
        return cooled::FAILED;
    }
    cooled::RepairFrameEdges(rawarray, read.length, GetChipMemoryLength(), x, y);
    cooled::SwapRowPairs(rawarray, x * (cooled::WireBits(*this) / 8), y);
    ZLOG("ZORVEX|ZRVK65|GetSingleFrame|Read Data Success");
    cooled::SwapRawFrame(*this, false, "ZRVK65");
    cooled::KeepHighBytes(*this);
    if (data != rawarray) cooled::DeliverRegion(*this, data, false);
    ZLOG("ZORVEX|ZRVK65|GetSingleFrame|GetSingleFrame  END   *pW = %d *pH = %d *pBpp = %d *pChannels = %d",
         roixsize / std::max<uint32_t>(camxbin, 1), roiysize / std::max<uint32_t>(camybin, 1), cambits, camchannels);
    return 0;
}

uint16_t ZRVK65::GetDDR(void*) { return cooled::ReportDDR(*this, "ZRVK65"); }

double ZRVK65::GetDDRBufferValue(void* handle) { return cooled::ReportDDRFill(*this, handle, "ZRVK65"); }

double ZRVK65::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK65",
                                  [&] { return cooled::ReadDDRLevel(*this, handle, cooled::DDRLevelRead::Bytes512); });
}

uint32_t ZRVK65::SetDDR(void* handle, double on) {
    return cooled::TakeDDRSwitch(*this, on == 1.0, [&] { return SendDDR(handle, on); });
}

uint32_t ZRVK65::SendDDR(void* handle, double on) {
    ZLOG("ZORVEX|ZRVK65|SetDDR| START");
    if (cooled::DDRStaysOn(*this, on == 1.0, "ZRVK65")) return 0;
    if (on == 1.0) {
        LowLevelA9(handle, DDR_ALL, 0);
        LowLevelA9(handle, DDR_ON, 0);
    } else {
        LowLevelA9(handle, 0, 0);
    }
    ZLOG("ZORVEX|ZRVK65|SetDDR| END ret = %d", 0);
    return 0;
}
