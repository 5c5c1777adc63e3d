// The PNG preview written beside the FITS file.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace capture {

// An 8-bit picture of a raw one-channel frame: demosaiced to blue-green-red
// when `pattern` names a Bayer pattern, grey otherwise, stretched linearly so
// that the darkest and brightest half percent of the samples clip.
cv::Mat previewOf(const cv::Mat& raw, const std::string& pattern);

// The preview's path: the FITS path with its extension replaced by ".png".
std::string previewPathFor(const std::string& fitsPath);

}  // namespace capture
