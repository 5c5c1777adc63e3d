// The 2048 x 2048 camera's column un-interleave on a whole 16-bit frame (and
// an 8-bit one), next to a plain memcpy of the same frame. Reports ours_ms,
// memcpy_ms and ratio_to_memcpy (medians of alternating runs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "cameras/usb3/GK30MPixelOrder.h"

namespace {

constexpr int PAIRS = 7;

void BM_GK30MReAlignment(benchmark::State& state) {
    const uint32_t bits = static_cast<uint32_t>(state.range(0));
    const size_t bytes = size_t(GK30M_SIDE) * GK30M_SIDE * bits / 8;
    std::vector<uint8_t> frame(bytes), copy(bytes), scratch;
    for (size_t i = 0; i < bytes; ++i) frame[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bench::compareAlternating(
        state, [&] { ZRVG3GK30MPixelReAlignment(frame.data(), bits, scratch); },
        [&] { std::memcpy(copy.data(), frame.data(), bytes); }, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_GK30MReAlignment)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
