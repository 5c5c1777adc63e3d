#include "cameras/cooled/CooledGain.h"

#include "cameras/usb3/Usb3SharedOps.h"

namespace cooled {

uint16_t GainWord(double v) { return static_cast<uint16_t>(usb3shared::Truncate(v)); }

GainParts ZRVK42Gain(double x, int32_t readmode) {
    GainParts g;
    switch (readmode) {
        case 0:
            if (x <= 25) {
                g.analog = (x + 60) / 100 * GAIN_ANALOG_FULL;
            } else if (x <= 65) {
                g.analog = (x + 35) / 100 * GAIN_ANALOG_FULL;
                g.q = 1;
            } else {
                g.analog = GAIN_ANALOG_FULL;
                g.digital = x - 57;
                g.q = 1;
            }
            break;
        case 1:
            if (x <= 55) {
                g.analog = x / 100 * GAIN_ANALOG_FULL;
                g.p = 3;
            } else if (x <= 100) {
                g.analog = (x - 55) / 45 * GAIN_ANALOG_FULL;
                g.p = 2;
                g.q = 1;
            } else {
                g.analog = GAIN_ANALOG_FULL;
                g.digital = x - 92;
                g.p = 2;
                g.q = 1;
            }
            break;
        default:
            if (x <= 100) {
                g.analog = (x / 100 * 40 + 60) / 100 * GAIN_ANALOG_FULL;
            } else {
                g.analog = GAIN_ANALOG_FULL;
                g.digital = x - 92;
            }
            break;
    }
    return g;
}

GainParts TaloGain(double x, int32_t readmode) {
    GainParts g;
    if (x <= 100) {
        g.analog = x / 100 * GAIN_ANALOG_FULL;
    } else {
        g.analog = GAIN_ANALOG_FULL;
        g.digital = x - 100 + 8;
    }
    g.p = static_cast<uint16_t>(readmode / 2);
    g.q = static_cast<uint16_t>(readmode % 2);
    return g;
}

GainBlock ColourGainBlock(const GainParts& g, double red, double green, double blue) {
    return {GainWord(g.analog), GainWord(red / 10 * g.digital),  0,   GainWord(green / 10 * g.digital),
            0,                  GainWord(blue / 10 * g.digital), g.p, g.q};
}

GainBlock MonoGainBlock(const GainParts& g) { return {GainWord(g.analog), GainWord(g.digital), 0, 0, 0, 0, g.p, g.q}; }

}  // namespace cooled
