// The lane re-alignments of the large cooled cameras, each next to a memcpy
// of the same frame measured in the same run (ratio_to_memcpy): the
// de-interleave of a 4096 x 4118 frame from 8 lanes at 8 and 16 bits, the
// row-pair re-alignment of a 2112 x 2048 frame at 16 bits, and at 8 and 16
// bits the 16-lane re-alignment of a 4096 x 2048 frame and the permuted
// 8-lane order of a 7936 x 6134 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/cooled/ZRVK32PRO.h"
#include "cameras/cooled/ZRVK83.h"

namespace {

constexpr uint32_t LANE_W = 4096, LANE_H = 4118, LANES = 8;
constexpr uint32_t PAIR_W = 2112, PAIR_H = 2048;
constexpr uint32_t SIXTEEN_W = 4096, SIXTEEN_H = 2048;
constexpr uint32_t PERMUTED_W = 7936, PERMUTED_H = 6134;
constexpr int PAIRS = 5;

std::vector<uint8_t> frameOf(uint32_t width, uint32_t height, uint32_t bits) {
    std::vector<uint8_t> f(size_t(width) * height * bits / 8);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    return f;
}

void compareWithMemcpy(benchmark::State& state, std::vector<uint8_t>& frame,
                       const std::function<void(uint8_t*)>& step) {
    std::vector<uint8_t> copy(frame.size());
    const auto ours = [&] {
        step(frame.data());
        benchmark::DoNotOptimize(frame.data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
    };
    bench::compareAlternating(state, ours, baseline, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_LaneDeinterleave(benchmark::State& state) {
    const uint32_t bits = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> frame = frameOf(LANE_W, LANE_H, bits);
    compareWithMemcpy(state, frame, [bits](uint8_t* raw) { cooled::LaneDeinterleave(raw, LANE_W, LANE_H, bits, LANES); });
}

void BM_RowPairReAlignment(benchmark::State& state) {
    std::vector<uint8_t> frame = frameOf(PAIR_W, PAIR_H, 16);
    compareWithMemcpy(state, frame, [](uint8_t* raw) { cooled::ZRVK36PixelReAlignment(raw, PAIR_W, PAIR_H, 16); });
}

// Read mode 0 (a 4096-sample block a row), GPS and overlay off.
void BM_SixteenLaneReAlignment(benchmark::State& state) {
    const uint32_t bits = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> frame = frameOf(SIXTEEN_W, SIXTEEN_H, bits);
    compareWithMemcpy(state, frame, [bits](uint8_t* raw) {
        cooled::ZRVK32PROBasePixelReAlignment(raw, SIXTEEN_W, SIXTEEN_H, bits, 0, 0, 0);
    });
}

void BM_PermutedLanes(benchmark::State& state) {
    const uint32_t bits = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> frame = frameOf(PERMUTED_W, PERMUTED_H, bits);
    compareWithMemcpy(state, frame,
                      [bits](uint8_t* raw) { cooled::ZRVK83PixelReAlignment(raw, PERMUTED_W, PERMUTED_H, bits); });
}

BENCHMARK(BM_LaneDeinterleave)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RowPairReAlignment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SixteenLaneReAlignment)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PermutedLanes)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
