// Exposure timing and readout window of ZRVG3K28BASE. The sensor exposes
// (vmax - shs) lines of hmax x clockperiod microseconds each; an exposure
// longer than the 20-bit frame counter allows runs as the firmware's long
// exposure with a stretched line.
#include <algorithm>

#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3K28BASE.h"
#include "core/Log.h"

namespace {

constexpr uint16_t BANK_WINDOW = 3;
constexpr uint16_t K28_REG_WINDOW_MODE = 27;
constexpr uint16_t REG_WINDOW = 28;  // x start, y start, width, height: two bytes each
constexpr uint8_t K28_WINDOW_MODE = 3;

constexpr int32_t K28_SHS_MIN = 10;
constexpr int32_t K28_SHS_MAX = 0xFFFF;
constexpr int32_t K28_VMAX_MAX = 0xFFFFF;   // the frame counter's 20 bits
constexpr double LONG_LINES_SHS = 1048575;
constexpr int32_t K28_LONG_HMAX_MIN_8BIT = 0x1C0;
constexpr int32_t K28_LONG_HMAX_MIN_16BIT = 0x39C;
constexpr int32_t LONG_BLOCK_FROM_VMAX = 4096;

// Every frame starts with this many rows before the first image row.
constexpr uint32_t K28_LEAD_ROWS = 11;
constexpr uint32_t K28_VMAX_OVER_ROWS = 38;
constexpr uint32_t CHIP_COLUMNS = 1936;
constexpr uint32_t CHIP_ROWS = 1200;
constexpr uint32_t LIVE_EXTRA_COLUMNS = 16;
constexpr uint32_t K28_WINDOW_STEP = 8;

uint32_t roundUp8(uint32_t v) { return sensortiming::RoundUp(v, K28_WINDOW_STEP); }

constexpr sensortiming::LineBases K28_LINE_BASES = {448, 781, 3324, 7296};

}  // namespace

uint32_t ZRVG3K28BASE::SetChipExposeTime(void* handle, double t) {
    ZLOG("ZORVEX|3A ZRVG3K28BASE|SetChipExposeTime|SetChipExposeTime %f", t);
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|SetChipExposeTime");
    camtime = t;
    isexposureupdate = 1;
    ZLOG("ZORVEX|3A ZRVG3K28BASE|SetChipExposeTime|isexposureupdate %d", 1);
    HoldSensorTiming(handle);
    clockperiod = CLOCK_PERIOD_US;

    int32_t hmax = static_cast<int32_t>(is_superspeed == 1 ? usbtraffic * 80 + hmax_ref
                                                              : usbtraffic * 160 + 4000 + hmax_ref);
    const double lines = t / clockperiod / hmax;
    const int32_t vmaxRef = static_cast<int32_t>(vmax_ref);
    int32_t vmax = vmaxRef;
    int32_t shs = usb3shared::Truncate(vmaxRef - lines);
    bool longExposure = false;
    if (shs > K28_SHS_MAX || shs <= K28_SHS_MIN) {
        const int32_t h = usb3shared::Truncate(lines + 10);
        shs = K28_SHS_MIN;
        vmax = h;
        if (h < vmaxRef) {
            ZLOG("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|vmax_ref = %x", vmax_ref);
            vmax = vmaxRef;
            shs = std::max(usb3shared::Truncate(vmaxRef - lines), K28_SHS_MIN);
        }
        if (vmax > K28_VMAX_MAX) {
            int32_t limit = K28_LONG_HMAX_MIN_16BIT;
            if (cambits == 8) {
                limit = K28_LONG_HMAX_MIN_8BIT;
                ZLOG("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|hmax_min = 0x1c0;");
            } else {
                ZLOG("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|hmax_min = 0x39c;");
            }
            hmax = usb3shared::Truncate(t / LONG_LINES / clockperiod);
            vmax = K28_VMAX_MAX;
            shs = K28_SHS_MIN;
            if (hmax < limit) {
                shs = std::max(usb3shared::Truncate(LONG_LINES_SHS - t / clockperiod / limit), K28_SHS_MIN);
                hmax = limit;
            }
            hmax = std::min(hmax, sensortiming::HMAX_MAX);
            longExposure = true;
        }
    }
    if (vmax > LONG_BLOCK_FROM_VMAX || longExposure) {
        SendLongExposureMode(handle, static_cast<uint32_t>(vmax));
    } else {
        FirmwareByte(handle, REQ_AMPLIFIER, 0);
    }
    WriteSensorTiming(handle, vmax, hmax, shs);
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|exptime %f", 0.0);
    ReleaseSensorTiming(handle);
    return 0;
}

// The region is in binned pixels and lies on the image. Live, the sensor
// reads a window around it (starting on a multiple of 8); single, the whole
// chip. Either way the region is cut out on the host.
uint32_t ZRVG3K28BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    AcceptRegion(x, y, xsize, ysize, roundUp8(xsize * camxbin), roundUp8(ysize * camybin));
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);

    uint32_t windowX = 0, windowY = 0, windowW = CHIP_COLUMNS, windowH = CHIP_ROWS;
    if (streammode == 1) {
        const sensortiming::Span sx = sensortiming::LiveSpan(x * camxbin, roixsize, K28_WINDOW_STEP);
        const sensortiming::Span sy = sensortiming::LiveSpan(y * camybin, roiysize, K28_WINDOW_STEP);
        windowX = sx.start;
        windowY = sy.start;
        windowW = sx.size + LIVE_EXTRA_COLUMNS;
        windowH = sy.size;
        roixstart = sx.offset;
        roiystart = sy.offset + K28_LEAD_ROWS;
    } else {
        roixstart = x * camxbin;
        roiystart = y * camybin + K28_LEAD_ROWS;
    }
    chipoutputsizex = windowW;
    chipoutputsizey = windowH + K28_LEAD_ROWS;
    chipoutputx = chipoutputy = 0;
    hmax_ref = sensortiming::LineBase(K28_LINE_BASES, is_superspeed == 1, cambits);
    vmax_ref = chipoutputsizey + K28_VMAX_OVER_ROWS;
    ZLOG("ZORVEX|ZRVG3K28BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);

    WriteSensorReg(handle, BANK_WINDOW, K28_REG_WINDOW_MODE, K28_WINDOW_MODE);
    const uint32_t window[] = {windowX, windowY, windowW, windowH};
    for (int i = 0; i < 4; ++i) WriteSensorRegs(handle, BANK_WINDOW, static_cast<uint16_t>(REG_WINDOW + 2 * i), window[i], 2);

    LogOutputGeometry();
    ClampRegionToOutput();
    KeepExposureTimed(handle, {hmax_ref, vmax_ref, cambits});
    return 0;
}
