#include "Bayer.h"

#include <opencv2/imgproc.hpp>

namespace capture {

namespace {

// Colours of the top-left 2x2 cell, row by row, for codes 1..4.
const char* const CELLS[4] = {"GBRG", "GRBG", "BGGR", "RGGB"};

}  // namespace

std::string bayerPatternAt(uint32_t code, uint32_t x, uint32_t y) {
    if (code < 1 || code > 4) return "";
    const char* cell = CELLS[code - 1];
    std::string shifted(4, ' ');
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t col = 0; col < 2; ++col) shifted[2 * row + col] = cell[2 * ((row + y) % 2) + (col + x) % 2];
    return shifted;
}

// OpenCV names a pattern by the second and third sample of its second row,
// so an RGGB sensor is its "BayerBG".
int bayerToBgrCode(const std::string& pattern) {
    if (pattern == "RGGB") return cv::COLOR_BayerBG2BGR;
    if (pattern == "BGGR") return cv::COLOR_BayerRG2BGR;
    if (pattern == "GRBG") return cv::COLOR_BayerGB2BGR;
    if (pattern == "GBRG") return cv::COLOR_BayerGR2BGR;
    return -1;
}

}  // namespace capture
