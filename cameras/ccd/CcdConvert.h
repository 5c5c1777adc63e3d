// The host side of a streamed CCD frame: the camera sends big-endian 16-bit
// samples, optionally preceded by skipped samples; the host swaps them into
// place at the buffer's start. In the 4 x 4 read-out the camera bins 2 x 4
// and the host halves the line by the mean of each horizontal pair.
#pragma once

#include <cstdint>

namespace ccd {

enum class CcdConversion {
    Swap,         // width x height samples, byte order only
    PairMean,     // 2 x width x height samples in, width x height out: (a + b) / 2
};

// In place in `data` (`capacity` bytes): skips `skipPixels` samples, converts
// and moves the result to the start. False, touching nothing, when the input
// does not fit the buffer.
bool ConvertCcdFrame(uint8_t* data, uint64_t capacity, uint32_t width, uint32_t height, uint16_t skipPixels,
                     CcdConversion conversion);

}  // namespace ccd
