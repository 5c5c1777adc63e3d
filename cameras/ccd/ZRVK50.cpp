#include "cameras/ccd/ZRVK50.h"

#include <algorithm>

#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/OldCcdRequests.h"

namespace {

using oldccd::ExposureResult;

constexpr uint32_t LONGEST_PULSE_UNITS = 255;  // of 10 ms: the request's byte
constexpr uint32_t MS_PER_UNIT = 10;

const oldccd::Model K50 = [] {
    oldccd::Model m = oldccd::ModelOf("ZRVK50", {
        {1, 1, 800, 596, 0, 954368, 800, 596, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {2, 2, 400, 298, 0, 238592, 400, 298, {0, 0, 0, 0}, {0, 0, 0, 0}},
    });
    m.exposureResult = ExposureResult::StartOnly;
    m.initReadsTemperature = false;
    m.controls = {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE, CONTROL_ST4PORT,
        CAM_BIN1X1MODE, CAM_BIN2X2MODE, CAM_BITS8, CAM_BITS16, CAM_SINGLEFRAME};
    m.refusesLiveStop = true;
    return m;
}();

}  // namespace

ZRVK50::ZRVK50() : WithBaseAccessories<ZRVOLDBASE>(K50) {
    Describe({800, 596, 6.25, 5.0, 3.725, 0x82, 1, 0, false});
    camxbin = camybin = 1;
}

// The base camera's first set-up, which programs the region (and with it
// the block) itself and starts at the mode's depth; a depth the program set
// holds through the init.
uint32_t ZRVK50::InitChipRegs(void* handle) {
    const uint32_t r = ZRVBASE::InitChipRegs(handle);
    const uint32_t set = programbits.load();
    return r == 0 && set != 0 ? SetChipBitsMode(handle, set) : r;
}

// Only its two rows; any other pair changes nothing.
uint32_t ZRVK50::SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) {
    if (!(xbin == ybin && (xbin == 1 || xbin == 2))) return 0;
    ZRVOLDBASE::SetChipBinMode(handle, xbin, ybin);
    return 0;
}

void ZRVK50::ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) {
    oldccd::WeaveTwoFields(data, width, height, skipPixels, RegionScratch());
}

uint32_t ZRVK50::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    if (controlId == CONTROL_COOLPWMSET) return ccd::FAILED;
    return ZRVOLDBASE::GetControlMinMaxStepValue(controlId, min, max, step);
}

// The relay byte by direction and the duration in tens of milliseconds; a
// duration past the byte is held to its longest pulse rather than wrapped,
// and a direction without a relay is refused with nothing sent.
uint32_t ZRVK50::Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) {
    static constexpr uint8_t RELAYS[] = {0x20, 0x10, 0x40, 0x80};
    if (direction >= sizeof RELAYS) return ccd::FAILED;
    uint8_t data[2] = {RELAYS[direction],
                       static_cast<uint8_t>(std::min<uint32_t>(durationMs / MS_PER_UNIT, LONGEST_PULSE_UNITS))};
    return vendTXD_Ex(handle, oldccd::REQ_GUIDE, 0, 0, data, sizeof data);
}
