// Readout window of ZRVG3K11BASE. Live, the sensor reads a window around the
// region (its start rounded up to a multiple of 4, so the picture may begin
// up to 3 pixels right of and below the request); single, the whole sensor.
// Every frame has 29 rows above and 16 columns left of the first image pixel.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K11BASE.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_WINDOW_MODE = 0x3007;
constexpr uint8_t WINDOW_MODE = 0x40;
constexpr uint16_t REG_WINDOW_Y = 0x3038;
constexpr uint16_t REG_WINDOW_HEIGHT = 0x303A;
constexpr uint16_t REG_WINDOW_X = 0x303C;
constexpr uint16_t REG_WINDOW_WIDTH = 0x303E;

constexpr uint64_t REQUEST_COLUMNS_LIMIT = 1952;
constexpr uint64_t REQUEST_ROWS_LIMIT = 1242;
constexpr uint64_t WINDOW_COLUMNS_LIMIT = 1952;
constexpr uint64_t WINDOW_ROWS_LIMIT = 1241;
constexpr uint32_t LEAD_COLUMNS = 16;
constexpr uint32_t LEAD_ROWS = 29;
constexpr uint32_t LIVE_WINDOW_EXTRA_COLUMNS = 16;
constexpr uint32_t LIVE_WINDOW_EXTRA_ROWS = 12;
constexpr uint32_t LIVE_EXTRA_COLUMNS = 20;
constexpr uint32_t FULL_WINDOW_COLUMNS = 1936;
constexpr uint32_t FULL_WINDOW_ROWS = 1212;
constexpr uint32_t FULL_COLUMNS = 1940;
constexpr uint32_t FULL_ROWS = 1229;
constexpr uint32_t VMAX_OVER_ROWS = 20;

constexpr sensortiming::LineBases LINE_BASES = {832, 1174, 5530, 10260};

uint32_t roundUp4(uint32_t v) { return sensortiming::RoundUp(v, 4); }

struct Window {
    uint32_t x, width, y, height;
};

}  // namespace

// A request whose window would leave the sensor is refused before anything
// changes, so the region fields keep matching what the sensor reads.
uint32_t ZRVG3K11BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if ((uint64_t(x) + xsize) * camxbin > REQUEST_COLUMNS_LIMIT ||
        (uint64_t(y) + ysize) * camybin > REQUEST_ROWS_LIMIT) {
        ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|(x %d + xsize %d) * camxbin %d > 1952 || (y %d + ysize %d) * "
             "camybin %d > 1242",
             x, xsize, camxbin, y, ysize, camybin);
        return ZORVEX_ERROR;
    }
    const uint32_t x4 = roundUp4(xsize * camxbin);
    const uint32_t y4 = roundUp4(ysize * camybin);
    const bool live = streammode == 1;
    const Window w = live ? Window{roundUp4(x * camxbin), x4 + LIVE_WINDOW_EXTRA_COLUMNS, roundUp4(y * camybin),
                                   y4 + LIVE_WINDOW_EXTRA_ROWS}
                          : Window{0, FULL_WINDOW_COLUMNS, 0, FULL_WINDOW_ROWS};
    if (uint64_t(w.x) + w.width > WINDOW_COLUMNS_LIMIT || uint64_t(w.y) + w.height > WINDOW_ROWS_LIMIT) {
        ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|winph + winwh > 1952 || winpv + winwv > 1110 ");
        return ZORVEX_ERROR;
    }
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, x4, y4);
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);
    if (live) {
        chipoutputsizex = x4 + LIVE_EXTRA_COLUMNS;
        chipoutputsizey = y4 + LEAD_ROWS;
        roixstart = LEAD_COLUMNS;
        roiystart = LEAD_ROWS;
    } else {
        chipoutputsizex = FULL_COLUMNS;
        chipoutputsizey = FULL_ROWS;
        roixstart = x * camxbin + LEAD_COLUMNS;
        roiystart = y * camybin + LEAD_ROWS;
    }
    chipoutputx = chipoutputy = 0;
    hmax_ref = sensortiming::LineBase(LINE_BASES, is_superspeed == 1, cambits);
    vmax_ref = chipoutputsizey + VMAX_OVER_ROWS;
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);

    WriteSensorReg(handle, 0, REG_WINDOW_MODE, WINDOW_MODE);
    WriteSensorRegs(handle, 0, REG_WINDOW_Y, w.y, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_HEIGHT, w.height, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_X, w.x, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_WIDTH, w.width, 2);

    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * cambits * chipoutputsizey / 8);
    LogOutputGeometry();
    ClampRegionToOutput();
    return 0;
}
