// The frame-head steps of the large cooled families: the GPS header moved to
// the frame start, its times as day values, and the text overlay (OSD) drawn
// into the raw frame before its byte swap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cooled {

// The frame starts with its 32-bit number; the 512-byte GPS header follows it.
constexpr size_t NUMBER_BYTES = 4, HEADER_AT = 4, HEADER_BYTES = 512;

// Day number + 0.5 + the time of day shifted by `hourOffset`, as a day
// fraction; the hour, minute and second are the camera's, unshifted.
double GPSSecondsToJulianDay(uint32_t seconds, double hourOffset, double* day, uint8_t* hour, uint8_t* minute,
                             uint8_t* second);

// Draws `text` with its origin at (x, y) into the one-channel raw frame, in
// value 255 (host order; 0xFF00 after the swap of a 16-bit frame). Nothing
// leaves it but a log line when drawing fails.
void DrawFrameText(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, const char* text, int x, int y);

// The GPS text block at x 50 from y 82, one line every 20 rows, of the
// header in head[4..515] (a copy of the frame's first 512 bytes as received).
void DrawGPSLines(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, const uint8_t* head);

// The ZRVK42 family's step: logs the head, moves the GPS header (raw bytes
// 4..515) to byte 0 when GPS is on, and draws OSD 1 (frame number) or 2
// (the GPS lines). With GPS off the lines show a zeroed header.
void ZRVK42BasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, uint8_t gpson,
                                int32_t osdmode);

// The TALO family's step: OSD 1 draws the frame number; nothing moves.
void ZRVK58TALOBasePixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits, int32_t osdmode);

// The 14304 x 10748 camera's live step: the frame number always, at (8, 12).
void ZRVK58PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits);

}  // namespace cooled
