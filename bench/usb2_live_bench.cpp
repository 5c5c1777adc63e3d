// Live frames of the USB2 cameras through the whole path a capture program
// uses: 8-bit frames of the largest geometry (2592 x 1944) and 12-bit frames
// of the 1280 x 960 sensor. The simulated camera makes each frame from the
// registers the library wrote, the CyUSB driver and the transfer ring carry
// it, the reader cuts it into the queue, and GetZORVEXLiveFrame swaps the
// samples, cuts the region and copies or debayers it. The platform clock
// runs fast, so the camera's read-out time does not limit the rate.
// Reported per camera and variant (debayer off and on): frames per second,
// CPU time per frame and the time per frame as a ratio to memcpy of the raw
// frame's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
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

constexpr double CLOCK_SCALE = 1000;

struct Setup {
    uint32_t type;
    const char* prefix;
    uint32_t width, height, bits;
    size_t rawBytes;
};
constexpr Setup LARGEST{3011, "ZRVG2P-C-", 2592, 1944, 8, size_t(2592) * 1944};
constexpr Setup TWELVE_BIT{3003, "ZRVG2L-C-", 1280, 960, 16, size_t(1280) * 960 * 2};

class LiveCamera {
public:
    explicit LiveCamera(const Setup& s) : s_(s) {}

    // Opens the scanned camera whose id starts with the setup's prefix.
    bool start(uint32_t found) {
        for (uint32_t i = 0; i < found && h_ == nullptr; ++i) {
            char id[ZORVEX_ID_LENGTH] = {};
            if (GetZORVEXId(i, id) == 0 && std::string(id).rfind(s_.prefix, 0) == 0) h_ = OpenZORVEX(id);
        }
        if (h_ == nullptr || InitZORVEX(h_) != 0 || SetZORVEXStreamMode(h_, ZORVEX_STREAM_LIVE) != 0 ||
            SetZORVEXBitsMode(h_, s_.bits) != 0 || SetZORVEXBinMode(h_, 1, 1) != 0 ||
            SetZORVEXResolution(h_, 0, 0, s_.width, s_.height) != 0 ||
            SetZORVEXParam(h_, CONTROL_EXPOSETIME, 1000) != 0) {
            return false;
        }
        output_.assign(GetZORVEXMemLength(h_), 0);
        return BeginZORVEXLive(h_) == 0;
    }

    void debayer(bool on) { SetZORVEXDebayerOnOff(h_, on ? 1 : 0); }

    bool readFrame() {
        const auto end = Clock::now() + std::chrono::seconds(30);
        uint32_t w = 0, h = 0, bpp = 0, channels = 0;
        while (Clock::now() < end) {
            if (GetZORVEXLiveFrame(h_, &w, &h, &bpp, &channels, output_.data()) == 0) {
                return w == s_.width && h == s_.height && bpp == s_.bits;
            }
            std::this_thread::yield();
        }
        return false;
    }

    void stop() {
        if (h_ == nullptr) return;
        StopZORVEXLive(h_);
        CloseZORVEX(h_);
    }

    const Setup& setup() const { return s_; }

private:
    Setup s_;
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> output_;
};

LiveCamera* cameras[2] = {};  // opened once in main: the library starts once per process

void BM_Usb2Live(benchmark::State& state) {
    LiveCamera& camera = *cameras[state.range(0)];
    const bool debayer = state.range(1) != 0;
    const double baseline = bench::memcpySeconds(camera.setup().rawBytes);
    camera.debayer(debayer);
    for (int i = 0; i < 4; ++i) {
        if (!camera.readFrame()) {
            state.SkipWithError("no live frame");
            return;
        }
    }
    bench::measureLiveFrames(state, camera.setup().rawBytes, baseline, [&camera] { return camera.readFrame(); });
}
// camera 0: 2592 x 1944 at 8 bits; 1: 1280 x 960 at 12 bits.
BENCHMARK(BM_Usb2Live)
    ->ArgNames({"camera", "debayer"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) return 1;
    platform::clock::setScale(CLOCK_SCALE);
    LiveCamera largest(LARGEST), twelve(TWELVE_BIT);
    cameras[0] = &largest;
    cameras[1] = &twelve;
    const bool plugged = sim::plugCamera(LARGEST.type, "") && sim::plugCamera(TWELVE_BIT.type, "");
    const uint32_t found = plugged && InitZORVEXResource() == 0 ? ScanZORVEX() : 0;
    const bool streaming = found == 2 && largest.start(found) && twelve.start(found);
    if (streaming) bench::run();
    largest.stop();
    twelve.stop();
    ReleaseZORVEXResource();
    sim::SimBus::instance().unplugAll();
    platform::clock::setScale(1);
    if (!streaming) std::fprintf(stderr, "the simulated cameras did not stream\n");
    return streaming ? 0 : 1;
}
