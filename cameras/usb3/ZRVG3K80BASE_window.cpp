// Readout window of ZRVG3K80BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 8); single, the whole sensor. Either way
// the region is cut out on the host. Every frame has 16 rows before the
// first image row.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K80BASE.h"
#include "sdk/Log.h"

namespace {

constexpr uint16_t REG_WINDOW_MODE_A = 0x300E;
constexpr uint16_t REG_WINDOW_MODE_B = 0x300F;
constexpr uint16_t REG_WINDOW_ENABLE_A = 0x31A5;
constexpr uint16_t REG_WINDOW_ENABLE_B = 0x31A4;
constexpr uint16_t REG_WINDOW_Y = 0x31A0;
constexpr uint16_t REG_WINDOW_HEIGHT = 0x31A2;
constexpr uint16_t REG_WINDOW_X = 0x319C;
constexpr uint16_t REG_WINDOW_WIDTH = 0x319E;

constexpr uint32_t LEAD_ROWS = 16;
constexpr uint32_t LIVE_EXTRA_COLUMNS = 40;
constexpr uint32_t LIVE_EXTRA_WINDOW_ROWS = 32;
constexpr uint32_t LIVE_EXTRA_ROWS = 47;
constexpr uint32_t FULL_COLUMNS = 3096;
constexpr uint32_t FULL_ROWS = 2095;
constexpr uint32_t FULL_WINDOW_ROWS = 2080;
constexpr uint32_t VMAX_OVER_ROWS = 16;

constexpr sensortiming::LineBases LINE_BASES = {504, 1008, 3508, 7032};

constexpr uint32_t WINDOW_STEP = 8;

uint32_t roundUp8(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

}  // namespace

uint32_t ZRVG3K80BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    const uint32_t x8 = roundUp8(xsize * camxbin);
    const uint32_t y8 = roundUp8(ysize * camybin);
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, x8, y8);
    ZLOG("ZORVEX|ZRVG3K80BASE|SetChipResolution|the real resolution is %dx%d", xsize, ysize);

    uint32_t windowX = 0, windowY = 0, windowW = FULL_COLUMNS, windowH = FULL_WINDOW_ROWS;
    if (streammode == 1) {
        const sensortiming::Span sx = sensortiming::LiveSpan(x * camxbin, roixsize, WINDOW_STEP);
        const sensortiming::Span sy = sensortiming::LiveSpan(y * camybin, roiysize, WINDOW_STEP);
        windowX = sx.start;
        windowY = sy.start;
        windowW = sx.size + LIVE_EXTRA_COLUMNS;
        windowH = sy.size + LIVE_EXTRA_WINDOW_ROWS;
        chipoutputsizex = windowW;
        chipoutputsizey = sy.size + LIVE_EXTRA_ROWS;
        roixstart = sx.offset;
        roiystart = sy.offset + LEAD_ROWS;
    } else {
        chipoutputsizex = FULL_COLUMNS;
        chipoutputsizey = FULL_ROWS;
        roixstart = x * camxbin;
        roiystart = y * camybin + LEAD_ROWS;
    }
    chipoutputx = chipoutputy = 0;
    hmax_ref = sensortiming::LineBase(LINE_BASES, is_superspeed == 1, cambits);
    vmax_ref = chipoutputsizey + VMAX_OVER_ROWS;
    ZLOG("ZORVEX|ZRVG3K80BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);

    WriteSensorReg(handle, 0, REG_WINDOW_MODE_A, 0);
    WriteSensorReg(handle, 0, REG_WINDOW_MODE_B, 0);
    WriteSensorReg(handle, 0, REG_WINDOW_ENABLE_A, 1);
    WriteSensorReg(handle, 0, REG_WINDOW_ENABLE_B, 1);
    WriteSensorRegs(handle, 0, REG_WINDOW_Y, windowY, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_HEIGHT, windowH, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_X, windowX, 2);
    WriteSensorRegs(handle, 0, REG_WINDOW_WIDTH, windowW, 2);

    LogOutputGeometry();
    ClampRegionToOutput();
    return 0;
}
