#include "FrameStats.h"

namespace capture {

Histogram::Histogram(const cv::Mat& image) : counts(image.depth() == CV_8U ? 256 : 65536, 0) {
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            ++counts[image.depth() == CV_8U ? image.at<uint8_t>(y, x) : image.at<uint16_t>(y, x)];
        }
    }
    total = uint64_t(image.rows) * uint64_t(image.cols);
}

double Histogram::percentile(double fraction) const {
    if (total == 0) return 0;
    const double wanted = fraction * double(total);
    uint64_t below = 0;
    for (size_t value = 0; value < counts.size(); ++value) {
        below += counts[value];
        if (double(below) >= wanted && below > 0) return double(value);
    }
    return double(counts.size() - 1);
}

FrameStats statsOf(const cv::Mat& image) {
    FrameStats s;
    cv::minMaxLoc(image, &s.min, &s.max);
    cv::Scalar mean, stddev;
    cv::meanStdDev(image, mean, stddev);
    s.mean = mean[0];
    s.stddev = stddev[0];
    s.median = Histogram(image).percentile(0.5);
    return s;
}

}  // namespace capture
