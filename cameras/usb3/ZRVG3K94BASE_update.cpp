// ZRVG3K94BASE's region and UpdateParameters, which brings the camera to
// the stored settings group by group, and the sensor table it loads.
#include <mutex>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K94BASE.h"
#include "cameras/usb3/ZRVG3K94SensorTables.h"
#include "core/Log.h"

namespace {

constexpr uint32_t OUTPUT_COLUMNS = 4720;
constexpr int64_t LINES_OVER_HEIGHT = 34;
constexpr int64_t FEWEST_LINES = 50;
constexpr uint32_t LIVE_FIRST_COLUMN = 56;
constexpr uint32_t SINGLE_FIRST_COLUMN = 60;
constexpr uint32_t FIRST_ROW = 12;
constexpr uint32_t LIVE_VMAX_OVER_HEIGHT = 36;
constexpr uint32_t SINGLE_VMAX_OVER_LINES = 36;
constexpr uint32_t FRAME_UNITS = 60000;  // FPGA registers 31..33

// Sensor registers.
constexpr uint16_t REG_MODE_A = 1, REG_MODE_B = 2;
constexpr uint16_t WIDE_BANK = 1;
constexpr uint16_t REG_GAIN_A = 82, REG_GAIN_B = 84;
constexpr uint16_t K94_REG_SHUTTER = 87;
struct SensorSetting {
    uint16_t reg;
    uint16_t value;
};
constexpr SensorSetting WINDOW_SETUP[] = {{459, 0x414A}, {715, 0x414A}, {265, 0x0B2B}, {265, 0x0B2B}};
constexpr uint16_t REG_LINES_A = 280, REG_LINES_B = 536;
constexpr uint16_t REG_START_A = 476, REG_START_B = 732;
constexpr uint16_t REG_END_A = 477, REG_END_B = 733;

// FPGA registers.
constexpr uint16_t FPGA_WIDE = 2;
constexpr uint16_t FPGA_RESET = 0;

constexpr double GAIN_STEP = 10.67;
constexpr double GAIN_BASE = 256;
constexpr double GAIN_SPLIT = 31;
constexpr double GAIN_SECOND_FROM = 30;
constexpr uint16_t GAIN_FIRST_FULL = 576;

uint16_t low16(double v) { return static_cast<uint16_t>(usb3shared::Truncate(v)); }

}  // namespace

// The sensor reads the region unbinned, over the whole width of its
// output; the frame paths cut and bin it.
uint32_t ZRVG3K94BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    const uint64_t X = uint64_t(x) * camxbin, XS = uint64_t(xsize) * camxbin;
    const uint64_t Y = uint64_t(y) * camybin, YS = uint64_t(ysize) * camybin;
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipResolution| SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (X + XS > ccdimagew || Y + YS > ccdimageh) {
        ZLOG("ZORVEX|ZRVG3K94BASE|SetChipResolution|unbinningx %d + unbinningxsize %d > ccdimagew %d || unbinningy "
             "%d + unbinningysize %d > ccdimageh %d",
             static_cast<uint32_t>(X), static_cast<uint32_t>(XS), ccdimagew, static_cast<uint32_t>(Y),
             static_cast<uint32_t>(YS), ccdimageh);
        return ZORVEX_ERROR;
    }
    sensorlines = static_cast<uint32_t>(YS + LINES_OVER_HEIGHT < FEWEST_LINES ? FEWEST_LINES : YS + LINES_OVER_HEIGHT);
    camx = xsize;
    camy = ysize;
    roixsize = static_cast<uint32_t>(XS);
    roiysize = static_cast<uint32_t>(YS);
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    lastcambits = cambits;
    onlyStartX = x;
    onlyStartY = y;
    onlySizeX = xsize;
    onlySizeY = ysize;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    chipoutputx = chipoutputy = 0;
    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * cambits * chipoutputsizey / 8);
    totalp = readp = 1;
    chipoutputsizex = OUTPUT_COLUMNS;
    chipoutputsizey = sensorlines;
    roiystart = FIRST_ROW;
    if (streammode == 1) {
        roixstart = static_cast<uint32_t>(X) + LIVE_FIRST_COLUMN;
        vmax_ref = static_cast<uint32_t>(YS) + LIVE_VMAX_OVER_HEIGHT;
    } else {
        roixstart = static_cast<uint32_t>(X) + SINGLE_FIRST_COLUMN;
        vmax_ref = sensorlines + SINGLE_VMAX_OVER_LINES;
    }
    for (const SensorSetting& s : WINDOW_SETUP) WriteSensor(handle, s.reg, s.value);
    const uint16_t first = static_cast<uint16_t>(Y + LINES_OVER_HEIGHT);
    const uint16_t end = static_cast<uint16_t>(first + sensorlines);
    WriteSensor(handle, REG_LINES_A, static_cast<uint16_t>(sensorlines));
    WriteSensor(handle, REG_LINES_B, static_cast<uint16_t>(sensorlines));
    WriteSensor(handle, REG_START_A, first);
    WriteSensor(handle, REG_START_B, first);
    WriteSensor(handle, REG_END_A, end);
    WriteSensor(handle, REG_END_B, end);
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);
    sensorops::LogOutputGeometry(*this, "ZRVG3K94BASE");
    sensorops::ClampRegionToOutput(*this, "ZRVG3K94BASE");
    KeepExposureTimed(handle, TimingBasesInForce());
    return 0;
}

uint32_t ZRVG3K94BASE::InitCMOSRegs(void* handle) {
    WriteFPGAReg(handle, FPGA_RESET, 0);
    WriteFPGAReg(handle, FPGA_RESET, 1);
    const SensorWordTable table = cambits == 8 ? K94SensorTable8Bit() : K94SensorTableWide();
    uint32_t result = 0;
    for (size_t i = 0; i < table.count; ++i) {
        uint8_t bytes[2] = {static_cast<uint8_t>(table.rows[i].value), static_cast<uint8_t>(table.rows[i].value >> 8)};
        result = vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, table.rows[i].reg, bytes, sizeof bytes);
    }
    return result;
}

// The sensor table, the depth registers, the region in force again (none
// before the first init) and, in live mode, the reader for the new frame.
void ZRVG3K94BASE::SendGeometry(void* handle) {
    sent_.sizex = chipoutputsizex;
    sent_.sizey = chipoutputsizey;
    sent_.bits = chipoutputbits;
    InitCMOSRegs(handle);
    if (chipoutputbits == 8) {
        ZLOG("ZORVEX|ZRVG3K94BASE|UpdateParameters|8bits mode");
        WriteFPGAReg(handle, FPGA_WIDE, 0);
        WriteSensor(handle, REG_MODE_B, 7);
        isgainupdate = 1;
    } else if (chipoutputbits == 12) {
        ZLOG("ZORVEX|ZRVG3K94BASE|UpdateParameters|16bits mode");
        WriteFPGAReg(handle, FPGA_WIDE, 1);
        WriteSensor(handle, REG_MODE_A, streammode == 1 && camddr == 1 ? 0x2F : 0x32, WIDE_BANK);
        WriteSensor(handle, REG_MODE_B, 3, WIDE_BANK);
        isgainupdate = 1;
    }
    ReapplyRegion(handle);
    if (streammode == 1) StartStream(handle);
    isasylive = 1;
}

void ZRVG3K94BASE::UpdateParameters(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K94BASE|UpdateParameters| SetChipExposeTime    vmax = %d hmax = %d", vmax, hmax);
    if (clockperiod != sent_.clockperiod) {
        sent_.clockperiod = clockperiod;
        WriteFPGAReg(handle, REG_CLOCK, clockperiod == 0.02 ? 0 : 1);
    }
    if (singleframemode != sent_.mode) {
        sent_.mode = singleframemode;
        SetFPGARegs37And38(handle, FRAME_COUNT);
        if (singleframemode == 1) {
            SetFPGASingleMode(handle);
        } else {
            SetFPGALiveMode(handle);
        }
        SetFPGAReg40(handle, FRAME_COUNT);
    }
    if (vmax != sent_.vmax) {
        sent_.vmax = vmax;
        StopFPGARun(handle);
        SetFPGAVMAX(handle, vmax);
        StartFPGARun(handle);
    }
    if (hmax != sent_.hmax) {
        sent_.hmax = hmax;
        StopFPGARun(handle);
        SetFPGAHMAX(handle, hmax);
        StartFPGARun(handle);
    }
    if (!sent_.frameSizeSent) {
        sent_.frameSizeSent = true;
        SetFPGARegs31To33(handle, FRAME_UNITS);
    }
    if (reg41to44 != sent_.reg41to44) {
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
    if (chipoutputsizex != sent_.sizex || chipoutputsizey != sent_.sizey || chipoutputbits != sent_.bits ||
        isasylive == 0 || camddr != sent_.ddr) {
        SendGeometry(handle);
    }
    if (camddr != sent_.ddr) {
        sent_.ddr = static_cast<uint8_t>(camddr);
        WriteFPGAReg(handle, REG_DDR, camddr);
    }
    if (camgain != sent_.gain || isgainupdate == 1) {
        sent_.gain = camgain;
        const double g = camgain / 10;
        if (g < GAIN_SPLIT) {
            gainreg82 = low16(g * GAIN_STEP + GAIN_BASE);
            gainreg84 = static_cast<uint16_t>(GAIN_BASE);
        } else {
            gainreg84 = low16((g - GAIN_SECOND_FROM) * GAIN_STEP + GAIN_BASE);
            gainreg82 = GAIN_FIRST_FULL;
        }
        WriteSensor(handle, REG_GAIN_A, gainreg82);
        WriteSensor(handle, REG_GAIN_B, gainreg84);
    }
    const uint32_t offset = static_cast<uint32_t>(usb3shared::Truncate(camoffset));
    if (offset != sent_.offset || isoffsetupdate == 1) {
        sent_.offset = offset;
        WriteSensor(handle, REG_BLACK_A, static_cast<uint16_t>(offset));
        WriteSensor(handle, REG_BLACK_B, static_cast<uint16_t>(offset));
        ZLOG("ZORVEX|ZRVG3K94BASE|UpdateParameters|SetOFFSET %d", offset);
    }
    if (eleshutter != sent_.eleshutter || isexposureupdate == 1) {
        sent_.eleshutter = eleshutter;
        WriteSensor(handle, K94_REG_SHUTTER, static_cast<uint16_t>(eleshutter));
    }
}

// Every group goes out again with the next UpdateParameters.
void ZRVG3K94BASE::ForgetSentSettings() {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZRVG3DDRCOOLBASE::ForgetSentSettings();
    sent_ = Sent{};
}
