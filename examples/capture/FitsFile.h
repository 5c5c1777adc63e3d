// The FITS file of a single exposure.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace capture {

// What the header says about the exposure; absent values are left out.
struct ExposureHeader {
    std::string camera;     // model
    std::string dateObs;    // UTC start of the exposure, ISO 8601
    double exposureSeconds = 0;
    std::optional<double> gain, offset, temperature;
    uint32_t bin = 1;
    uint32_t originX = 0, originY = 0;  // region start, binned pixels
    std::string bayerPattern;           // empty for a mono frame
};

// Writes the one-channel 8- or 16-bit image, top row first, as the primary
// array of a new file at `path` (an existing file is replaced). False with a
// message on failure.
bool writeFits(const std::string& path, const cv::Mat& image, const ExposureHeader& header, std::string& error);

}  // namespace capture
