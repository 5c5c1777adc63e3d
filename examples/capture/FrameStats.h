// Statistics of a one-channel frame of 8 or 16 bits: what the demo prints,
// and the percentiles the preview stretch uses.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace capture {

// Counts of every sample value of the frame.
class Histogram {
public:
    explicit Histogram(const cv::Mat& image);
    // The sample below which `fraction` (0..1) of the samples lie.
    double percentile(double fraction) const;

private:
    std::vector<uint64_t> counts;
    uint64_t total = 0;
};

struct FrameStats {
    double min = 0, max = 0, mean = 0, stddev = 0, median = 0;
};

FrameStats statsOf(const cv::Mat& image);

}  // namespace capture
