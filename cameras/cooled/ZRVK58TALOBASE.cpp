#include "cameras/cooled/ZRVK58TALOBASE.h"

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint32_t TALO_WIDTH = 14304, TALO_HEIGHT = 10748;

const char* const TALO_READ_MODE_NAMES[] = {"Full Frame Read Mode #0", "Full Frame Read Mode #1",
                                            "Full Frame Read Mode #2", "Full Frame Read Mode #3",
                                            "Full Frame Read Mode #4", "Full Frame Read Mode #5",
                                            "Full Frame Read Mode #6", "Full Frame Read Mode #7"};
const cooled::ReadModes TALO_READ_MODES{TALO_READ_MODE_NAMES, 8, TALO_WIDTH, TALO_HEIGHT};

const cooled::CooledShape TALO_SHAPE{nullptr, 0x81, 0, 20000, 30, 255, -1, 16, TALO_WIDTH, TALO_HEIGHT, true, 3.76,
                                     53.78304, 40.41248, 50, 0, -1, true, {58, 92, 14246, 10656}, {0, 0, 0, 0}, 0, 0};

}  // namespace

const cooled::CooledProfile& ZRVK58TALOBASE::Profile() {
    static const cooled::CooledProfile profile{"ZRVK58TALOBASE", TALO_WIDTH, 92, 81, false, true, 11, false,
                                               {1000, 414, false, true}};
    return profile;
}

const cooled::ReadModes& ZRVK58TALOBASE::ReadModeTable() { return TALO_READ_MODES; }

ZRVK58TALOBASE::ZRVK58TALOBASE() { cooled::Construct(*this, TALO_SHAPE); }

void ZRVK58TALOBASE::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK58TALOBasePixelReAlignment(rawarray, x, y, bits, osdmode);
}

// The library's DDR reader takes the USB road or, on PCIe, polls the card's
// DDR count up to the frameLen the exposure start prepared.
uint32_t ZRVK58TALOBASE::ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits) {
    return ReadImageInDDR_Tarvos(handle, x, y, bits, 1, 1, 0, cooled::DDR_UNIT, 1, rawarray, 1);
}

uint32_t ZRVK58TALOBASE::ResetParameters(void* handle) {
    ZLOG("ZORVEX|ZRVK58TALOBASE|ResetParameters|camgain camofffset usbtraffic camddr %f %f %d %d", camgain, camoffset,
         usbtraffic, camddr);
    SetChipGain(handle, camgain);
    SetChipOffset(handle, camoffset);
    SetChipUSBTraffic(handle, usbtraffic);
    return cooled::SendDDR(*this, handle, streammode != 0 ? camddr : 1.0);
}

uint32_t ZRVK58TALOBASE::InitChipRegs(void* handle) {
    readframes = 0;
    ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|ccdimagew = %d ccdimageh = %d", ccdimagew, ccdimageh);
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    cambits = chipoutputbits = streammode == 0 ? 16 : 8;
    camspeed = 0;
    if (streammode == 0) {
        ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 01");
        LowLevelA0(handle, 1, 0, 0, 0);
        Sleep(200);
        Sleep(200);
        skipframes = 0;
    } else {
        ZLOG("ZORVEX|ZRVK58TALOBASE|InitChipRegs|Init to Single Frame Mode LowLevel A0 00");
        LowLevelA0(handle, 0, 0, 0, 0);
        Sleep(200);
        skipframes = 1;
    }
    cooled::FinishInit(*this, handle);
    camddr = 1;
    ResetParameters(handle);
    return 0;
}

uint16_t ZRVK58TALOBASE::GetDDR(void*) { return cooled::ReportDDR(*this, "ZRVK58TALOBASE"); }

double ZRVK58TALOBASE::GetDDRBufferValue(void* handle) {
    return cooled::ReportDDRFill(*this, handle, "ZRVK58TALOBASE");
}

double ZRVK58TALOBASE::GetDDRLevel(void* handle) {
    return cooled::ReportDDRLevel(*this, "ZRVK58TALOBASE", [&] { return readDDRNumTalo(handle); });
}

uint32_t ZRVK58TALOBASE::SetDDR(void* handle, double on) {
    return cooled::TakeDDRSwitch(*this, on != 0, [&] { return cooled::SendDDR(*this, handle, on); });
}
