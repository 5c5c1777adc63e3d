// Readout window of ZRVG3K11BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 4); single, the whole sensor.
// Every frame has 29 rows above and 16 columns left of the first image pixel.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K11BASE.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K11_WINDOW_STEP = 4;

const SensorWindow& k11Window() {
    // Never destroyed: a read may still program the window as the process ends.
    static const SensorWindow& window = *new SensorWindow{
        K11_WINDOW_STEP, 16, 29,  // step, lead columns and rows
        16, 12, false, 20, 29,  // live: window and frame beyond the region
        1936, 1212, 1940, 1229,  // single: window and frame
        20, {832, 1174, 5530, 10260},  // frame length over the rows, line bases
        {{0x3007, 0x40}}, 0x3038, 0x303A, 0x303C, 0x303E};
    return window;
}

uint32_t roundUp4(uint32_t v) { return sensortiming::RoundUp(v, K11_WINDOW_STEP); }

}  // namespace

// The region lies on the image (or is refused before anything changes), so
// the live window, which ends at the region's end rounded up, stays on the
// sensor.
uint32_t ZRVG3K11BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    const uint32_t x4 = roundUp4(xsize * camxbin);
    const uint32_t y4 = roundUp4(ysize * camybin);
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, x4, y4);
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);
    ProgramWindow(handle, k11Window(), x, y, hmax_ref, vmax_ref);
    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * cambits * chipoutputsizey / 8);
    return 0;
}
