// The streamed CCD cameras' host work on their largest single frame (6656 x
// 4452 samples): big-endian conversion, the region cut and the repair of
// two defect columns; and the folded camera's 1 x 1 frame unfolded and
// joined across its dead columns. Each next to a memcpy of the frame bytes.
// Reports ours_ms, memcpy_ms and ratio_to_memcpy (medians of alternating runs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "cameras/ccd/CcdConvert.h"
#include "cameras/ccd/ZRVK27.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr int PAIRS = 5;
constexpr uint32_t WIDTH = 6656, HEIGHT = 4452;
constexpr uint32_t FOLDED_ROW = 5120, FOLDED_ROWS = 3328, SPLIT = 2489, GAP = 141;

void BM_CcdLargestFrame(benchmark::State& state) {
    const size_t bytes = size_t(WIDTH) * HEIGHT * 2;
    std::vector<uint8_t> wire(bytes), frame(bytes), region(bytes), copy(bytes);
    for (size_t i = 0; i < bytes; ++i) wire[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bench::compareAlternating(
        state,
        [&] {
            std::memcpy(frame.data(), wire.data(), bytes);
            ccd::ConvertCcdFrame(frame.data(), bytes, WIDTH, HEIGHT, 0, ccd::CcdConversion::Swap);
            ZRVBASE::ZORVEXImageROI(frame.data(), WIDTH, HEIGHT, 16, region.data(), 0, 24, WIDTH, HEIGHT - 24);
            ZRVBASE::ZRVBadLineProc(region.data(), WIDTH, HEIGHT - 24, 16, 1000, 0, 1, HEIGHT - 24, 1);
            ZRVBASE::ZRVBadLineProc(region.data(), WIDTH, HEIGHT - 24, 16, 3000, 100, 2, 2000, 1);
        },
        [&] { std::memcpy(copy.data(), wire.data(), bytes); }, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_CcdFoldedFrame(benchmark::State& state) {
    const size_t bytes = size_t(FOLDED_ROW) * FOLDED_ROWS;
    std::vector<uint8_t> wire(bytes), frame(bytes), copy(bytes);
    for (size_t i = 0; i < bytes; ++i) wire[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bench::compareAlternating(
        state,
        [&] {
            ZRVK47AD::UnfoldRows(wire.data(), frame.data(), FOLDED_ROW, FOLDED_ROWS);
            ZRVBASE::JoinImageHalves(FOLDED_ROW, FOLDED_ROWS, 8, SPLIT, 0, GAP, 0, frame.data());
        },
        [&] { std::memcpy(copy.data(), wire.data(), bytes); }, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_CcdLargestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CcdFoldedFrame)->Unit(benchmark::kMillisecond);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
