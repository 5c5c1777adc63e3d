// Readout window of ZRVG3K25BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 4); single, the whole sensor.
// Every frame has 24 rows before the first image row.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K25BASE.h"
#include "core/Log.h"

namespace {

constexpr uint64_t REQUEST_COLUMNS_LIMIT = 1312;
constexpr uint64_t REQUEST_ROWS_LIMIT = 994;
constexpr uint32_t WINDOW_STEP = 4;

const SensorWindow& k25Window() {
    static const SensorWindow window{
        WINDOW_STEP, 0, 24,  // step, lead columns and rows
        0, 7, true, 4, 24,  // live: window and frame beyond the region
        1281, 967, 1284, 984,  // single: window and frame
        8, {1045, 4820, 5370, 12520},  // frame length over the rows, line bases
        {{0x3007, 0x40}}, 0x3038, 0x303A, 0x303C, 0x303E};
    return window;
}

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
    // The binned region must lie on the image: the single frame holds the
    // image's 1280 x 960 (a 1281 x 967 window), so a region past it would be
    // cut from outside the frame.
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
    ProgramWindow(handle, k25Window(), x, y, hmax_ref, vmax_ref);
    return 0;
}
