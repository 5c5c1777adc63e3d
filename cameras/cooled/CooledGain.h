// The gain blocks (A4Ex: A, R, 0, G, 0, B, P, Q) of the large cooled
// families, as data the setters send.
#pragma once

#include <array>
#include <cstdint>

namespace cooled {

using GainBlock = std::array<uint16_t, 8>;

// A at full analog gain.
constexpr double GAIN_ANALOG_FULL = 4000;

// A value of the block as its word (truncated).
uint16_t GainWord(double v);

// Analog value A, digital factor D and the two switches P, Q of a gain.
struct GainParts {
    double analog = 0;
    double digital = 8;
    uint16_t p = 0, q = 0;
};

// The 9600 x 6422 family by read mode (0..3).
GainParts ZRVK42Gain(double gain, int32_t readmode);
// The 14304 x 10748 family: P and Q select read modes 0..7.
GainParts TaloGain(double gain, int32_t readmode);

// Colour: R, G, B are the white balance (tenths) times D; mono: R = D.
GainBlock ColourGainBlock(const GainParts& g, double red, double green, double blue);
GainBlock MonoGainBlock(const GainParts& g);

}  // namespace cooled
