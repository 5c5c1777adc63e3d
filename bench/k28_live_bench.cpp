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

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "LiveFrameRate.h"
#include "platform/Clock.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/SimBus.h"
#include "zorvex.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t TYPE = 4002;
constexpr double CLOCK_SCALE = 1000;
constexpr uint32_t WIDTH = 1920, HEIGHT = 1200;
constexpr size_t RAW_FRAME_BYTES = size_t(1936) * 1211 * 2;

// The camera found, opened and streaming live through the exports.
class LiveCamera {
public:
    bool start() {
        platform::clock::setScale(CLOCK_SCALE);
        if (!sim::plugCamera(TYPE, "") || InitZORVEXResource() != 0 || ScanZORVEX() != 1) return false;
        char id[ZORVEX_ID_LENGTH] = {};
        if (GetZORVEXId(0, id) != 0) return false;
        h_ = OpenZORVEX(id);
        if (h_ == nullptr || InitZORVEX(h_) != 0 || SetZORVEXStreamMode(h_, ZORVEX_STREAM_LIVE) != 0 ||
            SetZORVEXBitsMode(h_, 16) != 0 || SetZORVEXBinMode(h_, 1, 1) != 0 ||
            SetZORVEXResolution(h_, 0, 0, WIDTH, HEIGHT) != 0 || SetZORVEXParam(h_, CONTROL_USBTRAFFIC, 0) != 0 ||
            SetZORVEXParam(h_, CONTROL_EXPOSETIME, 1000) != 0) {
            return false;
        }
        output_.assign(GetZORVEXMemLength(h_), 0);
        return BeginZORVEXLive(h_) == 0;
    }

    void debayer(bool on) { SetZORVEXDebayerOnOff(h_, on ? 1 : 0); }

    // Polls until a frame is delivered; false when none came in a while.
    bool readFrame() {
        const auto end = Clock::now() + std::chrono::seconds(30);
        uint32_t w = 0, h = 0, bpp = 0, channels = 0;
        while (Clock::now() < end) {
            if (GetZORVEXLiveFrame(h_, &w, &h, &bpp, &channels, output_.data()) == 0) {
                return w == WIDTH && h == HEIGHT && bpp == 16;
            }
            std::this_thread::yield();
        }
        return false;
    }

    void stop() {
        if (h_ != nullptr) {
            StopZORVEXLive(h_);
            CloseZORVEX(h_);
        }
        ReleaseZORVEXResource();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

private:
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> output_;
};

LiveCamera* camera = nullptr;  // started once in main: the library starts once per process

void BM_K28LiveFullWindow16Bit(benchmark::State& state) {
    const bool debayer = state.range(0) != 0;
    const double baseline = bench::memcpySeconds(RAW_FRAME_BYTES);
    camera->debayer(debayer);
    // Past the frame dropped after the change, until the queue's ring has been written all round.
    for (int i = 0; i < 4; ++i) {
        if (!camera->readFrame()) {
            state.SkipWithError("no live frame");
            return;
        }
    }
    bench::measureLiveFrames(state, RAW_FRAME_BYTES, baseline, [] { return camera->readFrame(); });
}
BENCHMARK(BM_K28LiveFullWindow16Bit)
    ->ArgName("debayer")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) return 1;
    LiveCamera live;
    camera = &live;
    if (!live.start()) {
        live.stop();
        std::fprintf(stderr, "the simulated camera did not stream\n");
        return 1;
    }
    bench::run();
    live.stop();
    return 0;
}
