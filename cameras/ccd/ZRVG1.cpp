#include "cameras/ccd/ZRVG1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/GuideCameraParts.h"
#include "core/Log.h"

namespace {

constexpr uint32_t G1_WIDTH = 1280, G1_HEIGHT = 1024;
constexpr uint32_t RASTER_EXTRA_COLUMNS = 244, RASTER_EXTRA_ROWS = 26;

constexpr uint8_t REQ_EXPOSE = 0x12;
constexpr uint8_t REQ_SENSOR_BLOCK = 0x13;
constexpr uint8_t REQ_SENSOR_TIMING = 0x14;
constexpr uint16_t SENSOR_TIMING = 12440;
constexpr uint8_t REQ_SENSOR_APPLY = 0x16;
constexpr uint32_t SENSOR_BLOCK_BYTES = 18;

// The camera counts the exposure in 16 bits of milliseconds.
constexpr double G1_LONGEST_EXPOSURE_US = 65535.0 * 1000;

// Runs of gain words counting up by one: 0, 4..31, 81..95, 1742..1767, 1788..1791.
constexpr std::array<uint16_t, 74> makeGainTable() {
    std::array<uint16_t, 74> t{};
    const uint16_t runs[][2] = {{0, 0}, {4, 31}, {81, 95}, {1742, 1767}, {1788, 1791}};
    size_t i = 0;
    for (const auto& run : runs) {
        for (uint16_t v = run[0]; v <= run[1]; ++v) t[i++] = v;
    }
    return t;
}
constexpr std::array<uint16_t, 74> GAIN_TABLE = makeGainTable();

void putBE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// The picture is read whole; the region and the bins change nothing the
// camera sees, so every slot below reads the model from its own members.
const oldccd::Model G1 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVG1", {
        {1, 1, G1_WIDTH, G1_HEIGHT, 0, 0, G1_WIDTH, G1_HEIGHT, {0, 0, G1_WIDTH, G1_HEIGHT}, {0, 0, 0, 0}},
    });
    m.initReadsTemperature = false;
    m.controls = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_GAMMA, CONTROL_GAIN, CONTROL_EXPOSETIME,
        CONTROL_ST4PORT, CAM_BIN1X1MODE, CAM_BITS8, CAM_SINGLEFRAME};
    return m;
}();

}  // namespace

ZRVG1::ZRVG1() : ZRVOLDBASE(G1) {
    Describe({G1_WIDTH, G1_HEIGHT, 5.2, 6.6, 5.32, 0x82, 0, 0, false});
    camgain = 10;
    camtime = 20000;
    cambits = chipoutputbits = 8;
    camchannels = 1;
    camxbin = camybin = 1;
    roixstart = roiystart = 0;
    roixsize = lastxsize = G1_WIDTH;
    roiysize = lastysize = G1_HEIGHT;
    lastx = lasty = 0;
}

uint16_t ZRVG1::GainWord(uint32_t gain) {
    const auto index = static_cast<size_t>(gain * 74.0 / 100 + 0.5);
    return GAIN_TABLE[std::min(index, GAIN_TABLE.size() - 1)];
}

void ZRVG1::setParameters(void* handle, uint32_t width, uint32_t height, uint32_t gain) {
    const uint32_t rows = height - height % 4;
    uint8_t block[SENSOR_BLOCK_BYTES] = {};
    const uint16_t word = GainWord(gain);
    for (int i = 0; i < 4; ++i) putBE16(block + 2 * i, word);
    putBE16(block + 8, 12);
    putBE16(block + 10, 20);
    putBE16(block + 12, rows - 1);
    putBE16(block + 14, width - 1);
    putBE16(block + 16, rows + 25);
    transferbytes = (width + RASTER_EXTRA_COLUMNS) * (rows + RASTER_EXTRA_ROWS);
    if (vendTXD_Ex(handle, REQ_SENSOR_BLOCK, static_cast<uint16_t>(transferbytes),
                   static_cast<uint16_t>(transferbytes >> 16), block, sizeof block) != 0) {
        return;
    }
    Sleep(20);
    if (vendTXD_Ex(handle, REQ_SENSOR_TIMING, SENSOR_TIMING, 0, nullptr, 0) != 0) return;
    Sleep(10);
    vendTXD_Ex(handle, REQ_SENSOR_APPLY, 0, 0, nullptr, 0);
}

uint32_t ZRVG1::InitChipRegs(void* handle) {
    uint8_t stop = 0x00;
    uint32_t r = iTXD_Ex(handle, &stop, 1, bulkoutep);
    const uint32_t region = SetChipResolution(handle, 0, 0, camx, camy);
    if (r == 0) r = region;
    const uint32_t time = SetChipExposeTime(handle, camtime);
    if (r == 0) r = time;
    const uint32_t gain = SetChipGain(handle, camgain);
    return r != 0 ? r : gain;
}

uint32_t ZRVG1::ReSetParams2cam(void* handle) {
    const uint32_t r = SetChipExposeTime(handle, camtime);
    return r == 0 ? SetChipGain(handle, camgain) : r;
}

// Longer than the camera counts is held at its longest exposure.
uint32_t ZRVG1::SetChipExposeTime(void*, double microseconds) {
    if (!(microseconds >= 0)) return ccd::FAILED;
    if (microseconds > G1_LONGEST_EXPOSURE_US) {
        ZLOG("ZORVEX|ZRVG1|SetChipExposeTime|%f us held at %f us", microseconds, G1_LONGEST_EXPOSURE_US);
        microseconds = G1_LONGEST_EXPOSURE_US;
    }
    camtime = microseconds;
    return 0;
}

uint32_t ZRVG1::SetChipGain(void*, double gain) {
    if (!(gain >= 0 && gain <= 100)) return ccd::FAILED;
    camgain = gain;
    return 0;
}

// The sensor puts out 8 bits only.
uint32_t ZRVG1::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 8); }

uint32_t ZRVG1::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_BRIGHTNESS:
        case CONTROL_CONTRAST: ccd::SetRange(min, max, step, -1, 1, 0.1); return 0;
        case CONTROL_GAMMA: ccd::SetRange(min, max, step, 0, 2, 0.1); return 0;
        case CONTROL_GAIN: ccd::SetRange(min, max, step, 0, 100, 1); return 0;
        case CONTROL_EXPOSETIME: ccd::SetRange(min, max, step, 1000, G1_LONGEST_EXPOSURE_US, 1000); return 0;
        default: return ccd::FAILED;
    }
}

// The sensor window stays the whole sensor; the region is cut on the host.
uint32_t ZRVG1::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > camx || uint64_t(y) + ysize > camy) return ccd::FAILED;
    roixstart = lastx = x;
    roiystart = lasty = y;
    roixsize = lastxsize = xsize;
    roiysize = lastysize = ysize;
    onlyStartX = onlyStartY = 0;
    onlySizeX = xsize;
    onlySizeY = ysize;
    psize = xsize * ysize * cambits / 8;
    totalp = 1;
    return 0;
}

uint32_t ZRVG1::SetChipBinMode(void* handle, uint32_t, uint32_t) {
    roixstart = lastx;
    roiystart = lasty;
    roixsize = lastxsize;
    roiysize = lastysize;
    setParameters(handle, camx, camy, static_cast<uint32_t>(camgain));
    return 0;
}

uint32_t ZRVG1::BeginSingleExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG1|BeginSingleExposure|Call setParameters camgain %d", static_cast<int>(camgain));
    setParameters(handle, camx, camy, static_cast<uint32_t>(camgain));
    return ZORVEX_READ_DIRECTLY;
}

// The pulse's length goes twice, as 32-bit words; the host waits it out.
uint32_t ZRVG1::Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) {
    static constexpr uint16_t PORTS[] = {0x10, 0x20, 0x40, 0x80};
    uint8_t data[8];
    oldccd::GuidePulseData(durationMs, data);
    vendTXD_Ex(handle, oldccd::GUIDE_REQUEST, 0, direction < 4 ? PORTS[direction] : 0, data, sizeof data);
    Sleep(durationMs);
    return 0;
}

uint32_t ZRVG1::SetFocusSetting(void* handle, uint32_t, uint32_t y) {
    roixstart = 0;
    roiystart = oldccd::StripStart(y, oldccd::FOCUS_LINES / 2, G1_HEIGHT);
    roixsize = G1_WIDTH;
    roiysize = oldccd::FOCUS_LINES;
    camxbin = camybin = 1;
    camx = G1_WIDTH;
    camy = G1_HEIGHT;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    setParameters(handle, G1_WIDTH, G1_HEIGHT, static_cast<uint32_t>(camgain));
    return 0;
}

// The exposure starts here; a failed start or read is the frame's failure.
uint32_t ZRVG1::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                               uint8_t* data) {
    if (width == nullptr || height == nullptr || bpp == nullptr || channels == nullptr || data == nullptr ||
        rawarray == nullptr || roiarray == nullptr) {
        return ccd::FAILED;
    }
    *width = roixsize;
    *height = roiysize;
    *bpp = cambits;
    *channels = camchannels;
    const uint64_t raster = uint64_t(camx + RASTER_EXTRA_COLUMNS) * camy;
    if (transferbytes == 0 || transferbytes > GetChipMemoryLength() || raster > transferbytes) {
        ZLOG("ZORVEX|ZRVG1|GetSingleFrame|no frame of %u bytes to read", transferbytes);
        return ccd::FAILED;
    }
    uint8_t two[2] = {0, 0};
    const auto ms = static_cast<uint16_t>(camtime / 1000);
    uint32_t r = vendTXD_Ex(handle, REQ_EXPOSE, ms, 0, two, sizeof two);
    if (r != 0) return r;
    readp = 0;
    r = readUSB2B(handle, rawarray, transferbytes, 1, &readp, ms, &flagquit);
    if (r != 0) return r;
    if (ZORVEXImageROI(rawarray, camx + RASTER_EXTRA_COLUMNS, camy, cambits, roiarray, roixstart, roiystart, roixsize,
                       roiysize) != 0) {
        return ccd::FAILED;
    }
    std::memcpy(data, roiarray, size_t(roixsize) * roiysize * cambits / 8);
    return 0;
}
