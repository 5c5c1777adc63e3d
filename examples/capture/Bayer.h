// Bayer patterns as the FITS header and the preview name them.
#pragma once

#include <cstdint>
#include <string>

namespace capture {

// The pattern ("RGGB", ...) of a frame whose top-left pixel is sensor pixel
// (x, y), for the camera's Bayer code 1..4; empty for any other code (mono).
std::string bayerPatternAt(uint32_t code, uint32_t x, uint32_t y);

// OpenCV's conversion code from that pattern to blue-green-red; -1 when the
// pattern is not one of the four.
int bayerToBgrCode(const std::string& pattern);

}  // namespace capture
