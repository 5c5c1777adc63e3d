// Readout window of the 1280 x 960 sensor. Live, the sensor reads a window
// around the region (starting on a multiple of 4); single, the whole sensor.
// Every frame has 24 rows before the first image row.
#include "cameras/usb3/K25Sensor.h"

#include <algorithm>

#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"

namespace k25sensor {
namespace {

constexpr uint64_t REQUEST_COLUMNS_LIMIT = 1312;
constexpr uint64_t REQUEST_ROWS_LIMIT = 994;
constexpr uint32_t WINDOW_STEP = 4;
constexpr uint16_t REG_BLACK_LEVEL = 0x300A;
constexpr uint16_t REG_CONVERSION = 0x3009;
constexpr uint8_t HIGH_CONVERSION = 0x10;
constexpr uint16_t REG_GAIN = 0x3014;
constexpr double GAIN_MAX = 72;
constexpr int32_t HIGH_CONVERSION_ABOVE = 72;

const SensorWindow& k25Window() {
    // Never destroyed: a read may still program the window as the process ends.
    static const SensorWindow& window = *new SensorWindow{
        WINDOW_STEP, 0, 24,  // step, lead columns and rows
        0, 7, true, 4, 24,  // live: window and frame beyond the region
        1281, 967, 1284, 984,  // single: window and frame
        8, {1045, 4820, 5370, 12520},  // frame length over the rows, line bases
        {{0x3007, 0x40}}, 0x3038, 0x303A, 0x303C, 0x303E};
    return window;
}

uint32_t roundUp4(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

}  // namespace

uint32_t SetResolution(ZRVG3BASE& c, void* handle, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                       uint32_t ysize, uint32_t& hmaxRef, uint32_t& vmaxRef) {
    ZLOG("ZORVEX|%s|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", name, x, y, xsize, ysize);
    if (uint64_t(x) + xsize > REQUEST_COLUMNS_LIMIT || uint64_t(y) + ysize > REQUEST_ROWS_LIMIT) {
        ZLOG("ZORVEX|%s|SetChipResolution|x + xsize > 1312 || y + ysize > 994", name);
        return ZORVEX_ERROR;
    }
    // The binned region must lie on the image: the single frame holds the
    // image's 1280 x 960 (a 1281 x 967 window), so a region past it would be
    // cut from outside the frame.
    if (!sensorops::RegionOnSensor(c, name, x, y, xsize, ysize)) return ZORVEX_ERROR;
    if (x == c.lastx && y == c.lasty && xsize == c.lastxsize && ysize == c.lastysize && c.cambits == c.lastcambits &&
        c.camxbin == c.lastcamxbin && c.camybin == c.lastcamybin) {
        ZLOG("ZORVEX|%s|SetChipResolution|the resolution seems like the last time", name);
        return 0;
    }
    const uint32_t x4 = roundUp4(xsize * c.camxbin);
    const uint32_t y4 = roundUp4(ysize * c.camybin);
    c.psize = static_cast<uint32_t>(uint64_t(c.cambits) * c.chipoutputsizex * c.chipoutputsizey / 8);
    sensorops::AcceptRegion(c, x, y, xsize, ysize, x4, y4);
    ZLOG("ZORVEX|%s|SetChipResolution|real resolution is %d x %d", name, x4, y4);
    sensorops::ProgramWindow(c, handle, name, k25Window(), x, y, hmaxRef, vmaxRef);
    return 0;
}

void WriteBlackLevelAndGain(ZRVG3BASE& c, void* handle) {
    sensorops::WriteSensorRegs(c, handle, 0, REG_BLACK_LEVEL,
                               static_cast<uint32_t>(usb3shared::Truncate(c.camoffset)) & 0x1FF, 2);
    // Ten register steps a gain step.
    const int32_t G = 10 * (usb3shared::Truncate(std::min(std::max(c.camgain, 0.0), GAIN_MAX)) & 0xFF);
    sensorops::WriteSensorReg(c, handle, 0, REG_CONVERSION, G > HIGH_CONVERSION_ABOVE ? HIGH_CONVERSION : 0);
    sensorops::WriteSensorRegs(c, handle, 0, REG_GAIN, static_cast<uint32_t>(G) & 0x3FF, 2);
}

}  // namespace k25sensor
