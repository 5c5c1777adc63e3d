#include "cameras/cooled/ZRVK23C.h"

#include <cstdio>

#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/CooledShape.h"

namespace {

constexpr uint32_t K23C_WIDTH = 6280, K23C_HEIGHT = 4210;
constexpr int K23C_OSD_X = 50, K23C_OSD_Y = 82;

const cooled::CooledShape K23C_SHAPE{nullptr, 0x81, 0, 20000, 30, 30, 10, 16, 6280, 4210, true, 3.76, 23.6128, 15.8296,
    0, 0, 4, true, {24, 0, 6252, 4176}, {0, 0, 10, 4176}, 0, 0};

const char* const K23C_MODE_NAMES[] = {"PhotoGraphic DSO", "High Gain Mode", "Extend Fullwell"};

}  // namespace

ZRVK23C::ZRVK23C() {
    cooled::Construct(*this, K23C_SHAPE);
}

const cooled::LaterModel& ZRVK23C::Model() {
    static const cooled::LaterModel model{
        {"ZRVK23C", K23C_WIDTH, 34, 25, true, false, 11, true, {1000, 494, true, true}},
        cooled::LaterGain::A,
        16,
        cooled::LaterLimits1Gain339,
        cooled::LaterList1,
        {K23C_MODE_NAMES, 3, K23C_WIDTH, K23C_HEIGHT},
        false,
        true,
        true,
        false,
        true,
        false,
        {K23C_WIDTH, K23C_HEIGHT, true, cooled::RowRounding::None, 400, 25, true, 0, false, false, 0, 0}};
    return model;
}

// OSD 1: the frame number (raw bytes 0..3, big-endian) drawn before the swap.
void ZRVK23C::PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits) {
    if (osdmode != 1 || rawarray == nullptr || uint64_t(x) * y * bits / 8 < 4) return;
    const int32_t number = static_cast<int32_t>(uint32_t(rawarray[0]) << 24 | uint32_t(rawarray[1]) << 16 |
                                                uint32_t(rawarray[2]) << 8 | rawarray[3]);
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    cooled::DrawFrameText(rawarray, x, y, bits, text, K23C_OSD_X, K23C_OSD_Y);
}

uint32_t ZRVK23C::BurstModeStart(void* handle, uint16_t start) { return cooled::burst::Start(*this, handle, start); }
uint32_t ZRVK23C::BurstModeEnd(void* handle, uint16_t end) { return cooled::burst::End(*this, handle, end); }
uint32_t ZRVK23C::EnableBurstCountFun(void* handle, uint8_t on) { return cooled::burst::CountFun(*this, handle, on); }
uint32_t ZRVK23C::EnableBurstMode(void* handle, uint8_t on) { return cooled::burst::Mode(*this, handle, on); }
uint32_t ZRVK23C::ResetFrameCounter(void*) { return cooled::FAILED; }
uint32_t ZRVK23C::SetBurstIDLE(void* handle) { return cooled::burst::SetIdle(*this, handle); }
uint32_t ZRVK23C::ReleaseBurstIDLE(void* handle) { return cooled::burst::ReleaseIdle(*this, handle); }
uint32_t ZRVK23C::SetBurstModePatchNumber(void* handle, uint32_t value) {
    return cooled::burst::PatchNumber(*this, handle, value);
}
uint32_t ZRVK23C::SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) {
    return cooled::burst::WriteFPGA(*this, handle, fpga, reg, value);
}
uint32_t ZRVK23C::SetWriteCMOS(void*, uint8_t, uint16_t, uint16_t) { return cooled::FAILED; }

uint32_t ZRVK23C::EnableImageOSD(void*, uint32_t on) {
    osdmode = static_cast<int32_t>(on);
    return 0;
}

