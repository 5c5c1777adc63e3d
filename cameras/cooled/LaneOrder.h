// The re-alignments of sensors that send their rows as lanes: each works
// in place on the raw frame in one pass, a row (or row pair) at a time,
// through one scratch area allocated per call. When that allocation fails
// the frame stays as it came and a log line says so.
#pragma once

#include <cstdint>

namespace cooled {

// Row pairs of 2 x 2112 samples sent as 528 groups of 8: sample j of
// group n goes to n + 528 (j / 2) of the pair's row j % 2. Samples are one
// byte at 8 bits, else two moved as a unit. Other widths are left alone.
void ZRVK36PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits);

}  // namespace cooled
