// One open camera driven through the library's C API the way the demo uses
// it: set-up from the options, one single exposure with a progress line,
// then live frames.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "FitsFile.h"
#include "Options.h"
#include "zorvex.h"

namespace capture {

class CameraSession {
public:
    // Opens and initialises the camera with this id; null with a message.
    static std::unique_ptr<CameraSession> open(const std::string& id, std::string& error);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // Exposure, gain, offset, depth, binning and region; a value the camera
    // refuses is an error (with the camera's range where it has one).
    bool setUp(const Options& options, std::string& error);

    // Sets the cooler to `target` degrees C and shows temperature and power
    // until the sensor is within 1 degree of it or the time limit passed.
    // An error for a camera without a cooler or a target outside its range.
    bool coolTo(double target, std::string& error);

    // One exposure with a progress line on stdout; the raw frame (Bayer
    // mosaic on a colour sensor) and what its FITS header says.
    bool singleExposure(cv::Mat& frame, ExposureHeader& header, std::string& error);

    // Whether the camera offers live video.
    bool hasLiveVideo() const;

    // Initialises the camera for live video with the same settings and takes
    // `count` live frames; the wall-clock seconds from the first to the last
    // of them.
    bool liveFrames(uint32_t count, double& seconds, std::string& error);

private:
    CameraSession(zorvex_handle* handle, std::string id, std::string model);
    // The image (and pixel size) of the stream mode the camera was
    // initialised in; the region too when the options gave none.
    bool readImage(std::string& error);
    // Sends the options' depth, binning, region, GPS, exposure, gain and
    // offset; an error names the setting the camera refused.
    bool applySettings(std::string& error);
    // The whole image of the bin in force as the region.
    bool setWholeImage();
    // Whether a read that failed after `waited` (real time) ran to its limit.
    bool missedLimit(std::chrono::steady_clock::duration waited) const;
    std::string frameLimitText() const;
    bool setControl(uint32_t control, double value, const char* name, double scale, std::string& error);
    std::optional<double> reading(uint32_t control) const;
    uint32_t offeredBits() const;
    std::optional<double> sensorTemperature() const;
    bool frameFromBuffer(uint32_t width, uint32_t height, uint32_t bpp, uint32_t channels, cv::Mat& frame,
                         std::string& error) const;

    zorvex_handle* handle;
    std::string id, model;
    Options settings;
    bool wholeImage = false;  // no region in the options: the whole image of each init
    uint32_t imageWidth = 0, imageHeight = 0;       // the whole image, unbinned
    std::optional<double> pixelWidth, pixelHeight;  // micrometres, unbinned
    std::optional<double> setPoint;                 // the cooler's target once set
    uint32_t frameLimitMs = ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT;  // the single-frame read's, on the library's clock
    std::vector<uint8_t> buffer;
};

}  // namespace capture
