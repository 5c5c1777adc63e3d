#include "cameras/cooled/ZRVK42BASE.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K42_WIDTH = 9600, K42_HEIGHT = 6422;

const char* const K42_READ_MODE_NAMES[] = {"PhotoGraphic DSO 16BIT", "High Gain Mode 16BIT", "Extend Fullwell Mode",
                                           "Extend Fullwell 2CMS"};
const cooled::ReadModes K42_READ_MODES{K42_READ_MODE_NAMES, 4, K42_WIDTH, K42_HEIGHT};

const cooled::CooledShape K42_SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, K42_WIDTH, K42_HEIGHT, true, 3.76, 36.096,
                                    24.14672, 50, 0, -1, true, {24, 34, 9576, 6388}, {0, 0, 0, 0}, 0, 0};

}  // namespace

const cooled::CooledProfile& ZRVK42BASE::Profile() {
    static const cooled::CooledProfile profile{"ZRVK42BASE", K42_WIDTH, 34,   25, true,
                                               false,        1,     true, {2000, 414, true, true}};
    return profile;
}

const cooled::ReadModes& ZRVK42BASE::ReadModeTable() { return K42_READ_MODES; }

ZRVK42BASE::ZRVK42BASE() { cooled::Construct(*this, K42_SHAPE); }

void ZRVK42BASE::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK42BasePixelReAlignment(rawarray, x, y, bits, gpson, osdmode);
}

uint32_t ZRVK42BASE::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) cydev[index].frameLen = static_cast<int32_t>(uint64_t(x) * y * bits / 8);
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, cooled::DDR_UNIT, 1, rawarray, 1);
}

uint32_t ZRVK42BASE::ResetParameters(void* handle) {
    SetChipGain(handle, camgain);
    SetChipOffset(handle, camoffset);
    SetChipUSBTraffic(handle, usbtraffic);
    return cooled::SendDDR(*this, handle, streammode != 0 ? camddr : 1.0);
}

uint32_t ZRVK42BASE::InitChipRegs(void* handle) {
    readframes = 0;
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|ccdimagew = %d ccdimageh = %d", ccdimagew, ccdimageh);
    const uint8_t r = readmode == 3 ? 3 : 0;
    cambits = chipoutputbits = streammode == 0 ? 16 : 8;
    camspeed = 0;
    if (streammode == 0) {
        ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, r);
        WriteFPGAReg(handle, cooled::REG_SINGLE_PRESET, 0);
        Sleep(200);
        SetChipExposeTime(handle, cooled::SINGLE_PRESET_US);
        Sleep(200);
        skipframes = 0;
    } else {
        ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, r);
        Sleep(200);
        skipframes = 1;
    }
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    hasPressureSensor = cooled::SensorReported(*this, handle, cooled::INFO_PRESSURE_SENSOR);
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    ZLOG("ZORVEX|ZRVK42BASE|InitChipRegs|hasPressureSensor = %d", hasPressureSensor);
    cooled::FinishInit(*this, handle);
    ResetParameters(handle);
    return 0;
}

uint32_t ZRVK42BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return cooled::OfferedLimits(*this, cooled::LimitsA(), controlId, min, max, step);
}

uint32_t ZRVK42BASE::SetChipBinMode(void*, uint32_t xbin, uint32_t ybin) {
    const uint32_t answer = cooled::ChooseBins(*this, xbin, ybin);
    SetAreasForBins();
    return answer;
}

void ZRVK42BASE::SetAreasForBins() {
    onlyStartX = leftmargin / camxbin;
    onlyStartY = 0;
    onlySizeX = (K42_WIDTH - rightmargin - leftmargin) / camxbin;
    onlySizeY = (K42_HEIGHT - bottommargin - topmargin) / camybin;
    overScanStartX = overScanStartY = 0;
    overScanSizeX = cooled::OVERSCAN_WIDTH / camxbin;
    overScanSizeY = onlySizeY;
}

uint32_t ZRVK42BASE::GetChipPressure(void* handle, double* pressure) {
    return cooled::ReadPressure(*this, handle, hasPressureSensor, pressure, "ZRVK42BASE");
}

uint32_t ZRVK42BASE::SetGPSOn(void* handle, uint8_t on) { return cooled::SendGPSOn(*this, handle, on, "ZRVK42BASE"); }

uint32_t ZRVK42BASE::SetZORVEXAdvancedCommand(void*, uint32_t, uint64_t, uint64_t, uint64_t) { return 0; }

// The colour model offers no DDR control: its switch is the set-up's alone.
uint32_t ZRVK42BASE::SetDDR(void* handle, double on) {
    if (IsChipHasFunction(CONTROL_DDR) != 0) {
        ZLOG("ZORVEX|ZRVK42BASE|SetDDR|CONTROL_DDR not offered: refused");
        return cooled::FAILED;
    }
    return cooled::TakeDDRSwitch(*this, on != 0, [&] { return cooled::SendDDR(*this, handle, on); });
}
