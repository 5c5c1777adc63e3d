// ZRVG3K96BASE's window targets and UpdateParameters, which brings the
// camera to the targets group by group and sets the reader up again when
// the frame changed.
#include <array>
#include <limits>
#include <mutex>

#include "cameras/usb3/K96Sensor.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K96BASE.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_CLOCK_A = 0x305E;
constexpr uint8_t CLOCK_A = 0x25;
constexpr uint16_t REG_CLOCK_B = 0x305F;
constexpr uint8_t CLOCK_B = 0x05;
constexpr uint16_t REG_VMAX = 0x3018;
constexpr uint16_t REG_HMAX = 0x301C;
constexpr uint16_t REG_SHS = 0x3020;
constexpr uint8_t HIGH_CONVERSION = 0x10;
constexpr uint16_t K96_REG_BLACK_LEVEL = 0x300A;
constexpr uint16_t REG_WINDOW_HEIGHT = 0x303E;
constexpr uint16_t REG_WINDOW_X = 0x3040;
constexpr uint16_t REG_WINDOW_WIDTH = 0x3042;
constexpr uint16_t REG_ADC_BITS = 0x3005;
constexpr uint16_t REG_OUTPUT_BITS = 0x3046;
constexpr uint16_t FPGA_REG_WIDE = 2;

constexpr uint32_t K96_VMAX_MAX = 0xFFFFF;

constexpr sensortiming::LineBases K96_LINE_BASES = {1120, 2496, 7660, 15560};

// The sensor writes of one UpdateParameters call; its firmware requests
// carry the address of the sensor register written last (0 before any).
class Writes {
public:
    Writes(ZRVG3BASE& camera, void* handle) : camera_(camera), handle_(handle) {}
    void sensor(uint16_t reg, uint32_t value, int bytes = 1) {
        for (int i = 0; i < bytes; ++i) {
            uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
            last_ = static_cast<uint16_t>(reg + i);
            camera_.vendTXD_Ex(handle_, REQ_SENSOR_WRITE, 0, last_, &byte, 1);
        }
    }
    // A write through the standby path (wValue 0x81).
    void sensorB8(uint16_t reg, uint8_t value) {
        last_ = reg;
        camera_.WriteCMOSRegB8(handle_, reg, value);
    }
    void firmware(uint8_t request, uint8_t byte) { camera_.vendTXD_Ex(handle_, request, 0, last_, &byte, 1); }
    void firmware(uint8_t request, std::array<uint8_t, 8> block) {
        camera_.vendTXD_Ex(handle_, request, 0, last_, block.data(), static_cast<uint16_t>(block.size()));
    }
    // The hold/release pair around a group of timing registers.
    void held(uint16_t reg, uint32_t value, int bytes) {
        firmware(REQ_RUN, 0);
        sensor(reg, value, bytes);
        firmware(REQ_RUN, 1);
    }

private:
    ZRVG3BASE& camera_;
    void* handle_;
    uint16_t last_ = 0;
};

}  // namespace

// Targets only. The live window starts at the region itself.
uint32_t ZRVG3K96BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    // The binned region must lie on the sensor: the frame and the buffers
    // are sized for it.
    if ((uint64_t(x) + xsize) * camxbin > ccdimagew || (uint64_t(y) + ysize) * camybin > ccdimageh) {
        ZLOG("ZORVEX|ZRVG3K96BASE|SetChipResolution|x + xsize > %d || y + ysize > %d", ccdimagew, ccdimageh);
        return ZORVEX_ERROR;
    }
    const uint32_t X = xsize * camxbin;
    const uint32_t Y = ysize * camybin;
    AcceptRegion(x, y, xsize, ysize, X, Y);
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);
    if (streammode == 1) {
        winph = static_cast<uint16_t>(x * camxbin);
        winwh = static_cast<uint16_t>(X + K96_LIVE_WINDOW_EXTRA_COLUMNS);
        winpv = static_cast<uint16_t>(y * camybin);
        winwv = static_cast<uint16_t>(Y + K96_LIVE_WINDOW_EXTRA_ROWS);
        chipoutputsizex = X % 8 != 0 ? X + 4 : X + 8;
        chipoutputsizey = Y + K96_LIVE_EXTRA_ROWS;
        roixstart = 0;
        roiystart = K96_LEAD_ROWS;
    } else {
        winph = winpv = 0;
        winwh = K96_FULL_WINDOW_COLUMNS;
        winwv = K96_FULL_WINDOW_ROWS;
        chipoutputsizex = K96_FULL_COLUMNS;
        chipoutputsizey = K96_FULL_ROWS;
        roixstart = x * camxbin;
        roiystart = y * camybin + K96_LEAD_ROWS;
    }
    chipoutputx = chipoutputy = 0;
    hmax_ref = sensortiming::LineBase(K96_LINE_BASES, is_superspeed == 1, cambits);
    vmax_ref = chipoutputsizey + K96_VMAX_OVER_ROWS;
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);
    LogOutputGeometry();
    SetChipExposeTime(handle, camtime);
    ClampRegionToOutput();
    return 0;
}

void ZRVG3K96BASE::UpdateParameters(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    Writes w(*this, handle);
    if (clockperiod != lastclockperiod) {
        lastclockperiod = clockperiod;
        w.firmware(REQ_CLOCK, clockperiod == K96_T_SLOW ? 0 : 1);
        w.sensor(REG_CLOCK_A, CLOCK_A);
        w.sensor(REG_CLOCK_B, CLOCK_B);
    }
    if (longexpcount != lastlongexpcount || longexpvmax != lastlongexpvmax) {
        lastlongexpcount = longexpcount;
        lastlongexpvmax = longexpvmax;
        w.firmware(REQ_LONG_EXPOSURE, usb3shared::LongExposureBlock(longexpvmax, longexpcount));
    }
    if (camampv != lastampv || vmax != lastvmax) {
        lastampv = camampv;
        const bool on = vmax >= K96_VMAX_MAX ? camampv == 0.0 || camampv == 1.0 : camampv == 1.0;
        w.firmware(REQ_AMPLIFIER, on ? 1 : 0);
    }
    if (vmax != lastvmax) {
        lastvmax = vmax;
        w.held(REG_VMAX, vmax, 3);
    }
    if (hmax != lasthmax) {
        lasthmax = hmax;
        w.held(REG_HMAX, hmax, 2);
    }
    if (shs != lastshs) {
        lastshs = shs;
        w.sensor(REG_SHS, static_cast<uint32_t>(shs), 3);
    }
    if (camgain != lastgain || chipoutputbits != oldchipoutputbits) {
        lastgain = camgain;
        const int32_t g = usb3shared::Truncate(camgain / 3.0);
        const uint8_t wide = chipoutputbits != 8 ? 1 : 0;
        const bool high = static_cast<uint16_t>(g) > K96_HIGH_GAIN_ABOVE;
        w.sensor(K96_REG_CONVERSION, high ? HIGH_CONVERSION + wide : wide);
        w.sensor(K96_REG_GAIN, static_cast<uint8_t>(high ? g - K96_HIGH_GAIN_SHIFT : g));
    }
    // The sent level is the truncated offset: a fractional one is sent once.
    if (usb3shared::Truncate(camoffset) != lastoffset) {
        lastoffset = usb3shared::Truncate(camoffset);
        w.sensorB8(K96_REG_BLACK_LEVEL, static_cast<uint8_t>(lastoffset));
        w.sensorB8(K96_REG_BLACK_LEVEL + 1, static_cast<uint8_t>(lastoffset >> 8));
    }
    if (winph != lastwinph || winwh != lastwinwh || winpv != lastwinpv || winwv != lastwinwv) {
        lastwinph = winph;
        lastwinwh = winwh;
        lastwinpv = winpv;
        lastwinwv = winwv;
        w.sensor(K96_REG_WINDOW_MODE, K96_WINDOW_MODE);
        w.sensor(K96_REG_WINDOW_Y, winpv, 2);
        w.sensor(REG_WINDOW_HEIGHT, winwv, 2);
        w.sensor(REG_WINDOW_X, winph, 2);
        w.sensor(REG_WINDOW_WIDTH, winwh, 2);
    }
    if (chipoutputsizex != oldchipoutputsizex || chipoutputsizey != oldchipoutputsizey ||
        chipoutputbits != oldchipoutputbits || isasylive == 0) {
        ZLOG("ZORVEX|ZRVG3K96BASE|UpdateParameters|oldchipoutputsizex != chipoutputsizex || oldchipoutputsizey != "
             "chipoutputsizey || oldchipoutputbits != chipoutputbits || islive == 0");
        oldchipoutputsizex = chipoutputsizex;
        oldchipoutputsizey = chipoutputsizey;
        oldchipoutputbits = chipoutputbits;
        StartStream(handle);
        isasylive = 1;
        const bool wide = chipoutputbits == 12;
        w.sensor(REG_ADC_BITS, wide ? 1 : 0);
        w.sensor(K96_REG_WINDOW_MODE, K96_WINDOW_MODE);
        w.sensor(REG_OUTPUT_BITS, wide ? 0xF1 : 0xF0);
        WriteFPGAReg(handle, FPGA_REG_WIDE, wide ? 1 : 0);
        ZLOG("ZORVEX|ZRVG3K96BASE|UpdateParameters|%s", wide ? "12bits mode" : "10bits mode");
        w.sensor(REG_HMAX, hmax, 2);
        w.sensor(REG_VMAX, vmax, 3);
        ReapplyRegion(handle);
    }
}

// No target equals what the camera was last sent: every group goes out
// again with the next UpdateParameters, the reader set up again.
void ZRVG3K96BASE::ForgetSentSettings() {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZRVG3SENSORBASE::ForgetSentSettings();
    constexpr uint32_t UNSENT = 0xFFFFFFFFu;
    const double unsent = std::numeric_limits<double>::quiet_NaN();
    lastclockperiod = lastgain = lastampv = unsent;
    lastlongexpcount = lastlongexpvmax = lastvmax = lasthmax = UNSENT;
    lastshs = lastoffset = std::numeric_limits<int32_t>::min();
    lastwinph = lastwinwh = lastwinpv = lastwinwv = 0xFFFF;
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = UNSENT;
}
