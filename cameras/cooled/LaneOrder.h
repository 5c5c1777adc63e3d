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

// Rows of 512 x L samples sent as 512 groups of L: sample j of group n goes
// to column 512 j + n. Only the first 512 x L samples of each row move;
// rows step by `width`. False (frame unchanged) when no scratch row could
// be had.
bool LaneDeinterleave(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, uint32_t lanes);

// The three classes' steps around it: raw bytes 0..3 (the frame number) are
// kept and written back; ZRVK93PRO with GPS on then puts the 512-byte header
// (raw bytes 4..515) at byte 0; OSD 1 draws the frame number at (8, 12).
void ZRVK93PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, int32_t osdmode);
void ZRVK93PROPixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, uint8_t gpson,
                               int32_t osdmode);
// Read mode 0: 8 lanes; 1 and 2: 4 lanes; any other: nothing moves.
void ZRVK39PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits, int32_t readmode,
                            int32_t osdmode);

}  // namespace cooled
