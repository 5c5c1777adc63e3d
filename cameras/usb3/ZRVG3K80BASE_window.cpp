// Readout window of ZRVG3K80BASE. Live, the sensor reads a window around the
// region (starting on a multiple of 8); single, the whole sensor. Either way
// the region is cut out on the host. Every frame has 16 rows before the
// first image row.
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/ZRVG3K80BASE.h"
#include "core/Log.h"

namespace {

constexpr uint32_t WINDOW_STEP = 8;

const SensorWindow& k80Window() {
    static const SensorWindow window{
        WINDOW_STEP, 0, 16,  // step, lead columns and rows
        40, 32, false, 40, 47,  // live: window and frame beyond the region
        3096, 2080, 3096, 2095,  // single: window and frame
        16, {504, 1008, 3508, 7032},  // frame length over the rows, line bases
        {{0x300E, 0}, {0x300F, 0}, {0x31A5, 1}, {0x31A4, 1}}, 0x31A0, 0x31A2, 0x319C, 0x319E};
    return window;
}

uint32_t roundUp8(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

}  // namespace

uint32_t ZRVG3K80BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!RegionOnSensor(x, y, xsize, ysize)) return ZORVEX_ERROR;
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    AcceptRegion(x, y, xsize, ysize, roundUp8(xsize * camxbin), roundUp8(ysize * camybin));
    ZLOG("ZORVEX|ZRVG3K80BASE|SetChipResolution|the real resolution is %dx%d", xsize, ysize);
    ProgramWindow(handle, k80Window(), x, y, hmax_ref, vmax_ref);
    return 0;
}
