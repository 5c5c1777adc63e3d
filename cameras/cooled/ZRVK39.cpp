#include "cameras/cooled/ZRVK39.h"

#include <cstring>
#include <vector>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K39_HDR_WIDTH = 4096, K39_STD_WIDTH = 2048, K39_HEIGHT = 2048;
constexpr uint16_t INFO_VERSION = 6;
constexpr uint16_t REG_READ_MODE = 96;
constexpr uint16_t K39_GAIN_ANALOG_MOST = 63;
constexpr uint32_t K39_LIVE_SPEED = 2;
constexpr uint8_t LIVE_DROPS = 2;
constexpr double PRESSURE = 1000.5;
constexpr uint32_t K39_READ_MODE_COUNT = 3;
constexpr size_t INFO_BYTES = 64;

const char* const K39_READ_MODE_NAMES[K39_READ_MODE_COUNT] = {"HDR MODE", "STD MODE LGC", "STD MODE HGC"};
const cooled::ReadModes K39_READ_MODES{K39_READ_MODE_NAMES, K39_READ_MODE_COUNT, K39_HDR_WIDTH, K39_HEIGHT};

constexpr double K39_PIXEL_UM = 6.5;
// The chip is its pixels times the pixel size.
// Single frames until a stream mode is set, as on every camera.
const cooled::CooledShape K39_SHAPE{nullptr, 0x81, 64, 20000, 1, 0, -1, 8, K39_HDR_WIDTH, K39_HEIGHT, true, K39_PIXEL_UM,
    K39_HDR_WIDTH * K39_PIXEL_UM / cooled::MICRONS_PER_MM, K39_HEIGHT * K39_PIXEL_UM / cooled::MICRONS_PER_MM, 0, 0,
    -1, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

bool StandardMode(int32_t mode) { return mode == 1 || mode == 2; }

}  // namespace

ZRVK39::ZRVK39() { cooled::Construct(*this, K39_SHAPE); }

const cooled::CooledProfile& ZRVK39::Profile() {
    static const cooled::CooledProfile profile{"ZRVK39", K39_HDR_WIDTH, 0, 0, false, true, 11, false, {}, false, true};
    return profile;
}

const ControlTable& ZRVK39::Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 42, 48, 57, 58, 60, 62}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 263, 1}, {CONTROL_OFFSET, 0, 31, 1},
                             {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 4, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK39|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK39|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

uint32_t ZRVK39::OutputWidth() const { return StandardMode(readmode) ? K39_STD_WIDTH : K39_HDR_WIDTH; }

void ZRVK39::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK39PixelReAlignment(rawarray, x, y, bits, readmode, osdmode);
}

uint32_t ZRVK39::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    const uint32_t r = ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, cooled::DDR_UNIT, 1, rawarray, 0);
    if (r == 0) Beep(500, 100);
    return r;
}

uint32_t ZRVK39::InitChipRegs(void* handle) {
    readframes = 0;
    ccdimagew = OutputWidth();
    ccdimageh = K39_HEIGHT;
    ccdchipw = ccdimagew * ccdpixelw / cooled::MICRONS_PER_MM;
    ccdchiph = ccdimageh * ccdpixelh / cooled::MICRONS_PER_MM;
    camspeed = streammode != 0 ? K39_LIVE_SPEED : 1;
    cooled::SendStartCode(*this, handle, "ZRVK39", streammode != 0, LIVE_DROPS);
    WriteFPGAReg(handle, REG_READ_MODE, StandardMode(readmode) ? static_cast<uint16_t>(readmode) : 0);
    uint8_t info[INFO_BYTES] = {};  // the request answers this many
    ReadInfoD5(handle, INFO_VERSION, info);
    version = info[0] == 1 ? 1 : 0;
    ZLOG("ZORVEX|ZRVK39|InitChipRegs|version=%d", version);
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK39|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    cooled::FinishInit(*this, handle);
    return 0;
}

uint32_t ZRVK39::SetChipGain(void* handle, double gain) {
    return cooled::SendPairedGain(*this, handle, gain, K39_GAIN_ANALOG_MOST);
}

uint32_t ZRVK39::SetChipOffset(void* handle, double offset) { return cooled::SendOffsetPair(*this, handle, offset); }

uint32_t ZRVK39::SetChipExposeTime(void* handle, double microseconds) {
    cooled::SendExposure(*this, handle, microseconds);
    ZLOG("ZORVEX|ZRVK39|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    return 0;
}

uint32_t ZRVK39::SetChipUSBTraffic(void*, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVK39|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return 0;
}

uint32_t ZRVK39::SetChipSpeed(void* handle, uint32_t speed) { return cooled::SendLiveSpeed(*this, handle, speed); }

uint32_t ZRVK39::SetChipBitsMode(void* handle, uint32_t bits) {
    return cooled::SendLoggedDepth(*this, handle, bits, "ZRVK39");
}

uint32_t ZRVK39::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return cooled::SetWholeOutputWindow(*this, handle, "ZRVK39", OutputWidth(), K39_HEIGHT, x, y, xsize, ysize,
                                        version != 0);
}

uint32_t ZRVK39::BeginSingleExposure(void* handle) { return cooled::StartDDRExposure(*this, handle); }

uint32_t ZRVK39::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK39|BeginLiveExposure|BeginLiveExposure   START   cambits = %d", cambits);
    return cooled::BeginLiveExposure(*this, handle);
}

uint32_t ZRVK39::GetChipPressure(void*, double* pressure) {
    if (pressure != nullptr) *pressure = PRESSURE;
    return 0;
}

uint32_t ZRVK39::GetZORVEXNumberOfReadModes(void*, uint32_t* count) { return K39_READ_MODES.Number(count); }

uint32_t ZRVK39::GetZORVEXReadModeResolution(void*, uint32_t mode, uint32_t* width, uint32_t* height) {
    cooled::ReadModes modes = K39_READ_MODES;
    modes.width = StandardMode(int32_t(mode)) ? K39_STD_WIDTH : K39_HDR_WIDTH;
    return modes.Resolution(mode, width, height);
}

uint32_t ZRVK39::GetZORVEXReadModeName(void*, uint32_t mode, char* name) { return K39_READ_MODES.Name(mode, name); }

uint32_t ZRVK39::SetZORVEXReadMode(void*, uint32_t mode) { return K39_READ_MODES.Set(mode, &readmode); }

uint32_t ZRVK39::GetZORVEXReadMode(void*, uint32_t* mode) {
    if (mode != nullptr) *mode = static_cast<uint32_t>(readmode);
    return 0;
}
