// The camera's own cooler regulator, the filter wheel on its port, shutter,
// trigger, serial port, display and the 64-byte status block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cameras/OlderCcdBodies.h"
#include "cameras/ccd/CcdAnswers.h"
#include "cameras/ccd/CcdRequests.h"
#include "cameras/ccd/OledFrame.h"
#include "cameras/ccd/ZRVABASE.h"
#include "core/Log.h"
#include "transport/TransferScope.h"

namespace {

constexpr double NOTHING_SENT = -100;
constexpr uint8_t SERIAL_PARAM_ENDPOINT = 0x01;
constexpr uint8_t SERIAL_TX_ENDPOINT = 0x08;
constexpr uint8_t SERIAL_RX_ENDPOINT = 0x86;
constexpr uint32_t SERIAL_TX_MAX = 500;
constexpr uint32_t SERIAL_BLOCK = 512;
constexpr uint32_t SERIAL_DATA_MAX = SERIAL_BLOCK - 2;
constexpr uint32_t STATUS_BYTES = 64;
constexpr size_t SHUTTER_BYTE = 11;

}  // namespace

// ---- Cooler ----

uint32_t ZRVABASE::SetChipCoolPWM(void* handle, double pwm) {
    const double drive = std::isfinite(pwm) ? std::clamp(pwm, 0.0, 255.0) : 0.0;
    isautotemp = 0;
    if (isreadingout == 1) {
        ZLOG("ZORVEX|%s|SetChipCoolPWM|On Readout. Ignaore the temperature control", model.name);
        return 0;
    }
    const uint8_t level = static_cast<uint8_t>(drive);
    if (double(level) == lastPWM) return 0;
    const TransferScope sent;
    const uint32_t r = sendCoolerCommand(handle, level, 1);
    // A drive the camera did not take (a failed CyUSB write is recovered and
    // answered as sent) leaves the one in force: the same drive asked for
    // again goes out.
    if (!sent.failed()) lastPWM = level;
    return r;
}

// The target counts as sent once the camera took it (no transfer of it
// failed); automatic mode forgets
// the last manual drive, so the same drive later is sent again.
uint32_t ZRVABASE::AutoTempControl(void* handle, double target) {
    // Kept during a readout too: the next call sends it.
    if (std::isfinite(target)) targetTEMP = target;
    if (isreadingout == 1) {
        ZLOG("ZORVEX|%s|AutoTempControl|On Readout. Ignaore the temperature control", model.name);
        return 0;
    }
    uint32_t r = 0;
    if (std::isfinite(target) && target != lasttargetTEMP) {
        const double mv = degreeToMV(target);
        const uint16_t v = static_cast<uint16_t>(static_cast<int32_t>(mv / olderccd::MV_PER_COUNT));
        ZLOG("ZORVEX|%s|AutoTempControl|mV %f", model.name, mv);
        ZLOG("ZORVEX|%s|AutoTempControl|ttemp = %f, int val = %d\n", model.name, target, v);
        uint8_t command[3] = {ccd::CCDCMD_SET_TARGET_MV, LSB(v), MSB(v)};
        const TransferScope sent;
        r = sendBulkCommand(handle, sizeof command, command);
        if (r == 0 && !sent.failed()) lasttargetTEMP = target;
    }
    double temperature = 0, drive = 0;
    if (ReadCoolerStatus(handle, &temperature, &drive) == 0) {
        currentTEMP = temperature;
        currentPWM = drive;
    }
    lastPWM = NOTHING_SENT;
    isautotemp = 1;
    return r;
}

double ZRVABASE::GetChipCoolTemp(void* handle) {
    double temperature = 0, drive = 0;
    if (ReadCoolerStatus(handle, &temperature, &drive) == 0) {
        currentTEMP = temperature;
        currentPWM = drive;
    }
    return currentTEMP;
}

// The camera reports its drive inverted and halved.
double ZRVABASE::GetChipCoolPWM(void*) {
    if (isautotemp == 1) {
        const double v = (127 - currentPWM.load()) * 2 + 1;
        return v <= 1 ? 0 : std::min(v, 255.0);
    }
    currentPWM = std::max(lastPWM, 0.0);
    return currentPWM;
}

// ---- Status block, filter wheel, shutter, trigger ----

uint32_t ZRVABASE::GetCameraStatus(void* handle, uint8_t* status) {
    uint8_t block[STATUS_BYTES] = {};
    const uint32_t r = iRXD_Ex(handle, block, STATUS_BYTES, static_cast<uint8_t>(intinep));
    if (status != nullptr) std::memcpy(status, block, STATUS_BYTES);
    Sleep(10);
    return r;
}

// An order names one of the wheel's slots by the character its status reads
// back; any other is refused with nothing sent. It is answered once sent: the
// status tells when the wheel stands there.
uint32_t ZRVABASE::SendOrder2CFW(void* handle, char* order, uint32_t length) {
    if (order == nullptr || !olderccd::WheelTakes(order[0], model.cfwSlots)) {
        ZLOG("ZORVEX|%s|SendOrder2CFW|Error", model.name);
        return ccd::FAILED;
    }
    if (model.numericCfw) return SendNumericOrder(handle, order, length);
    ZLOG("ZORVEX|%s|SendOrder2CFW|SendOrder2CFW order=%c", model.name, order[0]);
    cfwlastorder = cfworder;
    cfworder = order[0];
    uint8_t byte = static_cast<uint8_t>(order[0]);
    const uint32_t r = vendTXD(handle, ccd::VREQ_CFW_ORDER_ASCII, &byte, 1);
    if (r != 0) {
        ZLOG("ZORVEX|%s|SendOrder2CFW|Error", model.name);
        return r;
    }
    Sleep(100);
    return 0;
}

uint32_t ZRVABASE::SendNumericOrder(void* handle, char* order, uint32_t length) {
    cfwlastorder = cfworder;
    cfworder = order[0];
    if (length != 1) return ccd::FAILED;
    uint8_t byte = static_cast<uint8_t>(order[0] - '0');
    const uint32_t r = vendTXD(handle, ccd::VREQ_CFW_ORDER, &byte, 1);
    if (r != 0) return r;
    Sleep(20);
    return 0;
}

uint32_t ZRVABASE::GetCFWStatus(void* handle, char* status) { return olderccd::GetCFWStatus(*this, handle, status); }

uint32_t ZRVABASE::GetCFWSlotsNum(void*) { return model.cfwSlots; }

uint32_t ZRVABASE::IsCFWPlugged(void*) { return 0; }

uint32_t ZRVABASE::ControlShutter(void*, uint8_t state) {
    ccdreg.ShutterMode = state == 1 ? 1 : 0;
    Sleep(100);
    return 0;
}

uint32_t ZRVABASE::GetShutterStatus(void* handle) {
    uint8_t block[STATUS_BYTES] = {};
    const uint32_t r = iRXD_Ex(handle, block, STATUS_BYTES, static_cast<uint8_t>(intinep));
    Sleep(100);
    return r == 0 ? block[SHUTTER_BYTE] : r;
}

uint32_t ZRVABASE::SetTrigerFunction(void* handle, uint8_t on) {
    uint8_t command[2] = {ccd::CCDCMD_TRIGGER, static_cast<uint8_t>(on != 0 ? 1 : 0)};
    const uint32_t r = sendBulkCommand(handle, sizeof command, command);
    trigerflag = on != 0 ? 1 : 0;
    return r;
}

// ---- Serial port on the camera ----

uint32_t ZRVABASE::SetInterCamSerialParam(void* handle, uint32_t option) {
    if (option > 4) {
        Sleep(10);
        return ccd::FAILED;
    }
    uint8_t command[2] = {ccd::CCDCMD_SERIAL_PARAM, static_cast<uint8_t>(option)};
    iTXD_Ex(handle, command, sizeof command, SERIAL_PARAM_ENDPOINT);
    Sleep(10);
    return 0;
}

uint32_t ZRVABASE::InterCamSerialTX(void* handle, char* buffer, uint32_t length) {
    if (length > SERIAL_TX_MAX || (buffer == nullptr && length > 0)) return ccd::FAILED;
    iTXD_Ex(handle, reinterpret_cast<uint8_t*>(buffer), length, SERIAL_TX_ENDPOINT);
    Sleep(10);
    uint8_t trailer[sizeof ccd::SERIAL_TRAILER];
    std::memcpy(trailer, ccd::SERIAL_TRAILER, sizeof trailer);
    iTXD_Ex(handle, trailer, sizeof trailer, SERIAL_TX_ENDPOINT);
    Sleep(10);
    return 0;
}

// The caller's buffer holds 511 bytes: at most 510 data bytes and a 0.
uint32_t ZRVABASE::InterCamSerialRX(void* handle, char* buffer) {
    uint32_t n = 0;
    for (int i = 0; i < 2; ++i) {
        uint8_t block[SERIAL_BLOCK] = {};
        iRXD_Ex(handle, block, SERIAL_BLOCK, SERIAL_RX_ENDPOINT);
        n = std::min<uint32_t>(uint32_t(block[0]) << 8 | block[1], SERIAL_DATA_MAX);
        if (n != 0 && buffer != nullptr) {
            std::memcpy(buffer, block + 2, n);
            buffer[n] = 0;
        }
    }
    Sleep(10);
    return n;
}

// ---- Display ----

uint32_t ZRVABASE::InterCamOledOnOff(void* handle, uint8_t on) {
    uint8_t byte = on == 1 ? ccd::OLED_ON : ccd::OLED_OFF;
    return vendTXD_Ex(handle, ccd::VREQ_OLED_I2C, ccd::OLED_ADDRESS, 0, &byte, 1);
}

uint32_t ZRVABASE::SetInterCamOledBrightness(void*, uint8_t) { return ccd::FAILED; }

// No request carries a frame to this family's display.
uint32_t ZRVABASE::Send2OledFast(void*, uint8_t*) { return 0; }

uint32_t ZRVABASE::SendOneLine2InterCamOled(void* handle, char* line) {
    uint8_t frame[ccd::OLED_FRAME_BYTES];
    const char* lines[] = {line};
    if (!ccd::RenderOledFrame(ccd::OledLayout::OneLine, lines, frame)) return ccd::FAILED;
    return Send2OledFast(handle, frame);
}

uint32_t ZRVABASE::SendTwoLine2InterCamOled(void*, char* line1, char* line2) {
    uint8_t frame[ccd::OLED_FRAME_BYTES];
    const char* lines[] = {line1, line2};
    ccd::RenderOledFrame(ccd::OledLayout::TwoLines, lines, frame);
    return ccd::FAILED;
}

uint32_t ZRVABASE::SendFourLine2InterCamOled(void* handle, char* line1, char* line2, char* line3, char* line4) {
    uint8_t frame[ccd::OLED_FRAME_BYTES];
    const char* lines[] = {line1, line2, line3, line4};
    if (!ccd::RenderOledFrame(ccd::OledLayout::FourLines, lines, frame)) return ccd::FAILED;
    return Send2OledFast(handle, frame);
}
