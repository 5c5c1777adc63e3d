// FPGA register operations of the USB3 cameras. Each register is 8 bits wide
// and takes its value from wValue (the one data byte carries nothing); wider
// values go most significant byte first into a fixed list of registers.
#include <initializer_list>
#include <utility>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "platform/win32.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_RESET = 0;
constexpr uint16_t REG_34 = 34;
constexpr uint16_t REG_55 = 55;

// Registers of a 32-bit value, from bits 31..24 down to 7..0.
constexpr uint16_t REGS_VMAX[] = {22, 23, 24, 25};
constexpr uint16_t REGS_HMAX[] = {26, 27, 28, 29};
constexpr uint16_t REGS_41_44[] = {41, 42, 43, 44};
constexpr uint16_t REGS_AMPV_START[] = {16, 17, 14, 15};
constexpr uint16_t REGS_AMPV_END[] = {12, 13, 9, 10};

uint8_t byteOf(uint32_t value, int shift) { return static_cast<uint8_t>(value >> shift); }

// The four bytes of `value`, most significant first, into `regs`.
uint32_t writeWord(ZRVG3BASE& cam, void* handle, const uint16_t (&regs)[4], uint32_t value) {
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) result = cam.WriteFPGAReg(handle, regs[i], byteOf(value, 24 - 8 * i));
    return result;
}

uint32_t writeSequence(ZRVG3BASE& cam, void* handle, std::initializer_list<std::pair<uint16_t, uint16_t>> writes) {
    uint32_t result = 0;
    for (const auto& w : writes) result = cam.WriteFPGAReg(handle, w.first, w.second);
    return result;
}

}  // namespace

uint32_t ZRVG3BASE::WriteFPGAReg(void* handle, uint16_t reg, uint16_t value) {
    uint8_t ignored = 0;
    return vendTXD_Ex(handle, REQ_FPGA_WRITE, value, reg, &ignored, 1);
}

uint32_t ZRVG3BASE::WriteFPGAAuxReg(void* handle, uint16_t reg, uint16_t value) {
    uint8_t ignored = 0;
    return vendTXD_Ex(handle, REQ_FPGA_AUX_WRITE, value, reg, &ignored, 1);
}

uint32_t ZRVG3BASE::PulseFPGAReg1(void* handle) {
    WriteFPGAReg(handle, REG_PULSE, 1);
    Sleep(1);
    return WriteFPGAReg(handle, REG_PULSE, 0);
}

uint32_t ZRVG3BASE::PulseFPGAReg0(void* handle) {
    WriteFPGAReg(handle, REG_RESET, 0);
    Sleep(1);
    return WriteFPGAReg(handle, REG_RESET, 1);
}

uint32_t ZRVG3BASE::StopFPGARun(void* handle) { return WriteFPGAReg(handle, REG_RUN, 0); }
uint32_t ZRVG3BASE::StartFPGARun(void* handle) { return WriteFPGAReg(handle, REG_RUN, 1); }
uint32_t ZRVG3BASE::SetFPGASingleMode(void* handle) { return WriteFPGAReg(handle, REG_MODE, 1); }
uint32_t ZRVG3BASE::SetFPGALiveMode(void* handle) { return WriteFPGAReg(handle, REG_MODE, 0); }
uint32_t ZRVG3BASE::EnableFPGADDR(void* handle) { return WriteFPGAReg(handle, REG_DDR, 1); }
uint32_t ZRVG3BASE::DisableFPGADDR(void* handle) { return WriteFPGAReg(handle, REG_DDR, 0); }
uint32_t ZRVG3BASE::ClearFPGAReg34(void* handle) { return WriteFPGAReg(handle, REG_34, 0); }

uint32_t ZRVG3BASE::SetFPGABitsMode(void* handle, int32_t bits) {
    return WriteFPGAReg(handle, REG_BITS, bits != 8 ? 1 : 0);
}

uint32_t ZRVG3BASE::SetFPGAAMPV(void* handle, uint32_t value) { return WriteFPGAReg(handle, REG_AMPV, byteOf(value, 0)); }
uint32_t ZRVG3BASE::SetFPGAReg40(void* handle, uint32_t value) { return WriteFPGAReg(handle, REG_40, byteOf(value, 0)); }
uint32_t ZRVG3BASE::SetFPGAReg54(void* handle, uint32_t value) { return WriteFPGAReg(handle, REG_LONG, byteOf(value, 0)); }
uint32_t ZRVG3BASE::SetFPGAReg55(void* handle, uint32_t value) { return WriteFPGAReg(handle, REG_55, byteOf(value, 0)); }

uint32_t ZRVG3BASE::SetFPGARegs37And38(void* handle, uint32_t value) {
    return writeSequence(*this, handle, {{37, byteOf(value, 8)}, {38, byteOf(value, 0)}});
}

uint32_t ZRVG3BASE::SetFPGARegs31To33(void* handle, uint32_t value) {
    return writeSequence(*this, handle, {{31, 0}, {32, byteOf(value, 8)}, {33, byteOf(value, 0)}});
}

uint32_t ZRVG3BASE::SetFPGAVMAX(void* handle, uint32_t vmax) { return writeWord(*this, handle, REGS_VMAX, vmax); }
uint32_t ZRVG3BASE::SetFPGAHMAX(void* handle, uint32_t hmax) { return writeWord(*this, handle, REGS_HMAX, hmax); }

uint32_t ZRVG3BASE::SetFPGARegs41To44(void* handle, uint32_t value) {
    return writeWord(*this, handle, REGS_41_44, value);
}

uint32_t ZRVG3BASE::SetFPGAAMPVStart(void* handle, uint32_t line) {
    return writeWord(*this, handle, REGS_AMPV_START, line);
}

uint32_t ZRVG3BASE::SetFPGAAMPVEnd(void* handle, uint32_t line) { return writeWord(*this, handle, REGS_AMPV_END, line); }

uint32_t ZRVG3BASE::SetFPGADigitalGain(void* handle, uint32_t gain) {
    return writeSequence(*this, handle, {{18, static_cast<uint16_t>(gain)}, {19, 1}, {20, 1}, {21, 1}});
}

// The reply buffers start cleared, so a failed read answers 0.
uint32_t ZRVG3BASE::readDDRNum(void* handle) {
    uint8_t b[3] = {};
    vendRXD_Ex(handle, REQ_DDR_LEVEL, 0, DDR_LEVEL_INDEX, b, sizeof b);
    return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
}

uint32_t ZRVG3BASE::readDDRNumRaw(void* handle) {
    uint8_t b[4] = {};
    vendRXD_Ex(handle, REQ_DDR_LEVEL, 0, DDR_LEVEL_INDEX, b, sizeof b);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Bits 6..26 of the little-endian word.
uint32_t ZRVG3BASE::readDDRNumTalo(void* handle) {
    const uint32_t level = (readDDRNumRaw(handle) << 5) >> 11;
    ZLOG("ZORVEX|ZRVG3BASE|readDDRNumTalo| ddrnumber %d", level);
    return level;
}
