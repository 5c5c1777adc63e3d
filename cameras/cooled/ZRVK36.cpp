#include "cameras/cooled/ZRVK36.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K36_WIDTH = 2112, K36_HEIGHT = 2048;
constexpr uint32_t MEMORY_MARGIN = 100, MEMORY_BYTES_PER_PIXEL = 3;
constexpr uint16_t K36_GAIN_ANALOG_MOST = 31;

constexpr double K36_PIXEL_UM = 14.01;
// The chip is its pixels times the pixel size.
// Single frames until a stream mode is set, as on every camera.
const cooled::CooledShape K36_SHAPE{nullptr, 0x81, 64, 200, 1, 0, -1, 8, K36_WIDTH, K36_HEIGHT, true, K36_PIXEL_UM,
    K36_WIDTH * K36_PIXEL_UM / cooled::MICRONS_PER_MM, K36_HEIGHT * K36_PIXEL_UM / cooled::MICRONS_PER_MM,
    0, 0, -1, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

const ControlTable& K36Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 42, 48, 58}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 278, 1}, {CONTROL_OFFSET, 0, 31, 1},
                             {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 3, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK36|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK36|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

}  // namespace

ZRVK36::ZRVK36() { cooled::Construct(*this, K36_SHAPE); }

const cooled::CooledProfile& ZRVK36::Profile() {
    static const cooled::CooledProfile profile{"ZRVK36", K36_WIDTH, 0, 0, false, true, 11, false, {}, false, true};
    return profile;
}

void ZRVK36::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    ZLOG("ZORVEX|ZRVK36|GetLiveFrame|x,y,bit %d %d %d", x, y, bits);
    cooled::ZRVK36PixelReAlignment(rawarray, x, y, bits);
}

uint32_t ZRVK36::ReadSingleRaw(void* handle, uint32_t, uint32_t, uint32_t) {
    return cooled::ReadDDRFrameInline(*this, handle, cooled::ZRVK36_DDR).status;
}

uint32_t ZRVK36::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVK36|InitChipRegs|InitChipRegs");
    readframes = 0;
    ccdimagew = K36_WIDTH;
    ccdimageh = K36_HEIGHT;
    camspeed = 1;
    cooled::SendStartCode(*this, handle, "ZRVK36", streammode != 0);
    chipoutputsizex = K36_WIDTH;
    chipoutputsizey = K36_HEIGHT;
    cooled::FinishInit(*this, handle);
    return 0;
}

uint32_t ZRVK36::IsChipHasFunction(uint32_t controlId) { return K36Controls().Availability(*this, controlId); }

uint32_t ZRVK36::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, K36Controls(), controlId, min, max, step);
}

uint32_t ZRVK36::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVK36|SetChipGain|SetChipGain %f", gain);
    return cooled::SendPairedGain(*this, handle, gain, K36_GAIN_ANALOG_MOST);
}

uint32_t ZRVK36::SetChipOffset(void* handle, double offset) { return cooled::SendOffsetPair(*this, handle, offset); }

uint32_t ZRVK36::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVK36|SetChipExposeTime|SetChipExposeTime begin");
    cooled::SendExposure(*this, handle, microseconds);
    ZLOG("ZORVEX|ZRVK36|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    return 0;
}

uint32_t ZRVK36::SetChipUSBTraffic(void*, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVK36|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return 0;
}

uint32_t ZRVK36::SetChipSpeed(void* handle, uint32_t speed) { return cooled::SendLiveSpeed(*this, handle, speed); }

uint32_t ZRVK36::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVK36|SetChipBitsMode|SetChipBitsMode");
    const bool sixteen = bits == 16;
    chipoutputbits = cambits = sixteen ? 16 : 8;
    LowLevelA7(handle, sixteen ? 1 : 0);
    ZLOG("ZORVEX|ZRVK36|SetChipBitsMode|%s", sixteen ? "16bits mode" : "8bits mode");
    return 0;
}

// A window that starts past the binned image is refused; one that only
// runs past it takes the whole output in that direction.
uint32_t ZRVK36::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (uint64_t(x) * camxbin >= ccdimagew || uint64_t(y) * camybin >= ccdimageh) {
        ZLOG("ZORVEX|ZRVK36|SetChipResolution|origin %d %d past the binned image", x, y);
        return ZORVEX_ERROR;
    }
    return cooled::SetWholeOutputWindow(*this, handle, "ZRVK36", K36_WIDTH, K36_HEIGHT, x, y, xsize, ysize);
}

uint32_t ZRVK36::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK36|BeginSingleExposure|START");
    cooled::StartDDRExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK36|BeginSingleExposure|END");
    return 0;
}

uint32_t ZRVK36::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                                uint8_t* data) {
    return cooled::GetSingleFrame(*this, handle, width, height, bpp, channels, data);
}

uint32_t ZRVK36::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK36|BeginLiveExposure|BeginLiveExposure   START   cambits = %d", cambits);
    const uint32_t r = cooled::BeginLiveExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK36|BeginLiveExposure|BeginLiveExposure   END");
    return r;
}

uint32_t ZRVK36::SetStreamMode(void* handle, uint8_t mode) {
    return cooled::TakeStreamMode(*this, handle, mode, "ZRVK36");
}

uint32_t ZRVK36::GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                              uint8_t* data) {
    return cooled::GetLiveFrame(*this, handle, width, height, bpp, channels, data);
}

void ZRVK36::UpdateParameters(void* handle) {
    cooled::RestartOnNewGeometry(*this, handle, &lastlivex, &lastlivey, &lastlivebits);
}

uint32_t ZRVK36::GetChipMemoryLength() {
    const uint32_t bytes = (ccdimagew + MEMORY_MARGIN) * (ccdimageh + MEMORY_MARGIN) * MEMORY_BYTES_PER_PIXEL;
    ZLOG("ZORVEX|ZRVK36|GetChipMemoryLength|GetChipMemoryLength %d", bytes);
    return bytes;
}

uint32_t ZRVK36::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return cooled::ReadFPGAVersionBanks(*this, handle, fpgaIndex, buffer);
}

uint16_t ZRVK36::GetDDR(void*) {
    ZLOG("ZORVEX|ZRVK36|GetDDR|GetDDR %d", camddr);
    return camddr;
}

double ZRVK36::GetDDRBufferValue(void* handle) { return cooled::ReportDDRFill(*this, handle, "ZRVK36"); }

double ZRVK36::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK36", [&] { return readDDRNum(handle); });
}

// The live stream starts again with the next read.
void ZRVK36::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    lastlivex = lastlivey = lastlivebits = -1;
}
