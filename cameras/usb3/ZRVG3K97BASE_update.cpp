// ZRVG3K97BASE::UpdateParameters: brings the camera to the stored settings,
// sending only the register groups that differ from what was last sent.
#include <iterator>
#include <mutex>

#include "cameras/usb3/K97Wire.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K97BASE.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

// FPGA registers.
constexpr uint16_t FPGA_FRAME_UNITS = 31;  // 31..33, high byte first
constexpr uint16_t FPGA_FRAMES_HIGH = 37, FPGA_FRAMES_LOW = 38;
constexpr uint8_t FRAMES_LONG = 3, FRAMES_SHORT = 4;
constexpr uint8_t REG40_VALUE = 2;

// Sensor registers (16-bit values low byte into the lower number).
constexpr uint16_t REG_GAIN_LOW = 9, REG_GAIN_HIGH = 10, REG_GAIN_ZERO = 17;
constexpr uint16_t REG_SHR = 11, REG_SVR = 13, REG_SPL = 15;
constexpr uint16_t REG_OFFSET = 69;

// Gain codes for gains 0..54.
constexpr uint16_t GAIN_CODES[] = {
    1,    222,  263,  343,  894,  1019, 1130, 1230, 1318, 1397, 1468, 1530, 1586, 1636,
    1680, 1720, 1755, 1786, 1814, 1839, 1861, 1881, 1899, 1915, 1929, 1941, 1952, 1962,
    1979, 1986, 1992, 1998, 2003, 2007, 2011, 2015, 2018, 2023, 2025, 2027, 2029, 2031,
    2032, 2033, 2034, 2035, 2036, 2037, 2038, 2039, 2040, 2041, 2042, 2043, 2044,
};
constexpr int32_t LAST_GAIN = int32_t(std::size(GAIN_CODES)) - 1;

// A gain outside the table takes its nearest end.
uint16_t gainCode(double gain) {
    const int32_t g = usb3shared::Truncate(gain);
    return GAIN_CODES[g < 0 ? 0 : g > LAST_GAIN ? LAST_GAIN : g];
}

}  // namespace

void ZRVG3K97BASE::UpdateParameters(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    const auto sensor16 = [&](uint16_t reg, uint32_t value) {
        WriteCMOSReg(handle, reg, value & 0xFF);
        WriteCMOSReg(handle, static_cast<uint16_t>(reg + 1), (value >> 8) & 0xFF);
    };
    if (static_cast<uint8_t>(camddr) != sent_.ddr) {
        sent_.ddr = static_cast<uint8_t>(camddr);
        WriteFPGAReg(handle, k97::FPGA_DDR, camddr);
    }
    if (pllratio != sent_.pllratio) {
        sent_.pllratio = pllratio;
        WriteFPGAReg(handle, k97::FPGA_CLOCK, pllratio == 0.02 ? k97::CLOCK_8 : k97::CLOCK_WIDE);
    }
    if (singleframemode != sent_.mode || int64_t(vmax) != sent_.vmax) {
        sent_.mode = singleframemode;
        WriteFPGAReg(handle, FPGA_FRAMES_HIGH, 0);
        WriteFPGAReg(handle, FPGA_FRAMES_LOW, vmax > reg41to44 ? FRAMES_LONG : FRAMES_SHORT);
        WriteFPGAReg(handle, k97::FPGA_MODE, singleframemode);
        SetFPGAReg40(handle, REG40_VALUE);
    }
    // A shorter frame or line is programmed with the run stopped.
    const auto timing = [&](uint32_t value, int64_t& copy, uint32_t (ZRVG3BASE::*set)(void*, uint32_t)) {
        const bool shorter = int64_t(value) < copy;
        copy = value;
        if (shorter) {
            isexposureupdate = 1;
            StopFPGARun(handle);
        }
        (this->*set)(handle, value);
        if (shorter) StartFPGARun(handle);
    };
    if (int64_t(vmax) != sent_.vmax) {
        ZLOG("ZORVEX|ZRVG3K97BASE|UpdateParameters|vmax = %d oldvmax = %d", vmax, static_cast<int32_t>(sent_.vmax));
        timing(vmax, sent_.vmax, &ZRVG3BASE::SetFPGAVMAX);
    }
    if (int64_t(hmax) != sent_.hmax) {
        ZLOG("ZORVEX|ZRVG3K97BASE|UpdateParameters| hmax = %d oldhmax = %d", hmax, static_cast<int32_t>(sent_.hmax));
        timing(hmax, sent_.hmax, &ZRVG3BASE::SetFPGAHMAX);
    }
    if (int64_t(reg31to33) != sent_.reg31to33) {
        sent_.reg31to33 = reg31to33;
        for (uint16_t i = 0; i < 3; ++i) {
            WriteFPGAReg(handle, static_cast<uint16_t>(FPGA_FRAME_UNITS + i), (reg31to33 >> (16 - 8 * i)) & 0xFF);
        }
    }
    if (int64_t(reg41to44) != sent_.reg41to44) {
        sent_.reg41to44 = reg41to44;
        SetFPGARegs41To44(handle, reg41to44);
    }
    if (ampvstart != sent_.ampvstart || ampvend != sent_.ampvend) {
        sent_.ampvstart = ampvstart;
        sent_.ampvend = ampvend;
        SetFPGAAMPVStart(handle, ampvstart);
        SetFPGAAMPVEnd(handle, ampvend);
    }
    if (ampvon != sent_.ampvon) {
        sent_.ampvon = ampvon;
        SetFPGAAMPV(handle, ampvon);
    }
    // Frames of the old window have the size of the new one when only the
    // window moved: the camera's unsent ones are dropped and the reader
    // starts afresh below.
    bool windowMoved = false;
    if (cropstartrow != sent_.cropstartrow) {
        sent_.cropstartrow = cropstartrow;
        sensor16(k97::SENSOR_CROP_START, cropstartrow);
        WriteFPGAReg(handle, k97::FPGA_MODE, 0);
        windowMoved = true;
    }
    if (cropmargin != sent_.cropmargin) {
        sent_.cropmargin = cropmargin;
        sensor16(k97::SENSOR_CROP_MARGIN, cropmargin);
        WriteFPGAReg(handle, k97::FPGA_MODE, 0);
        windowMoved = true;
    }
    if (camgain != sent_.gain) {
        sent_.gain = camgain;
        const uint16_t code = gainCode(camgain);
        WriteCMOSReg(handle, REG_GAIN_LOW, code & 0xFF);
        WriteCMOSReg(handle, REG_GAIN_HIGH, (code >> 8) & 0x07);
        WriteCMOSReg(handle, REG_GAIN_ZERO, 0);
    }
    const int32_t offset = usb3shared::Truncate(camoffset);
    if (double(offset) != double(sent_.offset)) {
        sent_.offset = offset;
        WriteCMOSReg(handle, REG_OFFSET, static_cast<uint32_t>(offset) & 0xFF);
    }
    if (shr != sent_.shr) {
        ZLOG("ZORVEX|ZRVG3K97BASE|UpdateParameters| oldshr = %d shr = %d", sent_.shr, shr);
        sent_.shr = shr;
        sensor16(REG_SHR, static_cast<uint32_t>(shr));
    }
    if (svr != sent_.svr) {
        ZLOG("ZORVEX|ZRVG3K97BASE|UpdateParameters| oldsvr = %d svr = %d", sent_.svr, svr);
        sent_.svr = svr;
        sensor16(REG_SVR, static_cast<uint32_t>(svr));
    }
    if (spl != sent_.spl) {
        sent_.spl = spl;
        sensor16(REG_SPL, static_cast<uint32_t>(spl));
    }
    if (windowMoved && streammode == 1 && isasylive == 1) {
        PulseFPGAReg1(handle);
        StopStreamReader(handle);
    }
    if (int64_t(chipoutputsizex) != oldchipoutputsizex || int64_t(chipoutputsizey) != oldchipoutputsizey ||
        int64_t(chipoutputbits) != oldchipoutputbits || isasylive == 0) {
        SendOutputGeometry(handle);
    }
}

void ZRVG3K97BASE::ForgetSingleShotWrites() {
    const Sent unsent;
    sent_.mode = unsent.mode;
    sent_.reg31to33 = unsent.reg31to33;
    sent_.reg41to44 = unsent.reg41to44;
}

// The depth registers, the window again and, in live mode, the reader for
// the new frame.
void ZRVG3K97BASE::SendOutputGeometry(void* handle) {
    oldchipoutputsizex = chipoutputsizex;
    oldchipoutputsizey = chipoutputsizey;
    oldchipoutputbits = chipoutputbits;
    const bool narrow = chipoutputbits == 8;
    if (narrow || chipoutputbits == 12) {
        ZLOG(narrow ? "ZORVEX|ZRVG3K97BASE|UpdateParameters|8bits mode"
                    : "ZORVEX|ZRVG3K97BASE|UpdateParameters|16bits mode");
        WriteFPGAReg(handle, k97::FPGA_WIDE, narrow ? 0 : 1);
        const uint8_t* depth = narrow ? k97::DEPTH_8 : k97::DEPTH_12;
        for (uint16_t i = 0; i < 4; ++i) WriteCMOSReg(handle, static_cast<uint16_t>(k97::SENSOR_DEPTH + i), depth[i]);
    }
    // Before the first region (a stream mode set before the first init)
    // there is none to place again: the init takes the whole image.
    if (lastxsize != 0 && lastysize != 0) SetChipResolution(handle, lastx, lasty, lastxsize, lastysize);
    if (streammode == 1) {
        StopStreamReader(handle);
        StartStream(handle);
        isasylive = 1;
    } else {
        isasylive = 0;
    }
}

// Every group goes out again with the next UpdateParameters, the reader
// set up again.
void ZRVG3K97BASE::ForgetSentSettings() {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZRVG3COOLBASE::ForgetSentSettings();
    sent_ = Sent{};
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = -1;
}
