// Live 16-bit frames of the 1920 x 1200 colour camera at its largest window
// (1936 x 1211 samples) through the whole path a capture program uses: the
// simulated camera makes each frame from the registers the library wrote,
// the CyUSB driver and the transfer ring carry it, the reader cuts it into
// the queue, and GetZORVEXLiveFrame byte-swaps it, cuts the region and
// either copies it or debayers it. The platform clock runs fast, so the
// camera's frame period does not limit the rate.
// Reported per variant (debayer off and on): frames per second, CPU time
// per frame (the whole process, simulated camera included, and the reading
// thread alone), and the time per frame as a ratio to memcpy of the raw
// frame's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include "LiveFrameRate.h"
#include "OneLiveCamera.h"

namespace {

constexpr uint32_t WIDTH = 1920, HEIGHT = 1200;
constexpr size_t RAW_FRAME_BYTES = size_t(1936) * 1211 * 2;

bench::OneLiveCamera camera(4002, WIDTH, HEIGHT, 16, [](zorvex_handle* h) {
    return InitZORVEX(h) == 0 && SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE) == 0 && SetZORVEXBitsMode(h, 16) == 0 &&
           SetZORVEXBinMode(h, 1, 1) == 0 && SetZORVEXResolution(h, 0, 0, WIDTH, HEIGHT) == 0 &&
           SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0) == 0 && SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000) == 0;
});

void BM_K28LiveFullWindow16Bit(benchmark::State& state) {
    const double baseline = bench::memcpySeconds(RAW_FRAME_BYTES);
    SetZORVEXDebayerOnOff(camera.handle(), state.range(0) != 0 ? 1 : 0);
    if (!camera.warmUp(state)) return;
    bench::measureLiveFrames(state, RAW_FRAME_BYTES, baseline, [] { return camera.readFrame(); });
}
BENCHMARK(BM_K28LiveFullWindow16Bit)
    ->ArgName("debayer")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return bench::runOnLiveCamera(argc, argv, camera, 1000); }
