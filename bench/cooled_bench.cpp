// The single-frame work of a 9600 x 6422 cooled camera after its DDR read:
// the class's re-alignment hook (GPS header moved to the frame start), the
// byte swap of the 16-bit samples, the region copy and the 2 x 2 software
// bin of the whole effective area, compared with a memcpy of the raw frame
// measured in the same run (ratio_to_memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AlternatingRuns.h"
#include "BenchMain.h"
#include "cameras/cooled/CooledFrames.h"
#include "cameras/cooled/ZRVK42M.h"

namespace {

constexpr uint32_t WIDTH = 9600, HEIGHT = 6422, TOP = 34, LEFT = 24, BIN = 2;
constexpr int PAIRS = 5;

void BM_CooledSingleFrameProcessing(benchmark::State& state) {
    ZRVK42M camera;
    if (camera.AllocImageBuffers() != 0) {
        state.SkipWithError("no frame buffers");
        return;
    }
    camera.cambits = camera.chipoutputbits = 16;
    camera.camxbin = camera.camybin = BIN;
    camera.gpson = 1;
    camera.chipoutputsizex = WIDTH;
    camera.chipoutputsizey = HEIGHT + TOP;
    camera.roixstart = LEFT;
    camera.roiystart = TOP;
    camera.roixsize = (WIDTH - LEFT) / BIN * BIN;
    camera.roiysize = HEIGHT / BIN * BIN;
    const uint64_t frame = cooled::RawBytes(camera);
    for (uint64_t i = 0; i < frame; ++i) camera.rawarray[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    std::vector<uint8_t> out(uint64_t(camera.roixsize) * camera.roiysize * 2 / (BIN * BIN));
    std::vector<uint8_t> copy(frame);
    const auto ours = [&] {
        camera.PixelReAlignment(camera.chipoutputsizex, camera.chipoutputsizey, 16);
        cooled::SwapRawFrame(camera, false, "bench");
        cooled::DeliverRegion(camera, out.data(), false);
        benchmark::DoNotOptimize(out.data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), camera.rawarray, frame);
        benchmark::DoNotOptimize(copy.data());
    };
    bench::compareAlternating(state, ours, baseline, "memcpy", PAIRS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame));
}

BENCHMARK(BM_CooledSingleFrameProcessing)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

ZORVEX_BENCHMARK_MAIN()
