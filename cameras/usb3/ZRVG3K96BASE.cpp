#include "cameras/usb3/ZRVG3K96BASE.h"

#include "cameras/usb3/K96Sensor.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint16_t REG_STANDBY = 0x3000;

// Microseconds per sensor clock, and on the slow clock (twenty times K96_T).
constexpr double K96_T = 0.005798361962745525;
constexpr int32_t K96_HMAX_MAX = 0xFFFF;
constexpr int32_t K96_LONG_HMAX_MIN_8BIT = 1100;
constexpr int32_t K96_LONG_HMAX_MIN_16BIT = 2640;

constexpr double K96_SHORTEST_EXPOSURE_US = 8.0;

// The exposure's range starts at the shortest the sensor takes.
const ControlTable& k96Ranges() {
    static const ControlTable table({},
                                    SensorRanges({{CONTROL_EXPOSETIME, K96_SHORTEST_EXPOSURE_US, 3.6e9, 1},
                                                  {CONTROL_GAIN, 0, 729, 3},
                                                  {CONTROL_OFFSET, 0, 511, 1},
                                                  {CONTROL_USBTRAFFIC, 0, 60, 1}},
                                                 CoolerRanges::PowerAndWheel),
                                    {}, "", "ZORVEX|ZRVG3K96BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// In 16-bit mode the camera sends 12 significant bits per sample.
constexpr uint32_t K96_WIDE_SAMPLE_BITS = 12;

}  // namespace

ZRVG3K96BASE::ZRVG3K96BASE() : ZRVG3SENSORBASE({"ZRVG3K96BASE", K96_WIDE_SAMPLE_BITS, &k96Ranges()}) {
    SetSensorData({1920, 1080, 2.9, 5.568, 3.132, 16, 1, 40, 0, 30.0});
    chipoutputsizex = 1928;
    chipoutputsizey = 1112;
}

uint32_t ZRVG3K96BASE::SetChipOffset(void* handle, double offset) {
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipOffset|camoffset %f", offset);
    return StoreAndUpdate(handle, camoffset, offset);
}

uint32_t ZRVG3K96BASE::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipGain|camgain %f", gain);
    return StoreAndUpdate(handle, camgain, gain);
}

// Targets only: frame length, line length, shutter line, and for the long
// exposure the firmware's block and possibly the slow clock.
uint32_t ZRVG3K96BASE::SetChipExposeTime(void*, double microseconds) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camtime = microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|Skip SetChipExposureTime  isexposureupdate=%d", 1);
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    clockperiod = K96_T;
    if (!(camtime >= K96_SHORTEST_EXPOSURE_US)) camtime = K96_SHORTEST_EXPOSURE_US;
    hmax = hmax_ref + 80 * usbtraffic + (is_superspeed == 1 ? 0 : 960);
    const sensortiming::Frame f =
        sensortiming::FitExposure(camtime / K96_T / hmax, static_cast<int32_t>(vmax_ref), sensortiming::VMAX_MAX);
    vmax = static_cast<uint32_t>(f.vmax);
    shs = f.shs;
    if (!f.stretched) {
        ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|shs < 0xFFFFF,shs = %x", shs);
    } else if (f.vmax <= sensortiming::VMAX_MAX) {
        ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|vmax < 0xFFFFF,vmax = %x", vmax);
    } else {
        vmax = sensortiming::VMAX_MAX;
        longexpcount = usb3shared::LONG_EXPOSURE_COUNT;
        longexpvmax = sensortiming::VMAX_MAX;
        int32_t shortest = K96_LONG_HMAX_MIN_16BIT;
        if (cambits == 8) {
            shortest = K96_LONG_HMAX_MIN_8BIT;
            ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|hmax_min = 0x44c;");
        } else {
            ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|hmax_min = 0xa50;");
        }
        sensortiming::Line line = sensortiming::StretchLine(camtime, K96_T, shortest);
        if (line.hmax <= K96_HMAX_MAX) {
            ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|shs > 0xFFFFF vmax > 0xFFFFF,hmax = %x", line.hmax);
        } else {
            clockperiod = K96_T_SLOW;
            line = sensortiming::StretchLine(camtime, K96_T_SLOW, shortest);
            ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|shs > 0xFFFFF vmax > 0xFFFFF,hmax > 0xFFFF  hamx = %x shs = %x",
                 line.hmax, line.shs);
        }
        hmax = static_cast<uint32_t>(line.hmax);
        shs = line.shs;
    }
    ZLOG("ZORVEX|ZRVG3K96BASE|SetChipExposeTime|hmax %x vmax %x shs %x", hmax, vmax, shs);
    return 0;
}

// Sends nothing: the next UpdateParameters restarts the reader and switches
// the sensor's output.
uint32_t ZRVG3K96BASE::SetChipBitsMode(void*, uint32_t bits) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    const bool wide = bits == 16;
    cambits = wide ? 16 : 8;
    chipoutputbits = wide ? K96_WIDE_SAMPLE_BITS : 8;
    outputbits = chipoutputbits;
    if (bits == 8) ZLOG("ZORVEX|ZRVG3K96BASE|SetChipBitsMode|8bits mode");
    if (wide) ZLOG("ZORVEX|ZRVG3K96BASE|SetChipBitsMode|16bits mode");
    return 0;
}

uint32_t ZRVG3K96BASE::BeginLiveExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG3K96BASE|BeginLiveExposure|BeginLiveExposure");
    SwitchStreamMode(handle, 1, "ZRVG3K96BASE");
    UpdateParameters(handle);
    EmptyAsyQCamQueue(handle);
    return 0;
}

// The reader keeps running.
uint32_t ZRVG3K96BASE::StopLiveExposure(void*) {
    ZLOG("ZORVEX|ZRVG3K96BASE|StopLiveExposure|StopLiveExposure");
    flagquit = 1;
    return 0;
}

uint32_t ZRVG3K96BASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG3K96BASE|CancelExposing|CancelExposing");
    flagquit = 1;
    EmptyAsyQCamQueue(handle);
    return 0;
}

uint32_t ZRVG3K96BASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3K96BASE|CancelExposingAndReadout|CancelExposing");
    flagquit = 1;
    EmptyAsyQCamQueue(handle);
    return 0;
}

// The sleep/wake pair restarts the sensor's frame and the reader drops what
// came before; the frame read then drops one frame more (a change flag is
// raised) and takes the next.
uint32_t ZRVG3K96BASE::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3K96BASE|BeginSingleExposure|ZRVG3BASE BeginSingleExposure");
    SwitchStreamMode(handle, 0, "ZRVG3K96BASE");
    EmptyAsyQCamQueue(handle);
    flagquit = 0;
    UpdateParameters(handle);
    RestartFrames(handle);
    skipframes = 1;
    isusbtrafficupdate = 1;
    return 0;
}

uint32_t ZRVG3K96BASE::GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) {
    return usb3shared::GetFPGAVersion(*this, handle, fpgaIndex, buffer);
}

uint16_t ZRVG3K96BASE::StandbyRegister() const { return REG_STANDBY; }
