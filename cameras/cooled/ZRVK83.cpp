#include "cameras/cooled/ZRVK83.h"

#include <cstring>
#include <vector>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledRules.h"
#include "cameras/cooled/CooledShape.h"
#include "cameras/cooled/InlineDDRReader.h"
#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K83_WIDTH = 7936, K83_HEIGHT = 6134;
constexpr uint16_t K83_GAIN_ANALOG_MOST = 31;
constexpr uint8_t REQ_FPGA = 0xB9, REQ_AUX = 0xBD;
constexpr uint32_t LANES = 8, K83_LANE_WIDTH = 992;
constexpr uint32_t LANE_POSITION[LANES] = {4, 7, 3, 2, 5, 6, 1, 0};

constexpr double K83_PIXEL_UM = 10.0;
// The chip is its pixels times the pixel size.
// Single frames until a stream mode is set, as on every camera.
const cooled::CooledShape K83_SHAPE{nullptr, 0x82, 64, 20000, 1, 0, -1, 8, K83_WIDTH, K83_HEIGHT, true, K83_PIXEL_UM,
    K83_WIDTH * K83_PIXEL_UM / cooled::MICRONS_PER_MM, K83_HEIGHT * K83_PIXEL_UM / cooled::MICRONS_PER_MM, 0, 0,
    -1, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};

template <size_t Sample>
void PermuteRow(uint8_t* row, const uint8_t* in) {
    for (uint32_t lane = 0; lane < LANES; ++lane) {
        for (uint32_t k = 0; k < K83_LANE_WIDTH; ++k) {
            std::memcpy(row + (lane * K83_LANE_WIDTH + k) * Sample, in + (LANES * k + LANE_POSITION[lane]) * Sample,
                        Sample);
        }
    }
}

}  // namespace

namespace cooled {

void ZRVK83PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits) {
    const size_t sample = bits == 8 ? 1 : 2;
    if (raw == nullptr || width < LANES * K83_LANE_WIDTH || height == 0) return;
    uint8_t saved[NUMBER_BYTES];
    std::memcpy(saved, raw, NUMBER_BYTES);
    ZLOG("ZORVEX|ZRVK83|ZRVK83PixelReAlignment|Frame Number  %d %d %d %d", saved[0], saved[1], saved[2], saved[3]);
    const size_t moved = size_t(LANES) * K83_LANE_WIDTH * sample;
    uint8_t scratch[size_t(LANES) * K83_LANE_WIDTH * 2];  // the lanes of one row at 16 bits
    for (uint64_t r = 0; r < height; ++r) {
        uint8_t* row = raw + r * width * sample;
        std::memcpy(scratch, row, moved);
        if (sample == 1) {
            PermuteRow<1>(row, scratch);
        } else {
            PermuteRow<2>(row, scratch);
        }
    }
    std::memcpy(raw, saved, NUMBER_BYTES);
}

}  // namespace cooled

ZRVK83::ZRVK83() { cooled::Construct(*this, K83_SHAPE); }

const cooled::CooledProfile& ZRVK83::Profile() {
    static const cooled::CooledProfile profile{"ZRVK83", K83_WIDTH, 0, 0, false, true, 11, false, {}, false};
    return profile;
}

const ControlTable& ZRVK83::Controls() {
    static const ControlTable table = [] {
        std::vector<ControlTable::Offered> offered;
        // CAM_GPSON (36): the camera's GPS header switch (SetGPSOn) is reached only when offered.
        for (uint32_t id : {0, 1, 5, 6, 7, 8, 9, 10, 14, 15, 16, 18, 21, 22, 34, 35, 36, 42, 48, 57, 58, 60, 62, 63}) {
            offered.push_back({id, ControlTable::Offer::All});
        }
        return ControlTable(offered,
                            {{CONTROL_BRIGHTNESS, -1, 1, 0.1}, {CONTROL_CONTRAST, -1, 1, 0.1},
                             {CONTROL_GAMMA, 0, 2, 0.1}, {CONTROL_GAIN, 0, 278, 1}, {CONTROL_OFFSET, 0, 31, 1},
                             {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, 3, 1},
                             {CONTROL_BITSMODE, 8, 16, 8}, {CONTROL_DDR, 0, 1, 1}, {CONTROL_USBTRAFFIC, 0, 255, 1},
                             {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLPWM, 0, 255, 1},
                             {CONTROL_COOLPWMSET, 0, 255, 1}, {CONTROL_COOLER, -50, 50, 0.5}},
                            {}, "ZORVEX|ZRVK83|IsChipHasFunction|IsChipHasFunction",
                            "ZORVEX|ZRVK83|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    }();
    return table;
}

void ZRVK83::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    cooled::ZRVK83PixelReAlignment(rawarray, x, y, bits);
}

uint32_t ZRVK83::ReadSingleRaw(void* handle, uint32_t, uint32_t, uint32_t) {
    return cooled::ReadDDRFrameInline(*this, handle, cooled::ZRVK83_DDR).status;
}

uint32_t ZRVK83::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVK83|InitChipRegs|InitChipRegs");
    readframes = 0;
    ccdimagew = K83_WIDTH;
    ccdimageh = K83_HEIGHT;
    camspeed = 1;
    cooled::SendStartCode(*this, handle, "ZRVK83", streammode == 1);
    if (streammode != 1) {
        LowLevelA1(handle, 0);
        camspeed = 0;
        PulseFPGAReg1(handle);
    }
    hasHumiditySensor = cooled::SensorReported(*this, handle, cooled::INFO_HUMIDITY_SENSOR);
    hasPressureSensor = cooled::SensorReported(*this, handle, cooled::INFO_PRESSURE_SENSOR);
    ZLOG("ZORVEX|ZRVK83|InitChipRegs|hasHumiditySensor = %d", hasHumiditySensor);
    ZLOG("ZORVEX|ZRVK83|InitChipRegs|hasPressureSensor = %d", hasPressureSensor);
    cooled::FinishInit(*this, handle);
    return 0;
}

uint32_t ZRVK83::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVK83|SetChipGain|SetChipGain %f", gain);
    return cooled::SendPairedGain(*this, handle, gain, K83_GAIN_ANALOG_MOST);
}

uint32_t ZRVK83::SetChipOffset(void* handle, double offset) { return cooled::SendOffsetPair(*this, handle, offset); }

uint32_t ZRVK83::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVK83|SetChipExposeTime|SetChipExposeTime begin");
    cooled::SendExposure(*this, handle, microseconds);
    ZLOG("ZORVEX|ZRVK83|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    return 0;
}

uint32_t ZRVK83::SetChipUSBTraffic(void*, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVK83|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return 0;
}

uint32_t ZRVK83::SetChipSpeed(void* handle, uint32_t speed) { return cooled::SendLiveSpeed(*this, handle, speed); }

uint32_t ZRVK83::SetChipBitsMode(void* handle, uint32_t bits) {
    return cooled::SendLoggedDepth(*this, handle, bits, "ZRVK83");
}

// A binned window must lie on the image once unbinned: one past it would be
// widened to the whole output.
uint32_t ZRVK83::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!cooled::WindowOnImage(*this, x, y, xsize, ysize)) {
        ZLOG("ZORVEX|ZRVK83|SetChipResolution|x + xsize > %d || y + ysize > %d", ccdimagew, ccdimageh);
        return ZORVEX_ERROR;
    }
    return cooled::SetWholeOutputWindow(*this, handle, "ZRVK83", K83_WIDTH, K83_HEIGHT, x, y, xsize, ysize);
}

uint32_t ZRVK83::BeginSingleExposure(void* handle) { return cooled::StartDDRExposure(*this, handle); }

uint32_t ZRVK83::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVK83|BeginLiveExposure|BeginLiveExposure   START   cambits = %d", cambits);
    const uint32_t r = cooled::BeginLiveExposure(*this, handle);
    ZLOG("ZORVEX|ZRVK83|BeginLiveExposure|BeginLiveExposure   END");
    return r;
}

uint32_t ZRVK83::GetChipPressure(void* handle, double* pressure) {
    return cooled::ReadPressure(*this, handle, hasPressureSensor, pressure, "ZRVK83");
}

uint32_t ZRVK83::SetGPSOn(void* handle, uint8_t on) { return cooled::SendGPSOn(*this, handle, on, "ZRVK83"); }

uint32_t ZRVK83::WriteAndRefuse(void* handle, const char* name,
                                     std::initializer_list<std::array<uint16_t, 3>> writes) {
    ZLOG("ZORVEX|ZRVK83|%s|Not implemented", name);
    for (const std::array<uint16_t, 3>& w : writes) {
        uint8_t data = 0;
        VendRequestWrite(handle, static_cast<uint8_t>(w[0]), w[1], w[2], 1, &data);
    }
    return ZORVEX_ERROR;
}

uint32_t ZRVK83::BurstModeStart(void* handle, uint16_t start) {
    return WriteAndRefuse(handle, "BurstModeStart", {{REQ_AUX, start, cooled::AUX_START}});
}
uint32_t ZRVK83::BurstModeEnd(void* handle, uint16_t end) {
    return WriteAndRefuse(handle, "BurstModeEnd",
                          {{REQ_AUX, uint16_t(end >> 8), cooled::AUX_END_HIGH},
                           {REQ_AUX, uint16_t(end & 0xFF), cooled::AUX_END_LOW}});
}
uint32_t ZRVK83::EnableBurstCountFun(void* handle, uint8_t on) {
    return WriteAndRefuse(handle, "EnableBurstCountFun",
                          {{REQ_FPGA, uint16_t(on == 1 ? 1 : 0), cooled::REG_COUNT_FUN}});
}
uint32_t ZRVK83::EnableBurstMode(void* handle, uint8_t on) {
    return WriteAndRefuse(handle, "EnableBurstMode", {{REQ_AUX, uint16_t(on == 1 ? 1 : 0), cooled::AUX_MODE}});
}
uint32_t ZRVK83::ResetFrameCounter(void* handle) {
    return WriteAndRefuse(handle, "ResetFrameCounter",
                          {{REQ_FPGA, 0, cooled::REG_RUN}, {REQ_FPGA, 1, cooled::REG_RUN}});
}
uint32_t ZRVK83::SetBurstIDLE(void* handle) {
    return WriteAndRefuse(handle, "EnableBurstMode", {{REQ_AUX, 0, cooled::AUX_IDLE}});
}
uint32_t ZRVK83::ReleaseBurstIDLE(void* handle) {
    return WriteAndRefuse(handle, "EnableBurstMode", {{REQ_AUX, 1, cooled::AUX_IDLE}});
}
uint32_t ZRVK83::SetBurstModePatchNumber(void* handle, uint32_t value) {
    return cooled::burst::PatchNumber(*this, handle, value);
}
uint32_t ZRVK83::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return cooled::burst::WriteFPGA(*this, handle, fpga, reg, value);
}
uint32_t ZRVK83::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) { return ZORVEX_ERROR; }

