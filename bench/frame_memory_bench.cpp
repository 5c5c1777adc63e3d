// The first frame into a large sensor's fresh frame queue (9600 x 6422
// samples of 16 bits into a 256 MiB ring), next to the same copy into a
// fresh buffer of small pages: the queue's memory is marked for huge pages,
// so its first write faults once per 2 MiB. Where the kernel has no huge
// pages to give, the ratio is about 1.
// Reports ours_ms, small_pages_ms and ratio_to_small_pages (medians of
// alternating runs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "core/UnlockImageQueue.h"

namespace {

constexpr int PAIRS = 5;
constexpr uint32_t FRAME = 9600u * 6422u * 2u;
constexpr uint32_t RING = 256u << 20;

void BM_FirstFrameIntoAFreshQueue(benchmark::State& state) {
    std::vector<uint8_t> frame(FRAME);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bench::compareAlternating(
        state,
        [&] {
            UnlockImageQueue queue;
            if (!queue.Initialize(RING) || queue.Put(frame.data(), FRAME) != FRAME) state.SkipWithError("no queue");
        },
        [&] {
            std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[RING]);
            if (ring == nullptr) return state.SkipWithError("no memory");
            std::memcpy(ring.get(), frame.data(), FRAME);
            benchmark::DoNotOptimize(ring.get());
        },
        "small_pages", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * FRAME);
}

BENCHMARK(BM_FirstFrameIntoAFreshQueue)->Unit(benchmark::kMillisecond);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
