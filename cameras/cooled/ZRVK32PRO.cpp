#include "cameras/cooled/ZRVK32PRO.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/LaterModel.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K32PRO_HDR_WIDTH = 4096, K32PRO_STD_WIDTH = 2048, K32PRO_HEIGHT = 2048;
constexpr int32_t EXTRA_TAIL_BLOCKS = -30;  // the camera's DDR read goes 30 blocks past the level
constexpr uint16_t REG_GPS_FORMAT = 39, REG_HEADER = 142;
constexpr uint32_t K32PRO_SINGLE_SPEED = 3;
constexpr uint32_t K32PRO_READ_MODE_COUNT = 2;

// Block geometry of the 16 lanes: 256 samples each, sent as groups of 16.
constexpr uint32_t BLOCK = 4096, LANE = 256, HALF = 2048, GROUP = 16, HALF_GROUP = 8;
constexpr size_t NUMBER_AT = 4;
constexpr int K32PRO_OSD_X = 8, K32PRO_OSD_Y = 12;

const char* const K32PRO_READ_MODE_NAMES[K32PRO_READ_MODE_COUNT] = {"HDR MODE", "STD MODE"};
const cooled::ReadModes K32PRO_READ_MODES{K32PRO_READ_MODE_NAMES, K32PRO_READ_MODE_COUNT, K32PRO_HDR_WIDTH,
    K32PRO_HEIGHT};
// Start codes of the set-up by read mode: single frames, live.
constexpr uint8_t SINGLE_CODE[K32PRO_READ_MODE_COUNT] = {3, 1};
constexpr uint8_t LIVE_CODE[K32PRO_READ_MODE_COUNT] = {2, 0};

const cooled::CooledShape K32PRO_SHAPE{"ZRVK32PRO CLASS is generated ", 0x81, 0, 20000, 1, 22, -1, 8, K32PRO_HDR_WIDTH,
    K32PRO_HEIGHT, true, 11.0, 45.056, 22.528, 0, 0, 0, true, {0, 0, K32PRO_HDR_WIDTH, K32PRO_HEIGHT}, {0, 0, 0, 0},
    0, 0};

std::atomic<uint64_t> singleExposures{0};

bool Listed(int32_t mode) { return mode >= 0 && uint32_t(mode) < K32PRO_READ_MODE_COUNT; }

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One block of samples of `Sample` bytes from the scratch copy into place.
template <size_t Sample>
void PlaceBlock(uint8_t* block, const uint8_t* in) {
    for (uint32_t d = 0; d < HALF_GROUP; ++d) {
        for (uint32_t k = 0; k < LANE; ++k) {
            std::memcpy(block + (d * LANE + k) * Sample, in + (GROUP * k + HALF_GROUP + d) * Sample, Sample);
            std::memcpy(block + (HALF + d * LANE + k) * Sample, in + (GROUP * k + d) * Sample, Sample);
        }
    }
}

}  // namespace

namespace cooled {

void ZRVK32PROBasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, int32_t readmode,
                                   uint8_t gpson, int32_t osdmode) {
    const size_t sample = bits == 8 ? 1 : 2;
    const uint64_t samples = uint64_t(width) * height;
    if (raw == nullptr || samples * sample < HEADER_AT + HEADER_BYTES) return;
    ZLOG("ZORVEX|ZRVK32PRO|ZRVK32PROBasePixelReAlignment|GPS|%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
         raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7], raw[8], raw[9], raw[10], raw[11], raw[12],
         raw[13], raw[14], raw[15], raw[16], raw[17]);
    // The first bytes as received: the number OSD 1 draws, the GPS header
    // and (zeroed with GPS off) what OSD 2 reads.
    const uint32_t number = BigEndian32(raw + NUMBER_AT);
    uint8_t header[HEADER_BYTES] = {}, head[HEADER_BYTES] = {};
    if (gpson == 1) {
        std::memcpy(header, raw + HEADER_AT, HEADER_BYTES);
        std::memcpy(head, raw, HEADER_BYTES);
    }
    ZLOG("ZORVEX|ZRVK32PRO|ZRVK32PROBasePixelReAlignment|Frame Number  %d %d %d %d", raw[0], raw[1], raw[2], raw[3]);
    if (readmode == 0 || readmode == 1) {
        uint8_t scratch[BLOCK * 2];  // one block at 16 bits
        for (uint64_t b = 0; b < samples / BLOCK; ++b) {
            uint8_t* block = raw + b * BLOCK * sample;
            std::memcpy(scratch, block, BLOCK * sample);
            if (sample == 1) {
                PlaceBlock<1>(block, scratch);
            } else {
                PlaceBlock<2>(block, scratch);
            }
        }
    }
    if (gpson == 1) std::memcpy(raw, header, HEADER_BYTES);
    if (osdmode == 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
        DrawFrameText(raw, width, height, bits, text, K32PRO_OSD_X, K32PRO_OSD_Y);
    } else if (osdmode == 2) {
        DrawGPSLines(raw, width, height, bits, head);
    }
}

}  // namespace cooled

ZRVK32PRO::ZRVK32PRO() { cooled::Construct(*this, K32PRO_SHAPE); }

const cooled::CooledProfile& ZRVK32PRO::Profile() {
    static const cooled::CooledProfile profile{"ZRVK32PRO", K32PRO_HDR_WIDTH, 0, 0, false, true, 1, false, {}, false};
    return profile;
}

const ControlTable& ZRVK32PRO::Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        // A mono sensor: no CAM_ISCOLOR and no Bayer pattern.
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 36, 48, 57, 58, 60, 62}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_WBRED, 8, 255, 1}, {CONTROL_WBBLUE, 8, 255, 1}, {CONTROL_WBGREEN, 8, 255, 1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 255, 1}, {CONTROL_OFFSET, 0, 870, 1},
                             {CONTROL_EXPOSETIME, 50, 3e8, 100}, {CONTROL_SPEED, 0, 1, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 60, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLPWM, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK32PRO|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK32PRO|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

uint64_t ZRVK32PRO::SingleExposureCount() { return singleExposures.load(); }

uint32_t ZRVK32PRO::OutputWidth() const { return readmode == 1 ? K32PRO_STD_WIDTH : K32PRO_HDR_WIDTH; }

void ZRVK32PRO::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK32PROBasePixelReAlignment(rawarray, x, y, bits, readmode, gpson, osdmode);
}

uint32_t ZRVK32PRO::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, EXTRA_TAIL_BLOCKS, cooled::DDR_UNIT, 1, rawarray, 0);
}

void ZRVK32PRO::SetAreas() {
    const uint32_t bin = camxbin == 2 ? 2 : 1;
    const uint32_t w = OutputWidth();
    onlyStartX = leftmargin / bin;
    onlyStartY = topmargin / bin;
    onlySizeX = (w - rightmargin - leftmargin) / bin;
    onlySizeY = (K32PRO_HEIGHT - bottommargin - topmargin) / bin;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
}

void ZRVK32PRO::ForgetWindow() { lastx = lasty = lastxsize = lastysize = lastcambits = 0; }

uint32_t ZRVK32PRO::ResetParameters(void* handle) {
    ZLOG("ZORVEX|ZRVK32PRO|ResetParameters|ResetParameters BEGIN ");
    SetChipGain(handle, camgain);
    SetChipOffset(handle, camoffset);
    SetChipUSBTraffic(handle, usbtraffic);
    cooled::SendDDRSwitch(*this, handle, streammode != 0 ? camddr : 1.0);
    ZLOG("ZORVEX|ZRVK32PRO|ResetParameters|ResetParameters END");
    return 0;
}

uint32_t ZRVK32PRO::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVK32PRO|InitChipRegs|InitChipRegs ");
    readframes = 0;
    WriteTarvosFPGA(handle, REG_GPS_FORMAT, 2);
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK32PRO|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    const uint32_t w = OutputWidth();
    const uint32_t mode = Listed(readmode) ? uint32_t(readmode) : 0;
    if (streammode == 0) {
        cambits = chipoutputbits = 16;
        camspeed = K32PRO_SINGLE_SPEED;
        ccdimagew = w;
        ccdimageh = K32PRO_HEIGHT;
    } else {
        cambits = chipoutputbits = 8;
        camspeed = 0;
        ccdimagew = w - leftmargin - rightmargin;
        ccdimageh = K32PRO_HEIGHT - topmargin;
    }
    ccdchipw = ccdpixelw * ccdimagew / cooled::MICRONS_PER_MM;
    ccdchiph = ccdpixelh * ccdimageh / cooled::MICRONS_PER_MM;
    LowLevelA0(handle, streammode == 0 ? SINGLE_CODE[mode] : LIVE_CODE[mode], 0, 0, 0);
    SetAreas();
    ForgetWindow();
    if (IsChipHasFunction(CONTROL_SPEED) == 0) {
        const uint32_t r = SetChipSpeed(handle, camspeed);
        if (r != 0) return r;
    }
    if (IsChipHasFunction(CONTROL_BITSMODE) == 0) {
        const uint32_t r = SetChipBitsMode(handle, cambits);
        if (r != 0) return r;
    }
    cooled::FinishInit(*this, handle);
    ResetParameters(handle);
    return 0;
}

uint32_t ZRVK32PRO::SetChipGain(void* handle, double gain) {
    constexpr uint16_t UNIT = 8;
    camgain = gain;
    isgainupdate = 1;
    const auto g = static_cast<uint16_t>(std::max(0, usb3shared::Truncate(gain)));
    uint16_t analog = 1, digital = UNIT;
    if (readmode == 1) {
        analog = gain <= UNIT ? g : UNIT;
        digital = gain <= UNIT ? UNIT : g;
        LowLevelA4(handle, analog, digital, 0, digital, 0, digital);
    } else if (readmode == 0) {
        constexpr uint16_t MOST = 255, HIGH_FROM = 7, HIGH_STEP = 10;
        if (gain == 0) {
            LowLevelA4(handle, 1, 16, 2, 0, 0, 0);
        } else if (gain == 1) {
            LowLevelA4(handle, 2, 16, 2, 0, 0, 0);
        } else if (gain < HIGH_FROM) {
            LowLevelA4(handle, 2, 16, static_cast<uint16_t>(g + 1), 0, 0, 0);
        } else {
            LowLevelA4(handle, 2, static_cast<uint16_t>(std::min<uint32_t>(g + HIGH_STEP, MOST)), HIGH_FROM, 0, 0, 0);
        }
    }
    ZLOG("ZORVEX|ZRVK32PRO|SetChipGain|SetGain=%f Analog Gain=%d  Digital Gain=%d", gain, analog, digital);
    return 0;
}

uint32_t ZRVK32PRO::SetChipOffset(void* handle, double offset) {
    return cooled::SendStoredOffset(*this, handle, offset);
}

uint32_t ZRVK32PRO::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVK32PRO|SetChipExposeTime|SetChipExposeTime begin");
    return cooled::SendExposure(*this, handle, microseconds);
}

uint32_t ZRVK32PRO::SetChipUSBTraffic(void*, uint32_t) { return ZORVEX_ERROR; }

uint32_t ZRVK32PRO::SetChipSpeed(void* handle, uint32_t speed) { return cooled::LaterSetSpeed(*this, handle, speed); }

uint32_t ZRVK32PRO::SetChipBitsMode(void* handle, uint32_t bits) {
    const bool sixteen = bits == 16;
    chipoutputbits = cambits = sixteen ? 16 : 8;
    LowLevelA7(handle, sixteen ? 1 : 0);
    ZLOG("ZORVEX|ZRVK32PRO|SetChipBitsMode|%s", sixteen ? "16bits mode" : "8bits mode");
    return 0;
}

uint32_t ZRVK32PRO::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const bool two = xbin == 2 && ybin == 2;
    const uint32_t control = two ? CAM_BIN2X2MODE : CAM_BIN1X1MODE;
    if (IsChipHasFunction(control) != 0) {
        ZLOG(two ? "ZORVEX|ZRVK32PRO|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"
                 : "ZORVEX|ZRVK32PRO|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?");
        return ZORVEX_ERROR;
    }
    camxbin = camybin = two ? 2 : 1;
    SetAreas();
    // The same window at other bins is another region.
    ForgetWindow();
    return 0;
}

// The window in binned pixels must lie on the image once unbinned: a
// binned window past it would be widened to the whole output.
uint32_t ZRVK32PRO::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!cooled::WindowOnImage(*this, x, y, xsize, ysize)) {
        ZLOG("ZORVEX|ZRVK32PRO|SetChipResolution|x + xsize > ccdimagew || y + ysize > ccdimageh");
        return ZORVEX_ERROR;
    }
    const uint32_t r =
        cooled::SetWholeOutputWindow(*this, handle, "ZRVK32PRO", OutputWidth(), K32PRO_HEIGHT, x, y, xsize, ysize);
    // The effective area stays the sensor's at the bins in force.
    SetAreas();
    return r;
}

uint32_t ZRVK32PRO::BeginSingleExposure(void* handle) {
    cooled::ReinitForStreamMode(*this, handle, 0, "ZRVK32PRO");
    flagquit = 0;
    skipframes = 0;
    ZLOG("ZORVEX|ZRVK32PRO|BeginSingleExposure|LOWLEVEL COMMAND A6 00 START SINGLE FRAME %d",
         static_cast<int>(singleExposures.load()));
    WriteTarvosFPGA(handle, REG_HEADER, 1);
    LowLevelA6(handle, 0);
    Beep(1000, 100);
    singleExposures.fetch_add(1);
    exposurestate = cooled::EXPOSURE_STARTED;
    return 0;
}

uint32_t ZRVK32PRO::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK32PRO|BeginLiveExposure|cambits = %d", cambits);
    cooled::BeginLiveExposure(*this, handle);
    WriteTarvosFPGA(handle, REG_HEADER, 1);
    return 0;
}

uint32_t ZRVK32PRO::StopLiveExposure(void* handle) {
    WriteTarvosFPGA(handle, REG_HEADER, 0);
    return cooled::StopLiveExposure(*this, handle);
}

uint32_t ZRVK32PRO::SetGPSOn(void* handle, uint8_t on) { return cooled::SendGPSOn(*this, handle, on, "ZRVK32PRO"); }

uint32_t ZRVK32PRO::GetZORVEXNumberOfReadModes(void*, uint32_t* count) { return K32PRO_READ_MODES.Number(count); }

uint32_t ZRVK32PRO::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    cooled::ReadModes modes = K32PRO_READ_MODES;
    modes.width = mode == 1 ? K32PRO_STD_WIDTH : K32PRO_HDR_WIDTH;
    return modes.Resolution(mode, width, height);
}

uint32_t ZRVK32PRO::GetZORVEXReadModeName(void*, uint32_t mode, char* name) {
    return K32PRO_READ_MODES.Name(mode, name);
}

uint32_t ZRVK32PRO::SetZORVEXReadMode(void*, uint32_t mode) {
    const uint32_t r = K32PRO_READ_MODES.Set(mode, &readmode);
    if (r == 0) ForgetWindow();
    return r;
}

uint32_t ZRVK32PRO::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(readmode);
    return 0;
}

uint32_t ZRVK32PRO::SetDDR(void* handle, double on) {
    return cooled::TakeDDRSwitch(*this, on == 1.0, [&] { return cooled::SendDDRSwitch(*this, handle, on); });
}

