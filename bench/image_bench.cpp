// The host-side image helpers on a 16-bit 4096 x 4096 frame, each next to the
// OpenCV operation that does the same work. Every benchmark times its own
// helper and the OpenCV baseline alternately in the same run and reports
// ratio_to_opencv = median time of ours / median time of the baseline.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {

constexpr int W = 4096, H = 4096;
constexpr int PAIRS = 7;  // alternating runs of ours and of the baseline

struct Frames {
    cv::Mat raw16 = cv::Mat(H, W, CV_16UC1);
    cv::Mat raw8 = cv::Mat(H, W, CV_8UC1);
    Frames() {
        uint32_t s = 0x9E3779B9u;
        uint16_t* p = raw16.ptr<uint16_t>();
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            p[i] = uint16_t(s);
        }
        raw16.convertTo(raw8, CV_8U, 1.0 / 256);
    }
};

const Frames& frames() {
    static const Frames f;
    return f;
}

void compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& opencv) {
    bench::compareAlternating(state, ours, opencv, "opencv", PAIRS);
}

void BM_Debayer(benchmark::State& state, int bits) {
    const cv::Mat& src = bits == 16 ? frames().raw16 : frames().raw8;
    cv::Mat ours(H, W, bits == 16 ? CV_16UC3 : CV_8UC3), theirs(H, W, bits == 16 ? CV_16UC3 : CV_8UC3);
    compare(
        state, [&] { ZRVBASE::PixelDataDebayer(src.data, W, H, uint32_t(bits), ours.data, 4); },
        [&] { cv::cvtColor(src, theirs, cv::COLOR_BayerBG2BGR); });
}
BENCHMARK_CAPTURE(BM_Debayer, bits16, 16)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Debayer, bits8, 8)->Unit(benchmark::kMillisecond)->Iterations(5);

// Summing 2x2 binning next to 2x2 area averaging: the same reads and one
// output per block.
void BM_SoftBin2x2(benchmark::State& state) {
    const cv::Mat& src = frames().raw16;
    cv::Mat ours(H / 2, W / 2, CV_16UC1), theirs(H / 2, W / 2, CV_16UC1);
    compare(
        state, [&] { ZRVBASE::PixelDataSoftBin(src.data, ours.data, W, H, 16, 2, 2); },
        [&] { cv::resize(src, theirs, theirs.size(), 0, 0, cv::INTER_AREA); });
}
BENCHMARK(BM_SoftBin2x2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Stretch16To8(benchmark::State& state) {
    const cv::Mat& src = frames().raw16;
    const uint16_t black = 1000, white = 61000;
    const double alpha = 256.0 / (white - black);
    cv::Mat ours(H, W, CV_8UC1), theirs(H, W, CV_8UC1);
    compare(
        state, [&] { ZRVBASE::Bit16To8_Stretch(src.ptr<uint16_t>(), ours.data, W, H, black, white); },
        [&] { src.convertTo(theirs, CV_8U, alpha, -alpha * black); });
}
BENCHMARK(BM_Stretch16To8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lut8(benchmark::State& state) {
    std::vector<uint32_t> table(IMAGE_LUT_SIZE);
    BuildLUT(table.data(), 8, 0.1, 0.2, 0.8);
    cv::Mat lut(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) lut.data[i] = uint8_t(table[i]);
    cv::Mat ours = frames().raw8.clone(), theirs(H, W, CV_8UC1);
    compare(
        state, [&] { ApplyLUT(table.data(), ours.data, W, H, 8); },
        [&] { cv::LUT(frames().raw8, lut, theirs); });
}
BENCHMARK(BM_Lut8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Region(benchmark::State& state) {
    const cv::Mat& src = frames().raw16;
    const cv::Rect roi(1000, 1200, 2048, 2048);
    cv::Mat ours(roi.height, roi.width, CV_16UC1), theirs(roi.height, roi.width, CV_16UC1);
    compare(
        state,
        [&] {
            ZRVBASE::ZORVEXImageROI(src.data, W, H, 16, ours.data, uint32_t(roi.x), uint32_t(roi.y),
                                    uint32_t(roi.width), uint32_t(roi.height));
        },
        [&] { src(roi).copyTo(theirs); });
}
BENCHMARK(BM_Region)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Flip(benchmark::State& state) {
    const cv::Mat& src = frames().raw16;
    cv::Mat ours(H, W, CV_16UC1), theirs(H, W, CV_16UC1);
    compare(
        state, [&] { ZRVBASE::ZORVEXFlip(static_cast<const uint8_t*>(src.data), W, H, 16, 1, ours.data, 0); },
        [&] { cv::flip(src, theirs, 0); });
}
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);  // our helpers run on the caller's thread only
    if (!bench::initialize(&argc, argv)) return 1;
    bench::run();
    return 0;
}
