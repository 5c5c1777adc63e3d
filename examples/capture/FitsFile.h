// The FITS file of a single exposure.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace capture {

// What the header says about the exposure; absent values are left out.
struct ExposureHeader {
    std::string camera;     // model
    std::string cameraId;   // the id the library names the camera by
    std::string software;   // program and library version
    std::string imageType = "Light Frame";
    std::string dateObs;    // UTC start of the delivered frame's exposure, ISO 8601
    double exposureSeconds = 0;
    std::optional<double> gain, offset;
    std::optional<double> temperature;     // only from a camera with a temperature sensor
    std::optional<double> setTemperature;  // only when the cooler was set
    std::optional<double> pixelWidth, pixelHeight;  // micrometres, of a binned pixel
    uint32_t bin = 1;
    uint32_t originX = 0, originY = 0;  // region start, binned pixels
    std::string bayerPattern;           // empty for a mono frame
};

// Writes the one-channel 8- or 16-bit image, top row first, as the primary
// array of a new file at `path` (an existing file is replaced). False with a
// message on failure.
bool writeFits(const std::string& path, const cv::Mat& image, const ExposureHeader& header, std::string& error);

}  // namespace capture
