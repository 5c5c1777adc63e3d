// Live 8-bit frames of the 4096 x 4118 cooled camera (type 4056) through the
// whole path a capture program uses: the simulated camera sends each frame
// in 8 lanes, the CyUSB driver and the transfer ring carry it, the reader
// cuts it into the queue, and GetZORVEXLiveFrame puts the lanes back in
// order and copies the region (the whole image). The platform clock runs
// fast, so the camera's frame period does not limit the rate.
// Reported: frames per second, CPU time per frame (the whole process,
// simulated camera included, and the reading thread alone), and the time
// per frame as a ratio to memcpy of the raw frame's bytes measured in the
// same run.
#include <benchmark/benchmark.h>

#include "LiveFrameRate.h"
#include "OneLiveCamera.h"

namespace {

constexpr uint32_t WIDTH = 4096, HEIGHT = 4118;
constexpr size_t RAW_FRAME_BYTES = size_t(WIDTH) * HEIGHT;

// Its set-up follows the stream mode.
bench::OneLiveCamera camera(4056, WIDTH, HEIGHT, 8, [](zorvex_handle* h) {
    return SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE) == 0 && InitZORVEX(h) == 0 && SetZORVEXBitsMode(h, 8) == 0 &&
           SetZORVEXBinMode(h, 1, 1) == 0 && SetZORVEXResolution(h, 0, 0, WIDTH, HEIGHT) == 0 &&
           SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000) == 0;
});

void BM_K93LiveWholeImage8Bit(benchmark::State& state) {
    const double baseline = bench::memcpySeconds(RAW_FRAME_BYTES);
    if (!camera.warmUp(state)) return;
    bench::measureLiveFrames(state, RAW_FRAME_BYTES, baseline, [] { return camera.readFrame(); });
}
BENCHMARK(BM_K93LiveWholeImage8Bit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return bench::runOnLiveCamera(argc, argv, camera, 1000); }
