#include "cameras/ccd/ZRVK27.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cameras/ccd/CcdAnswers.h"
#include "core/Log.h"

namespace {

constexpr uint8_t REQ_REGISTER = 0xB5, REQ_WIDE_REGISTER = 0xB6, REQ_GAIN = 0xB4, REQ_FINE_TONE = 0x14;
constexpr uint16_t REGISTER_VALUE = 2, WIDE_REGISTER_VALUE = 3, REGISTER_INDEX = 0x78;
constexpr uint32_t ROW = 5120;
constexpr double LONGEST_US = 65535000.0;
constexpr uint8_t STOP_READ = 0xFF;

// The depths each camera delivers are offered with the other controls. No
// wheel order is: neither camera has a way to drive a wheel.
uint32_t offered(uint32_t controlId, bool extra) {
    switch (controlId) {
        case CONTROL_GAIN:
        case CONTROL_EXPOSETIME:
        case CAM_BIN1X1MODE:
        case CAM_BIN4X4MODE:
        case CAM_SINGLEFRAME:
            return 0;
        case CAM_FINETONE:
        case CAM_BITS8:
            return extra ? 0 : ccd::FAILED;
        case CAM_BITS16:
            return extra ? ccd::FAILED : 0;
        default:
            return ccd::FAILED;
    }
}

}  // namespace

// ---- Shared ----

// The exposure starts at the shortest the cameras count, 1 ms: the init
// sends it, and it reads back as the one they take.
ByteRegisterCcd::ByteRegisterCcd() {
    camtime = 1000.0;
    ccdchipw = 36.1;
    ccdchiph = 24.0;
    ccdpixelw = ccdpixelh = 7.4;
    bulkinep = 0x86;
    IsColor = 0;
    camchannels = 1;
    camspeed = 1;
    camgain = 0;
    camxbin = camybin = 1;
}

uint32_t ByteRegisterCcd::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    if (controlId == CONTROL_GAIN) {
        ccd::SetRange(min, max, step, 0, 511, 1);
        return 0;
    }
    if (controlId == CONTROL_EXPOSETIME) {
        ccd::SetRange(min, max, step, 1000, LONGEST_US, 1000);
        return 0;
    }
    return ccd::FAILED;
}

uint32_t ByteRegisterCcd::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > pictureWidth || uint64_t(y) + ysize > pictureHeight) {
        ZLOG("ZORVEX|ByteRegisterCcd|SetChipResolution|region %u %u %u %u is not on the %u x %u picture", x, y, xsize,
             ysize, pictureWidth, pictureHeight);
        return ccd::FAILED;
    }
    SetRegion(x, y, xsize, ysize);
    return 0;
}

// The whole picture is light-sensitive: the effective area is all of it,
// in the pixels the frames have (the joined halves, binned).
void ByteRegisterCcd::SetPicture(uint32_t width, uint32_t height) {
    pictureWidth = width;
    pictureHeight = height;
    onlyStartX = onlyStartY = 0;
    onlySizeX = width;
    onlySizeY = height;
    SetRegion(0, 0, width, height);
}

void ByteRegisterCcd::SetRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    roixstart = x;
    roiystart = y;
    roixsize = xsize;
    roiysize = ysize;
}

bool ByteRegisterCcd::CutRegion(const uint8_t* from, uint32_t width, uint32_t height, uint8_t* to) const {
    return ZORVEXImageROI(from, width, height, 8, to, roixstart, roiystart, roixsize, roiysize) == 0;
}

uint32_t ByteRegisterCcd::SetFocusSetting(void*, uint32_t, uint32_t) {
    ZLOG("ZORVEX|ByteRegisterCcd|SetFocusSetting|no focus strip: the camera reads its whole picture");
    return ccd::FAILED;
}

void ByteRegisterCcd::ExposureStarted() {
    startedBin_ = camxbin;
    startedPsize_ = psize;
    startedPackets_ = totalp;
}

uint32_t ByteRegisterCcd::ReadStartedFrame(void* handle) {
    const bool started = startedBin_ != 0;
    const uint32_t size = started ? startedPsize_ : psize, packets = started ? startedPackets_ : totalp.load();
    if (!BuffersHold(uint64_t(size) * packets, 0)) return ccd::FAILED;
    const uint32_t r = readUSB2B(handle, rawarray, size, packets, &readp, 0, &flagquit);
    if (r != 0) return r;
    if (started && startedBin_ != camxbin) {
        ZLOG("ZORVEX|ByteRegisterCcd|GetSingleFrame|frame exposed at bin %u dropped: bin %u is in force", startedBin_,
             camxbin);
        flagquit = 1;
        return ccd::FAILED;
    }
    return 0;
}

uint32_t ByteRegisterCcd::CancelExposing(void* handle) {
    const uint32_t r = ZRVBASE::CancelExposing(handle);
    abortPacketWait(handle);
    return r;
}

uint32_t ByteRegisterCcd::CancelExposingAndReadout(void* handle) {
    const uint32_t r = ZRVBASE::CancelExposingAndReadout(handle);
    abortPacketWait(handle);
    return r;
}

uint32_t ByteRegisterCcd::BeginLiveExposure(void*) { return ccd::FAILED; }
uint32_t ByteRegisterCcd::StopLiveExposure(void*) { return ccd::FAILED; }
uint32_t ByteRegisterCcd::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) {
    return ccd::FAILED;
}

uint32_t ByteRegisterCcd::WriteRegister(void* handle, uint8_t reg, uint8_t value) {
    uint8_t data[2] = {reg, value};
    return vendTXD_Ex(handle, REQ_REGISTER, REGISTER_VALUE, REGISTER_INDEX, data, sizeof data);
}

uint32_t ByteRegisterCcd::WriteWideRegister(void* handle, uint8_t reg, uint16_t value) {
    uint8_t data[3] = {reg, MSB(value), LSB(value)};
    return vendTXD_Ex(handle, REQ_WIDE_REGISTER, WIDE_REGISTER_VALUE, REGISTER_INDEX, data, sizeof data);
}

uint32_t ByteRegisterCcd::WriteGains(void* handle, uint8_t first, const uint8_t values[4]) {
    for (uint8_t i = 0; i < 4; ++i) {
        uint8_t data[2] = {static_cast<uint8_t>(first + i), values[i]};
        vendTXD(handle, REQ_GAIN, data, sizeof data);
    }
    return 0;
}

int64_t ByteRegisterCcd::StoreGain(double gain) {
    camgain = gain;
    return std::isfinite(gain) ? static_cast<int64_t>(std::clamp(gain, -9e18, 9e18)) : 0;
}

uint32_t ByteRegisterCcd::Initialise(void* handle, uint8_t startRegister) {
    uint32_t r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = SetChipGain(handle, camgain);
    if (r == 0) r = SetChipBinMode(handle, camxbin, camybin);
    if (r != 0) return r;
    WriteRegister(handle, startRegister, 1);
    return 0;
}

uint16_t ByteRegisterCcd::ExposureMs(double microseconds, const char* name) {
    double us = std::isfinite(microseconds) ? std::max(microseconds, 0.0) : 0.0;
    if (us > LONGEST_US) {
        ZLOG("ZORVEX|%s|SetChipExposeTime|%f us clamped to %f us", name, us, LONGEST_US);
        us = LONGEST_US;
    }
    camtime = us;
    return static_cast<uint16_t>(us / 1000);
}

bool ByteRegisterCcd::BuffersHold(uint64_t read, uint64_t output) const {
    const uint64_t memory = const_cast<ByteRegisterCcd*>(this)->GetChipMemoryLength();
    return rawarray != nullptr && roiarray != nullptr && read <= memory && output <= memory;
}

// ---- ZRVK27 ----

ZRVK27::ZRVK27() {
    cambits = 16;
    camx = ccdimagew = 4960;
    camy = ccdimageh = 3328;
    psize = 27648;
    totalp = 597;
    SetPicture(camx, camy);
}

uint32_t ZRVK27::IsChipHasFunction(uint32_t controlId) { return offered(controlId, false); }

// The camera's 8-bit samples come widened to 16 bits, the only depth.
uint32_t ZRVK27::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 16); }

// The camera reads its whole picture in each bin mode (GetZORVEXEffectiveArea
// gives it); no part of it is cut.
uint32_t ZRVK27::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (x == 0 && y == 0 && xsize == pictureWidth && ysize == pictureHeight) {
        return ByteRegisterCcd::SetChipResolution(handle, x, y, xsize, ysize);
    }
    ZLOG("ZORVEX|ZRVK27|SetChipResolution|region %u %u %u %u refused: the camera delivers its whole %u x %u picture",
         x, y, xsize, ysize, pictureWidth, pictureHeight);
    return ccd::FAILED;
}

uint32_t ZRVK27::SetChipGain(void* handle, double gain) {
    const int64_t n = StoreGain(gain);
    const uint8_t bytes[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(n)};
    return WriteGains(handle, 4, bytes);
}

uint32_t ZRVK27::SetChipExposeTime(void* handle, double microseconds) {
    const uint16_t t = ExposureMs(microseconds, "ZRVK27");
    WriteRegister(handle, 25, LSB(t));
    WriteRegister(handle, 24, MSB(t));
    return 0;
}

uint32_t ZRVK27::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    const bool one = xbin == 1 && ybin == 1;
    WriteRegister(handle, 19, 0);
    WriteWideRegister(handle, 28, 0);
    WriteWideRegister(handle, 30, 1024);
    camxbin = camybin = one ? 1 : 4;
    camx = 4960;
    camy = one ? 3328 : 560;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    psize = one ? 27648 : 2776576;
    totalp = one ? 597 : 1;
    SetPicture(camx, camy);
    return 0;
}

uint32_t ZRVK27::InitChipRegs(void* handle) { return Initialise(handle, 0); }

// The readout mode goes out before the start: the camera takes it when the
// exposure ends, which for a short exposure comes before a later write.
uint32_t ZRVK27::BeginSingleExposure(void* handle) {
    flagquit = 0;
    if (camxbin == 1 && camybin == 1) WriteRegister(handle, 0, 0);
    if (camxbin == 4 && camybin == 4) WriteRegister(handle, 0, 1);
    beginVideo(handle);
    ExposureStarted();
    return 0;
}

uint32_t ZRVK27::DisConnectCamera(void* handle) {
    SetChipExposeTime(handle, 2000);
    ZLOG("ZORVEX|ZRVK27|DisConnectCamera|DisConnectCamera");
    return 0;
}

// The read covers all but the last 1024 bytes of the frame: those are
// cleared, so no earlier frame's bytes are delivered.
uint32_t ZRVK27::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    ccd::Put(width, roixsize);
    ccd::Put(height, roiysize);
    ccd::Put(bpp, cambits);
    ccd::Put(channels, camchannels);
    const uint64_t samples = uint64_t(camx) * camy;
    const uint64_t read = uint64_t(psize) * totalp;
    if (data == nullptr || read > samples || !BuffersHold(read, samples * 2)) return ccd::FAILED;
    const uint32_t r = ReadStartedFrame(handle);
    if (r != 0) {
        ZLOG("ZORVEX|ZRVK27|GetSingleFrame|read usb failed");
        return r;
    }
    std::memset(rawarray + read, 0, samples - read);
    if (!CutRegion(rawarray, camx, camy, roiarray)) return ccd::FAILED;
    const size_t cut = size_t(roixsize) * roiysize;
    for (size_t i = 0; i < cut; ++i) {
        data[2 * i] = 0;
        data[2 * i + 1] = roiarray[i];
    }
    return 0;
}

// ---- ZRVK47AD ----

ZRVK47AD::ZRVK47AD() {
    cambits = 8;
    camx = 5120;
    camy = 3328;
    ccdimagew = 4979;  // the joined halves: 5120 columns less the 141 of the gap
    ccdimageh = 3328;
    chipoutputbits = 8;
    chipoutputsizex = 5120;
    chipoutputsizey = 3328;
    psize = 17034240;
    totalp = 1;
    SetPicture(chipoutputsizex - gapWidth, chipoutputsizey);
}

uint32_t ZRVK47AD::IsChipHasFunction(uint32_t controlId) { return offered(controlId, true); }

uint32_t ZRVK47AD::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 8); }

uint32_t ZRVK47AD::SetChipGain(void* handle, double gain) {
    const int64_t n = StoreGain(gain);
    const uint8_t bytes[4] = {0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    return WriteGains(handle, 7, bytes);
}

uint32_t ZRVK47AD::SetChipExposeTime(void* handle, double microseconds) {
    const uint16_t t = ExposureMs(microseconds, "ZRVK47AD");
    WriteRegister(handle, 21, LSB(t));
    WriteRegister(handle, 20, MSB(t));
    return 0;
}

uint32_t ZRVK47AD::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const bool one = xbin == 1 && ybin == 1;
    camxbin = camybin = one ? 1 : 4;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    chipoutputbits = 8;
    totalp = 1;
    splitColumn = 2489;
    chipoutputsizex = 5120;
    chipoutputsizey = one ? 3328 : 832;
    psize = one ? 17034240 : 4258816;
    gapWidth = one ? 141 : 144;
    SetPicture((chipoutputsizex - gapWidth) / camxbin, chipoutputsizey);
    return 0;
}

uint32_t ZRVK47AD::InitChipRegs(void* handle) { return Initialise(handle, 1); }

uint32_t ZRVK47AD::ReSetParams2cam(void* handle) {
    const uint32_t r = SetChipExposeTime(handle, camtime);
    return r != 0 ? r : SetChipGain(handle, camgain);
}

uint32_t ZRVK47AD::BeginSingleExposure(void* handle) {
    flagquit = 0;
    if (camxbin == 1 && camybin == 1) WriteRegister(handle, 1, 1);
    if (camxbin == 4 && camybin == 4) WriteRegister(handle, 1, 4);
    beginVideo(handle);
    WriteRegister(handle, 0, 1);
    ExposureStarted();
    return 0;
}

uint32_t ZRVK47AD::Cancel(void* handle, const char* name) {
    if (streammode != 0) return ccd::FAILED;
    ZLOG("ZORVEX|ZRVK47AD|%s|%s", name, name);
    flagquit = 1;
    abortPacketWait(handle);  // a read waiting for the frame ends now
    sendBulkZeroByte(handle);
    uint8_t abort = 0xFF;
    sendBulkCommand(handle, 1, &abort);
    return 0;
}

uint32_t ZRVK47AD::CancelExposing(void* handle) { return Cancel(handle, "CancelExposing"); }
uint32_t ZRVK47AD::CancelExposingAndReadout(void* handle) { return Cancel(handle, "CancelExposingAndReadout"); }

uint32_t ZRVK47AD::SetFineTone(void* handle, uint8_t, uint8_t b, uint8_t c, uint8_t d) {
    const uint32_t v = uint32_t(d) << 12 | uint32_t(c) << 6 | b;
    uint8_t data[5] = {0x0F, Byte3Of32(v), Byte2Of32(v), Byte1Of32(v), LSB(v)};
    return vendTXD(handle, REQ_FINE_TONE, data, sizeof data);
}

void ZRVK47AD::UnfoldRows(const uint8_t* raw, uint8_t* out, uint32_t width, uint32_t rows) {
    const uint32_t half = std::min(width, ROW) / 2;
    for (size_t i = 0; i < rows; ++i) {
        const uint8_t* in = raw + i * ROW;
        uint8_t* row = out + i * ROW;
        for (uint32_t k = 0; k < half; ++k) {
            row[k] = in[2 * k + 1];
            row[ROW - 1 - k] = in[2 * k];
        }
    }
}

// Unfolded into the object's own scratch buffer; the rows the read does not
// cover are cleared first.
uint32_t ZRVK47AD::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                  uint8_t* data) {
    const uint64_t frame = uint64_t(ROW) * chipoutputsizey;
    const uint64_t read = uint64_t(psize) * totalp;
    uint32_t r = ccd::FAILED;
    if (data != nullptr && chipoutputsizex <= ROW && read <= frame && gapWidth < chipoutputsizex &&
        BuffersHold(read, frame)) {
        r = ReadStartedFrame(handle);
    }
    if (r == 0) {
        std::memset(rawarray + read, 0, frame - read);
        UnfoldRows(rawarray, roiarray, chipoutputsizex, chipoutputsizey);
        std::memcpy(rawarray, roiarray, frame);
        camx = chipoutputsizex;
        camy = chipoutputsizey;
        cambits = chipoutputbits;
        camchannels = 1;
        if (gapWidth != 0) JoinImageHalves(camx, camy, cambits, splitColumn, 0, gapWidth, 0, rawarray);
        const uint32_t joined = camx - gapWidth;
        const uint32_t out = camxbin == 4 ? joined / 4 : joined;
        if (camxbin == 4) {
            PixelDataSoftBin(rawarray, roiarray, joined, camy, 8, 4, 1);
        } else {
            std::memcpy(roiarray, rawarray, size_t(joined) * camy);
        }
        ccd::Put(width, roixsize);
        ccd::Put(height, roiysize);
        ccd::Put(bpp, cambits);
        ccd::Put(channels, 1);
        if (!CutRegion(roiarray, out, camy, data)) r = ccd::FAILED;
    }
    WriteRegister(handle, 0, STOP_READ);
    return r;
}
