// Readout window of ZRVG3K25BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 4); single, the whole sensor.
// Every frame has 24 rows before the first image row.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K25BASE.h"
#include "sdk/Log.h"

namespace {

constexpr uint16_t REG_WINDOW_MODE = 0x3007;
constexpr uint8_t WINDOW_MODE = 0x40;
constexpr uint16_t REG_WINDOW_Y = 0x3038;
constexpr uint16_t REG_WINDOW_HEIGHT = 0x303A;
constexpr uint16_t REG_WINDOW_X = 0x303C;
constexpr uint16_t REG_WINDOW_WIDTH = 0x303E;

constexpr uint64_t REQUEST_COLUMNS_LIMIT = 1312;
constexpr uint64_t REQUEST_ROWS_LIMIT = 994;
constexpr uint32_t LEAD_ROWS = 24;
constexpr uint32_t LIVE_EXTRA_COLUMNS = 4;
constexpr uint32_t LIVE_WINDOW_EXTRA_ROWS = 7;
constexpr uint32_t LIVE_VMAX_OVER_ROWS = 32;
constexpr uint32_t FULL_COLUMNS = 1284;
constexpr uint32_t FULL_ROWS = 984;
constexpr uint32_t FULL_WINDOW_COLUMNS = 1281;
constexpr uint32_t FULL_WINDOW_ROWS = 967;
constexpr uint32_t FULL_VMAX = 992;

constexpr sensortiming::LineBases LINE_BASES = {1045, 4820, 5370, 12520};

constexpr uint32_t WINDOW_STEP = 4;

uint32_t roundUp4(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

}  // namespace

// A repeat of the last request (region, depth and binning alike) keeps the
// window as it is.
uint32_t ZRVG3K25BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K25BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (uint64_t(x) + xsize > REQUEST_COLUMNS_LIMIT || uint64_t(y) + ysize > REQUEST_ROWS_LIMIT) {
        ZLOG("ZORVEX|ZRVG3K25BASE|SetChipResolution|x + xsize > 1312 || y + ysize > 994");
        return ZORVEX_ERROR;
    }
    // The binned region must lie on the sensor: the frame and the buffers
    // are sized for it.
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG3K25BASE|SetChipResolution|the resolution seems like the last time");
        return 0;
    }
    const uint32_t x4 = roundUp4(xsize * camxbin);
    const uint32_t y4 = roundUp4(ysize * camybin);
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, x4, y4);
    ZLOG("ZORVEX|ZRVG3K25BASE|SetChipResolution|real resolution is %d x %d", x4, y4);

    uint32_t windowX = 0, windowY = 0, windowW = FULL_WINDOW_COLUMNS, windowH = FULL_WINDOW_ROWS;
    if (streammode == 1) {
        const sensortiming::Span sx = sensortiming::LiveSpan(x * camxbin, roixsize, WINDOW_STEP);
        const sensortiming::Span sy = sensortiming::LiveSpan(y * camybin, roiysize, WINDOW_STEP);
        windowX = sx.start;
        windowY = sy.start;
        windowW = sx.size | 1;
        windowH = sy.size + LIVE_WINDOW_EXTRA_ROWS;
        chipoutputsizex = sx.size + LIVE_EXTRA_COLUMNS;
        chipoutputsizey = sy.size + LEAD_ROWS;
        roixstart = sx.offset;
        roiystart = sy.offset + LEAD_ROWS;
        vmax_ref = sy.size + LIVE_VMAX_OVER_ROWS;
    } else {
        chipoutputsizex = FULL_COLUMNS;
        chipoutputsizey = FULL_ROWS;
        roixstart = x * camxbin;
        roiystart = y * camybin + LEAD_ROWS;
        vmax_ref = FULL_VMAX;
    }
    chipoutputx = chipoutputy = 0;
    hmax_ref = sensortiming::LineBase(LINE_BASES, is_superspeed == 1, cambits);
    ZLOG("ZORVEX|ZRVG3K25BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);

    WriteSensorReg(handle, 0, REG_WINDOW_MODE, WINDOW_MODE);
    WriteSensorRegs(handle, 0, REG_WINDOW_Y, windowY, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_HEIGHT, windowH, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_X, windowX, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_WIDTH, windowW, 2);

    LogOutputGeometry();
    ClampRegionToOutput();
    return 0;
}
