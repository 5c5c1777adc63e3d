// What live video costs with and without a change of settings, on one camera
// of each frame path: the cooled 1624 x 1136 camera over USB 3 (type 4071),
// a USB 2 camera (3002), the USB 3 1920 x 1200 camera (4001) and the PCIe
// 9600 x 6422 camera (1712899587), each streaming its whole live image at a
// 20 ms exposure on a clock 20 times faster than real time, so the host's
// work, not the exposure, sets the pace.
// Reported per camera:
// - BM_LiveRate: frames per second with no change of settings, the page
//   faults of the whole process per frame (none once live video runs: no
//   frame path maps fresh memory), and the time per frame as a ratio to a
//   memcpy of the frame's bytes measured in the same run.
// - BM_FirstFrameAfterGainChange: milliseconds from a gain change to the
//   first frame delivered after it, alternating with the milliseconds from
//   one delivered frame to the next once the stream has settled with no
//   change; the ratio is how many frame intervals a change costs (the frames
//   in flight, one exposure and its readout, at most).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AlternatingRuns.h"
#include "LiveFrameRate.h"
#include "OneLiveCamera.h"

namespace {

constexpr double CLOCK_SCALE = 20;
constexpr double EXPOSURE_US = 20000;
constexpr int CHANGES = 9;
constexpr int SETTLING_FRAMES = 3;

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Live mode, bin 1, the whole live image, the exposure; the depth and the
// rest as the init leaves them.
bool wholeLiveImage(zorvex_handle* h) {
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t width = 0, height = 0, bits = 0;
    return SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE) == 0 && InitZORVEX(h) == 0 && SetZORVEXBinMode(h, 1, 1) == 0 &&
           GetZORVEXChipInfo(h, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bits) == 0 &&
           SetZORVEXResolution(h, 0, 0, width, height) == 0 && SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US) == 0;
}

// The camera of the benchmark running: a benchmark of another type stops it
// and starts its own, so each camera starts once for its benchmarks.
std::unique_ptr<bench::OneLiveCamera> current;
uint32_t currentType = 0;

bench::OneLiveCamera* cameraOf(benchmark::State& state, uint32_t type) {
    if (currentType != type) {
        if (current) current->stop();
        current = std::make_unique<bench::OneLiveCamera>(type, wholeLiveImage);
        currentType = type;
        if (!current->start(CLOCK_SCALE)) {
            current->stop();
            current.reset();
        }
    }
    if (!current) {
        state.SkipWithError("the simulated camera did not stream");
        return nullptr;
    }
    return current->warmUp(state) ? current.get() : nullptr;
}

void BM_LiveRate(benchmark::State& state) {
    bench::OneLiveCamera* camera = cameraOf(state, static_cast<uint32_t>(state.range(0)));
    if (camera == nullptr) return;
    const double baseline = bench::memcpySeconds(camera->frameBytes());
    const long faultsBefore = pageFaults();
    bench::measureLiveFrames(state, camera->frameBytes(), baseline, [camera] { return camera->readFrame(); });
    state.counters["page_faults_per_frame"] =
        double(pageFaults() - faultsBefore) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Each iteration alternates the two: a gain change and the first frame
// after it (the iteration's time), a few frames to let the stream settle,
// then one frame with no change.
void BM_FirstFrameAfterGainChange(benchmark::State& state) {
    bench::OneLiveCamera* camera = cameraOf(state, static_cast<uint32_t>(state.range(0)));
    if (camera == nullptr) return;
    zorvex_handle* h = camera->handle();
    double low = 0, high = 0, step = 0;
    if (GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &low, &high, &step) != 0 || !(high > low)) {
        state.SkipWithError("no gain range");
        return;
    }
    const double middle = low + double(int64_t((high - low) / 2));
    bool atLow = false;
    std::vector<double> changes, intervals;
    for (auto _ : state) {
        atLow = !atLow;
        bool ok = true;
        const double change = bench::seconds(
            [&] { ok = SetZORVEXParam(h, CONTROL_GAIN, atLow ? low : middle) == 0 && camera->readFrame(); });
        for (int i = 0; i < SETTLING_FRAMES && ok; ++i) ok = camera->readFrame();
        const double interval = bench::seconds([&] { ok = ok && camera->readFrame(); });
        if (!ok) {
            state.SkipWithError("a gain change was refused or no frame came");
            return;
        }
        state.SetIterationTime(change);
        changes.push_back(change);
        intervals.push_back(interval);
    }
    state.counters["first_frame_ms"] = bench::median(changes) * 1e3;
    state.counters["frame_interval_ms"] = bench::median(intervals) * 1e3;
    state.counters["ratio_to_frame_interval"] = bench::median(changes) / bench::median(intervals);
}

// Registered camera by camera, so that each starts once.
void registerAll() {
    for (int64_t type : {4071, 3002, 4001, 1712899587}) {
        benchmark::RegisterBenchmark("BM_LiveRate", BM_LiveRate)
            ->Arg(type)->ArgName("type")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark("BM_FirstFrameAfterGainChange", BM_FirstFrameAfterGainChange)
            ->Arg(type)->ArgName("type")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(CHANGES);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) return 1;
    registerAll();
    bench::run();
    if (current) current->stop();
    return 0;
}
