// Readout window of ZRVG3K11BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 4); single, the whole sensor.
// Every frame has 29 rows above and 16 columns left of the first image pixel.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K11BASE.h"
#include "sdk/Log.h"

namespace {

constexpr uint16_t REG_WINDOW_MODE = 0x3007;
constexpr uint8_t WINDOW_MODE = 0x40;
constexpr uint16_t REG_WINDOW_Y = 0x3038;
constexpr uint16_t REG_WINDOW_HEIGHT = 0x303A;
constexpr uint16_t REG_WINDOW_X = 0x303C;
constexpr uint16_t REG_WINDOW_WIDTH = 0x303E;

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

constexpr uint32_t WINDOW_STEP = 4;

uint32_t roundUp4(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

struct Window {
    uint32_t x, width, y, height;
};

}  // namespace

// The region lies on the image (or is refused before anything changes), so
// the live window, which ends at the region's end rounded up, stays on the
// sensor.
uint32_t ZRVG3K11BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    const uint32_t x4 = roundUp4(xsize * camxbin);
    const uint32_t y4 = roundUp4(ysize * camybin);
    const bool live = streammode == 1;
    const sensortiming::Span sx = sensortiming::LiveSpan(x * camxbin, xsize * camxbin, WINDOW_STEP);
    const sensortiming::Span sy = sensortiming::LiveSpan(y * camybin, ysize * camybin, WINDOW_STEP);
    const Window w = live ? Window{sx.start, sx.size + LIVE_WINDOW_EXTRA_COLUMNS, sy.start,
                                   sy.size + LIVE_WINDOW_EXTRA_ROWS}
                          : Window{0, FULL_WINDOW_COLUMNS, 0, FULL_WINDOW_ROWS};
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, x4, y4);
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);
    if (live) {
        chipoutputsizex = sx.size + LIVE_EXTRA_COLUMNS;
        chipoutputsizey = sy.size + LEAD_ROWS;
        roixstart = sx.offset + LEAD_COLUMNS;
        roiystart = sy.offset + LEAD_ROWS;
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
