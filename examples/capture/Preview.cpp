#include "Preview.h"

#include <opencv2/imgproc.hpp>

#include "Bayer.h"
#include "FrameStats.h"

namespace capture {

namespace {

constexpr double CLIP_FRACTION = 0.005;

}  // namespace

cv::Mat previewOf(const cv::Mat& raw, const std::string& pattern) {
    const Histogram histogram(raw);
    const double low = histogram.percentile(CLIP_FRACTION);
    double high = histogram.percentile(1 - CLIP_FRACTION);
    if (high <= low) high = low + 1;  // a flat frame stays one grey
    cv::Mat picture = raw;
    const int code = bayerToBgrCode(pattern);
    if (code >= 0 && raw.rows >= 2 && raw.cols >= 2) cv::cvtColor(raw, picture, code);
    const double scale = 255.0 / (high - low);
    cv::Mat stretched;
    picture.convertTo(stretched, CV_8U, scale, -low * scale);
    return stretched;
}

std::string previewPathFor(const std::string& fitsPath) {
    const size_t slash = fitsPath.find_last_of('/');
    const size_t dot = fitsPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? fitsPath.substr(0, dot) : fitsPath) + ".png";
}

}  // namespace capture
