// Readout window of the 3056 x 2048 sensor. Live, the sensor reads a window
// around the region (starting on a multiple of 8); single, the whole sensor.
// Either way the region is cut out on the host. Every frame has 16 rows
// before the first image row.
#include "cameras/usb3/K80Sensor.h"

#include <algorithm>

#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "core/Log.h"

namespace k80sensor {
namespace {

constexpr uint32_t WINDOW_STEP = 8;
constexpr uint16_t REG_GAIN_MODE = 0x301B;
constexpr uint16_t REG_GAIN = 0x301F;
constexpr double GAIN_MAX = 51;
constexpr int32_t GAIN_LP_MAX = 480;

const SensorWindow& k80Window() {
    // Never destroyed: a read may still program the window as the process ends.
    static const SensorWindow& window = *new SensorWindow{
        WINDOW_STEP, 0, 16,  // step, lead columns and rows
        40, 32, false, 40, 47,  // live: window and frame beyond the region
        3096, 2080, 3096, 2095,  // single: window and frame
        16, {504, 1008, 3508, 7032},  // frame length over the rows, line bases
        {{0x300E, 0}, {0x300F, 0}, {0x31A5, 1}, {0x31A4, 1}}, 0x31A0, 0x31A2, 0x319C, 0x319E};
    return window;
}

uint32_t roundUp8(uint32_t v) { return sensortiming::RoundUp(v, WINDOW_STEP); }

}  // namespace

uint32_t SetResolution(ZRVG3BASE& c, void* handle, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                       uint32_t ysize, uint32_t& hmaxRef, uint32_t& vmaxRef) {
    if (!sensorops::RegionOnSensor(c, name, x, y, xsize, ysize)) return ZORVEX_ERROR;
    c.psize = static_cast<uint32_t>(uint64_t(c.cambits) * c.chipoutputsizex * c.chipoutputsizey / 8);
    sensorops::AcceptRegion(c, x, y, xsize, ysize, roundUp8(xsize * c.camxbin), roundUp8(ysize * c.camybin));
    ZLOG("ZORVEX|%s|SetChipResolution|the real resolution is %dx%d", name, xsize, ysize);
    sensorops::ProgramWindow(c, handle, name, k80Window(), x, y, hmaxRef, vmaxRef);
    return 0;
}

void WriteGain(ZRVG3BASE& c, void* handle) {
    const int32_t g = usb3shared::Truncate(std::min(std::max(c.camgain, 0.0), GAIN_MAX)) & 0xFF;
    int32_t G = 0;
    if (c.lpmode == 1) {
        sensorops::WriteSensorReg(c, handle, 0, REG_GAIN_MODE, 0);
        G = std::min(10 * g, GAIN_LP_MAX);
    } else {
        sensorops::WriteSensorReg(c, handle, 0, REG_GAIN_MODE, 30);
        G = g <= 3 ? 0 : 10 * (g - 3);
    }
    sensorops::WriteSensorReg(c, handle, 0, REG_GAIN, static_cast<uint8_t>(G));
    sensorops::WriteSensorReg(c, handle, 0, REG_GAIN + 1, static_cast<uint8_t>((G >> 8) & 1));
}

}  // namespace k80sensor
