// The host plug-in's readout of a 16-bit 9600 x 6422 frame into the host's
// buffer: the straight copy and the transposition of the rotating cameras,
// each next to a plain memcpy of the same bytes. Ours and the baseline run
// alternately in the same process; ratio_to_memcpy = median time of ours /
// median time of memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "AlternatingRuns.h"
#include "x2plugin/FrameCopy.h"

namespace {

constexpr uint32_t W = 9600, H = 6422;
constexpr size_t BYTES = size_t(W) * H * 2;
constexpr int PAIRS = 5;

struct Buffers {
    std::vector<uint8_t> frame = std::vector<uint8_t>(BYTES);
    std::vector<uint8_t> host = std::vector<uint8_t>(BYTES);
    std::vector<uint8_t> baseline = std::vector<uint8_t>(BYTES);
    Buffers() {
        for (size_t i = 0; i < BYTES; ++i) frame[i] = uint8_t(i * 2654435761u >> 24);
    }
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

void compare(benchmark::State& state, const std::function<void()>& ours) {
    Buffers& b = buffers();
    const auto copy = [&b] { std::memcpy(b.baseline.data(), b.frame.data(), BYTES); };
    bench::compareAlternating(state, ours, copy, "memcpy", PAIRS);
}

x2::DeliveredFrame delivered(uint32_t width, uint32_t height) {
    return {buffers().frame.data(), BYTES, width, height, 16};
}

void BM_ReadoutCopy(benchmark::State& state) {
    compare(state, [] { x2::copySamples(delivered(W, H), size_t(W) * H, {buffers().host.data(), BYTES}); });
}
BENCHMARK(BM_ReadoutCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// The camera delivered the region transposed: H wide, W high.
void BM_ReadoutRotate90(benchmark::State& state) {
    compare(state, [] { x2::transposeFrame(delivered(H, W), {buffers().host.data(), BYTES}); });
}
BENCHMARK(BM_ReadoutRotate90)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
