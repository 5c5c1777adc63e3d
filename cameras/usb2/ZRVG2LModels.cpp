// The three models on the 1280 x 960 sensor base: mono, colour (its own
// gain with the white balance) and the finder camera (fixed traffic and speed).
#include <algorithm>
#include <cmath>

#include "cameras/usb2/ControlRows.h"
#include "cameras/usb2/ZRVG2LBASE.h"
#include "core/Log.h"

ZRVG2L_M::ZRVG2L_M() {
    ZLOG("ZORVEX|ZRVG2L_M|ZRVG2L_M|ZRVG2L_M");
    streammode = 0;
    bayerpattern = 0;
    longexposure = 0;
}

ZRVG2L_M::~ZRVG2L_M() { ZLOG("ZORVEX|ZRVG2L_M|~ZRVG2L_M|~ZRVG2L_M"); }

ZRVG2L_C::ZRVG2L_C() {
    bayerpattern = 2;
    streammode = 1;
    longexposure = 0;
    IsColor = 1;
}

// A gain between rungs keeps the base value of the gain stored before.
uint32_t ZRVG2L_C::SetChipGain(void* /*handle*/, double gain) {
    ZLOG("ZORVEX|ZRVG2L_C|SetChipGain|SetChipGain %f", gain);
    uint32_t base = 0;
    const double v = GainLadder(gain, 128, &base) ? base : camgain;
    const auto reg = [](double value) {
        return static_cast<uint32_t>(static_cast<uint16_t>(std::isfinite(value) ? std::max(value, 0.0) : 0));
    };
    Shadow(0x3058).value = reg(v + camblue2green);
    Shadow(0x305A).value = reg(v + camred2green);
    Shadow(0x305C).value = Shadow(0x3056).value = reg(v + camgreen);
    ZLOG("ZORVEX|ZRVG2L_C|SetChipGain|reg3056 = %d reg3058 = %d reg305a = %d reg305c = %d", Shadow(0x3056).value,
         Shadow(0x3058).value, Shadow(0x305A).value, Shadow(0x305C).value);
    camgain = gain;
    return 0;
}

AXISFINDER::AXISFINDER() {
    usbtraffic = 0;
    camspeed = 1;
    streammode = 1;
}

uint32_t AXISFINDER::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    if (controlId == CONTROL_SPEED) {
        usb2::setRange(min, max, step, 0, 0, 1);
        return 0;
    }
    if (controlId == CONTROL_USBTRAFFIC) {
        const double traffic = streammode == 1 ? LIVE_TRAFFIC : 0;
        usb2::setRange(min, max, step, traffic, traffic, 1);
        return 0;
    }
    return ZRVG2LBASE::GetControlMinMaxStepValue(controlId, min, max, step);
}

// The traffic is the stream mode's and moves no line: the sensor keeps the
// shadow's line length, which every stream start writes and the exposure's
// rows are worked out from, so the frames keep the exposure set and the
// value in force sends nothing.
uint32_t AXISFINDER::SetChipUSBTraffic(void* handle, uint32_t /*traffic*/) {
    ZLOG("ZORVEX|AXISFINDER|SetChipUSBTraffic|SetChipUSBTraffic %d", usbtraffic);
    usbtraffic = streammode == 1 ? LIVE_TRAFFIC : 0;
    if (streammode == 1) ZLOG("ZORVEX|AXISFINDER|SetChipUSBTraffic|usbtraffic=%d", usbtraffic);
    return SetChipExposeTime(handle, camtime);
}

// The speed byte goes with the shadow (UpdateParameters sends a speed the
// camera does not hold), so one in force sends nothing.
uint32_t AXISFINDER::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|AXISFINDER|SetChipSpeed|SetChipSpeed %d", speed);
    camspeed = setspeed = 0;
    return SetChipExposeTime(handle, camtime);
}
