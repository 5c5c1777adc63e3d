#include "cameras/ccd/VISK74H.h"

#include <cmath>
#include <cstring>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/GuideCameraParts.h"
#include "core/Log.h"

namespace {

constexpr uint32_t V74H_WIDTH = 640, V74H_HEIGHT = 480;
constexpr uint32_t RAW_WIDTH = 692, RAW_HEIGHT = 504;
constexpr uint16_t PAD_WORDS = 160;  // 16-bit words ahead of each frame
constexpr uint8_t SENSOR_MODE = 32;
constexpr uint32_t V74H_FRAME_BYTES = PAD_WORDS * 2 + RAW_WIDTH * RAW_HEIGHT * 2;

constexpr uint8_t CMD_RESTART = 0xFF;
constexpr uint16_t GUIDE_STOP = 0x18, GUIDE_STOP_NO_PORT = 0x22;
constexpr uint32_t ANALOG_GAIN_STEPS = 16;
constexpr uint16_t ANALOG_GAIN_TOP = 1023;
constexpr double DIGITAL_GAIN_FIRST = 64, DIGITAL_GAIN_LAST = 67;
constexpr double V74H_LONGEST_EXPOSURE_US = 3.6e9;

// The sensor's frame: 503 lines of 0.066 ms, 0.23 ms before them and 3.2 ms
// between frames.
constexpr double LINE_BASE_MS = 0.23, FRAME_GAP_MS = 3.2, FRAME_LINES = 503, LINE_MS = 0.066;
constexpr uint32_t EXPOSURE_PAUSE_MS = 10;

const oldccd::Model V74H = [] {
    oldccd::Model m = oldccd::ModelOf("VISK74H", {
        {1, 1, V74H_WIDTH, V74H_HEIGHT, 0, V74H_FRAME_BYTES, V74H_WIDTH, V74H_HEIGHT, {0, 0, V74H_WIDTH, V74H_HEIGHT},
         {0, 0, 0, 0}},
    });
    m.exposureResult = oldccd::ExposureResult::StartOnly;
    m.initReadsTemperature = false;
    m.controls = {CONTROL_GAIN, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_ST4PORT, CAM_BIN1X1MODE, CAM_BITS16,
        CAM_SINGLEFRAME, CAM_LIVEFRAME};
    return m;
}();

}  // namespace

VISK74H::VISK74H() : ZRVOLDBASE(V74H) {
    Describe({V74H_WIDTH, V74H_HEIGHT, 5.6, 4.46, 3.8, 0x86, 1, 0, false});
    camtime = 1000;
    camgain = 0;
    cambits = chipoutputbits = 16;
    camchannels = 1;
    camxbin = camybin = 1;
    onlyStartX = onlyStartY = 0;
    onlySizeX = V74H_WIDTH;
    onlySizeY = V74H_HEIGHT;
    roixstart = roiystart = 0;
    roixsize = V74H_WIDTH;
    roiysize = V74H_HEIGHT;
    isreadingout = 0;
}

uint32_t VISK74H::DisConnectCamera(void* handle) {
    setVitaCCDExp_INT(handle, 0);
    return 0;
}

uint32_t VISK74H::InitChipRegs(void* handle) {
    uint32_t r = SetChipSpeed(handle, camspeed);
    const uint32_t time = SetChipExposeTime(handle, camtime);
    if (r == 0) r = time;
    const uint32_t gain = SetChipGain(handle, camgain);
    if (r == 0) r = gain;
    const uint32_t region = SetChipResolution(handle, 0, 0, V74H_WIDTH, V74H_HEIGHT);
    return r != 0 ? r : region;
}

// Whole milliseconds go as a count, the rest as the line the exposure starts on.
uint32_t VISK74H::SetChipExposeTime(void* handle, double microseconds) {
    if (!(microseconds >= 0 && microseconds <= V74H_LONGEST_EXPOSURE_US)) return ccd::FAILED;
    camtime = microseconds;
    uint32_t count = 0;
    int32_t line = 0;
    getExpSetting(microseconds / 1000, &count, &line, LINE_BASE_MS, FRAME_GAP_MS, FRAME_LINES, LINE_MS);
    setVitaCCDExp_INT(handle, count);
    Sleep(EXPOSURE_PAUSE_MS);
    setVitaCCDLiveExp_INT(handle, static_cast<uint16_t>(line));
    return 0;
}

// Below 64 the analog gain in sixteenths; 64..67 the digital gain over the
// top analog gain; any other value changes nothing on the camera.
uint32_t VISK74H::SetChipGain(void* handle, double gain) {
    if (!(gain >= 0 && std::isfinite(gain))) return ccd::FAILED;
    camgain = gain;
    uint8_t digital = 0;
    uint16_t analog = 0;
    if (gain < DIGITAL_GAIN_FIRST) {
        analog = static_cast<uint16_t>(gain * ANALOG_GAIN_STEPS);
    } else if (gain == std::trunc(gain) && gain <= DIGITAL_GAIN_LAST) {
        digital = static_cast<uint8_t>(gain - DIGITAL_GAIN_FIRST);
        analog = ANALOG_GAIN_TOP;
    } else {
        return 0;
    }
    setVitaCCDDigitalGain_INT(handle, digital);
    setVitaCCDGain_INT(handle, analog);
    return 0;
}

// The output is 16-bit only.
uint32_t VISK74H::SetChipBitsMode(void*, uint32_t bits) { return ccd::OnlyDepth(bits, 16); }

uint32_t VISK74H::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_GAIN: ccd::SetRange(min, max, step, 0, DIGITAL_GAIN_LAST, 1); return 0;
        case CONTROL_EXPOSETIME: ccd::SetRange(min, max, step, 1, V74H_LONGEST_EXPOSURE_US, 1); return 0;
        // The fast read serves 8-bit output only, which the camera does not offer.
        case CONTROL_SPEED: ccd::SetRange(min, max, step, 0, 0, 1); return 0;
        default: return ccd::FAILED;
    }
}

// The region is copied out of the 640 x 480 picture, so it must lie on it.
uint32_t VISK74H::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (xsize == 0 || ysize == 0 || uint64_t(x) + xsize > windowwidth || uint64_t(y) + ysize > windowheight) {
        ZLOG("ZORVEX|VISK74H|SetChipResolution|region %u %u %u %u refused", x, y, xsize, ysize);
        return ccd::FAILED;
    }
    roixstart = x;
    roiystart = y;
    roixsize = xsize;
    roiysize = ysize;
    rawwidth = RAW_WIDTH;
    rawheight = RAW_HEIGHT;
    vitareg = VitaCCDRegisterBlock{};
    vitareg.Word7 = RAW_WIDTH;
    vitareg.Word17 = PAD_WORDS;
    vitareg.Byte58 = SENSOR_MODE;
    psize = V74H_FRAME_BYTES;
    totalp = 1;
    camspeed = 0;
    return sendRegisterVitaCCD(handle, vitareg);
}

uint32_t VISK74H::StartVideo(void* handle) {
    flagquit = 0;
    uint8_t restart = CMD_RESTART;
    iTXD_Ex(handle, &restart, 1, bulkoutep);
    return beginVideo(handle);
}

uint32_t VISK74H::BeginSingleExposure(void* handle) { return StartVideo(handle); }

uint32_t VISK74H::BeginLiveExposure(void* handle) { return StartVideo(handle); }

uint32_t VISK74H::StopLiveExposure(void* handle) {
    uint8_t restart = CMD_RESTART;
    return iTXD_Ex(handle, &restart, 1, bulkoutep);
}

// 16-bit output reads at the lower speed only.
uint32_t VISK74H::SetChipSpeed(void*, uint32_t speed) {
    camspeed = cambits == 16 ? 0 : speed;
    return 0;
}

uint32_t VISK74H::SetChipBinMode(void*, uint32_t, uint32_t) { return 0; }

// The port's bit and the pulse's length (twice, as 32-bit words); after the
// pulse, the stop request.
uint32_t VISK74H::Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) {
    static constexpr uint32_t CODES[] = {0x10010, 0x20020, 0x20040, 0x10080};
    const uint32_t code = direction < 4 ? CODES[direction] : 0;
    uint8_t data[8];
    oldccd::GuidePulseData(durationMs, data);
    vendTXD_Ex(handle, oldccd::GUIDE_REQUEST, 0, static_cast<uint16_t>(code & 0xFF), data, sizeof data);
    Sleep(durationMs);
    uint8_t none = 0;
    vendRXD_Ex(handle, oldccd::GUIDE_REQUEST, 0, code != 0 ? GUIDE_STOP : GUIDE_STOP_NO_PORT, &none, 0);
    return 0;
}

uint32_t VISK74H::SetFocusSetting(void*, uint32_t, uint32_t y) {
    roixstart = 0;
    roiystart = oldccd::StripStart(y, oldccd::FOCUS_LINES / 2, V74H_HEIGHT);
    roixsize = V74H_WIDTH;
    roiysize = oldccd::FOCUS_LINES;
    return 0;
}

// isreadingout is raised for the read only, failed or not.
uint32_t VISK74H::ReadWindow(void* handle) {
    if (rawarray == nullptr || roiarray == nullptr || uint64_t(psize) * totalp > GetChipMemoryLength() ||
        uint64_t(totalp) * psize < V74H_FRAME_BYTES) {
        return ccd::FAILED;
    }
    isreadingout = 1;
    readp = 0;
    std::memset(rawarray, 0, size_t(psize) * totalp);
    const uint32_t r = readUSB2B(handle, rawarray, psize, totalp, &readp, 0, &flagquit);
    isreadingout = 0;
    if (r != 0) return r;
    // The raw frame's samples come in host order.
    return ZORVEXImageROI(rawarray + PAD_WORDS * 2, RAW_WIDTH, RAW_HEIGHT, 16, roiarray, windowx, windowy, windowwidth,
                          windowheight) == 0
               ? 0
               : ccd::FAILED;
}

// Single and live frames alike: the next frame's window, then the region from it.
uint32_t VISK74H::ReadRegion(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                             uint8_t* data) {
    if (width == nullptr || height == nullptr || bpp == nullptr || channels == nullptr || data == nullptr) {
        return ccd::FAILED;
    }
    *width = roixsize;
    *height = roiysize;
    *bpp = cambits;
    *channels = camchannels;
    const uint32_t r = ReadWindow(handle);
    if (r != 0) return r;
    return ZORVEXImageROI(roiarray, V74H_WIDTH, V74H_HEIGHT, 16, data, roixstart, roiystart, roixsize, roiysize) == 0
               ? 0
               : ccd::FAILED;
}

uint32_t VISK74H::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                 uint8_t* data) {
    return ReadRegion(handle, width, height, bpp, channels, data);
}

uint32_t VISK74H::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                               uint8_t* data) {
    return ReadRegion(handle, width, height, bpp, channels, data);
}
