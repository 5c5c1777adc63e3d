// The four-channel CCD cameras' 1x1 readout, from the transferred packets to
// the delivered image (packets into the frame buffer, weave, cuts, mirrors,
// interleave), next to a memcpy of the transferred bytes. Reports ours_ms,
// memcpy_ms and ratio_to_memcpy (medians of alternating runs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "cameras/ccd/ZRVK24Models.h"

namespace {

constexpr int PAIRS = 5;

template <class Camera>
void BM_FourChannelFullFrame(benchmark::State& state) {
    auto camera = std::make_unique<Camera>();
    if (camera->AllocImageBuffers() != 0) {
        state.SkipWithError("no frame buffer");
        return;
    }
    camera->SetChipBinMode(nullptr, 1, 1);
    camera->SetChipResolution(nullptr, 0, 0, camera->camx, camera->camy);
    const CcdRegisterBlock& b = camera->ccdreg;
    const size_t bytes = (size_t(b.LineSize) * b.VericalSize + b.SkipPixels) * 2;
    std::vector<uint8_t> packets(bytes), copy(bytes);
    for (size_t i = 0; i < bytes; ++i) packets[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bench::compareAlternating(
        state,
        [&] {
            std::memcpy(camera->rawarray, packets.data(), bytes);
            camera->ConvertDataBIN11(camera->rawarray, camera->camx, camera->camy, b.SkipPixels);
        },
        [&] { std::memcpy(copy.data(), packets.data(), bytes); }, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_FourChannelFullFrame<ZRVK64>)->Name("ZRVK64_1x1")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourChannelFullFrame<ZRVK24>)->Name("ZRVK24_1x1")->Unit(benchmark::kMillisecond);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
