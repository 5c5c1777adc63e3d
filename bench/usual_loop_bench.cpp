// What a program's usual loop gets from one camera of each family, next to
// what an earlier build of the library (the baseline, by default 6fc9385's:
// scripts/baseline_library.sh builds it, ZORVEX_BASELINE_LIBRARY names it)
// gives it in the same run. Each measurement runs in a child process of its
// own on one build, ours first, then the baseline's. The frames a camera
// made come from the simulated camera's record (FrameRecord.h); where a
// build's simulator keeps none for the camera, that figure is left out.
// The change is a gain change (middle and low gain in turns), or an
// exposure change where the camera has no gain (the exposure and nine
// tenths of it in turns).
// Reported per type:
// - BM_SingleFrame/change:0: single frames at a 300 ms exposure (8-bit
//   where the camera has it), one after another with no change: the round
//   trip in exposures, the frames the camera made per frame delivered, and
//   the share of the frames delivered that it began before the call.
//   change:1: the same with the change before each exposure (its time
//   counted in the round trip).
// - BM_LiveRate/resend_ms:R: live frames per second at a 200 ms exposure
//   (8-bit, bin 1, the whole image), with the gain in force (or the
//   exposure) set again every R ms of the camera's clock (0: never), and as
//   a ratio to the rate with none.
// - BM_FirstLiveFrameAfterChange: the time from the change's call to the
//   first live frame delivered after it, in frame intervals (one over the
//   rate with no re-send, in the same stream), and how many of the changes
//   got a frame that began before the call (by the frame's number in its
//   pixels and the record).
// The streamed CCD cameras (890, 899) take single frames only. The clock
// runs at real speed, whatever ZORVEX_TIME_SCALE says: on a faster one the
// host's work (a restart, a large frame's copy) counts for more exposures,
// and some figures then differ.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FrameRecord.h"
#include "LibraryInChild.h"

namespace {

constexpr double SINGLE_EXPOSURE_US = 300000, LIVE_EXPOSURE_US = 200000;
// The part of the exposure the change sets in turns on a camera without gain.
constexpr double OTHER_EXPOSURE = 0.9;
constexpr int WARM_UP_SINGLE = 2, SINGLE_FRAMES = 3;
// Live frames read before the figures, after a rate's re-sending stops,
// and before each change (the stream settled since the last).
constexpr int WARM_UP_LIVE = 4, SETTLING_FRAMES = 2, FRAMES_BETWEEN_CHANGES = 1, LIVE_CHANGES = 5;
// Seconds of each live rate, and the longest wait for a frame.
constexpr double RATE_SECONDS = 2.5, FRAME_WAIT_SECONDS = 5;
constexpr int RESEND_MS[] = {0, 50, 500};
// A child's whole run, at most.
constexpr double CHILD_LIMIT_SECONDS = 180;

struct Family {
    uint32_t type;
    bool live;
};
constexpr Family FAMILIES[] = {{4001, true}, {4036, true}, {4028, true}, {4071, true}, {4054, true},
                               {1712899587, true}, {3002, true}, {3015, true}, {890, false}, {899, false}};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------------------
// The child: one camera on one build.

class Measurement {
public:
    Measurement(const bench::Library& api, bench::ResultFile& out) : api_(api), out_(out) {
        const char* record = std::getenv("ZORVEX_SIM_FRAME_TIMES");
        record_ = record != nullptr ? record : "";
    }

    bool open(uint32_t type, bool live) {
        api_.SetZORVEXLogLevel(0);
        char id[ZORVEX_ID_LENGTH] = {};
        if (api_.ZSIM_PlugCamera(type, nullptr) != 0 || api_.InitZORVEXResource() != 0 || api_.ScanZORVEX() != 1 ||
            api_.GetZORVEXId(0, id) != 0 || (h_ = api_.OpenZORVEX(id)) == nullptr) {
            return failed("the simulated camera did not open");
        }
        if ((live && api_.SetZORVEXStreamMode(h_, ZORVEX_STREAM_LIVE) != 0) || api_.InitZORVEX(h_) != 0) {
            return failed("the init failed");
        }
        // 8-bit frames show their number (FrameRecord.h); single frames of a
        // camera without them are timed only.
        if (api_.SetZORVEXBitsMode(h_, 8) != 0 && live) return failed("no 8-bit frames");
        exposure_ = live ? LIVE_EXPOSURE_US : SINGLE_EXPOSURE_US;
        double low = 0, high = 0, step = 0;
        byGain_ = api_.IsZORVEXControlAvailable(h_, CONTROL_GAIN) == 0 &&
                  api_.GetZORVEXParamMinMaxStep(h_, CONTROL_GAIN, &low, &high, &step) == 0 && high > low;
        if (byGain_) {
            values_[0] = low + double(int64_t((high - low) / 2));
            values_[1] = low;
        } else {
            values_[0] = exposure_;
            values_[1] = exposure_ * OTHER_EXPOSURE;
        }
        out_.put("by_gain", byGain_ ? 1 : 0);
        buffer_.assign(api_.GetZORVEXMemLength(h_), 0);
        if (api_.SetZORVEXParam(h_, CONTROL_EXPOSETIME, exposure_) != 0 || !change(0)) {
            return failed("the settings were refused");
        }
        return !live || api_.BeginZORVEXLive(h_) == 0 || failed("live video did not start");
    }

    void close() {
        if (h_ != nullptr) {
            api_.StopZORVEXLive(h_);
            api_.CloseZORVEX(h_);
        }
        api_.ReleaseZORVEXResource();
    }

    // Single frames with no change, then with a change before each.
    bool singleFrames() {
        for (int i = 0; i < WARM_UP_SINGLE; ++i) {
            if (!singleFrame()) return failed("no single frame");
        }
        for (int changing = 0; changing < 2; ++changing) {
            const size_t made = recorded().size();
            double exposures = 0;
            int before = 0, identified = 0;
            for (int i = 0; i < SINGLE_FRAMES; ++i) {
                const double calledMs = wallMs();
                const auto start = std::chrono::steady_clock::now();
                if ((changing && !change(1 - value_)) || !singleFrame()) return failed("no single frame");
                exposures += secondsSince(start) * 1e6 / exposureInForce();
                bench::RecordedFrame frame;
                const int number = bench::frameNumberMod256(buffer_.data(), width_, height_);
                if (number >= 0 && bpp_ == 8 && bench::newestRecorded(recorded(), number, &frame)) {
                    ++identified;
                    before += frame.startMs < calledMs;
                }
            }
            const size_t madeNow = recorded().size();
            const std::string when = changing ? "after_change" : "no_change";
            out_.put(("exposures_" + when).c_str(), exposures / SINGLE_FRAMES);
            if (madeNow > made) out_.put(("made_" + when).c_str(), double(madeNow - made) / SINGLE_FRAMES);
            if (identified > 0) out_.put(("began_before_" + when).c_str(), double(before) / identified);
        }
        return true;
    }

    // The live rates, then the first frames after a change.
    bool liveFrames() {
        for (int i = 0; i < WARM_UP_LIVE; ++i) {
            if (!liveFrame()) return failed("no live frame");
        }
        double rates[std::size(RESEND_MS)] = {};
        for (size_t r = 0; r < std::size(RESEND_MS); ++r) {
            rates[r] = liveRate(RESEND_MS[r]);
            for (int i = 0; i < SETTLING_FRAMES; ++i) {
                if (!liveFrame()) return failed("no live frame after the re-sent settings");
            }
            out_.put(("fps_" + std::to_string(RESEND_MS[r])).c_str(), rates[r]);
        }
        std::vector<double> firstFrames;
        int before = 0, identified = 0;
        for (int c = 0; c < LIVE_CHANGES; ++c) {
            for (int i = 0; i < FRAMES_BETWEEN_CHANGES; ++i) {
                if (!liveFrame()) return failed("no live frame");
            }
            const double calledMs = wallMs();
            const auto called = std::chrono::steady_clock::now();
            if (!change(1 - value_)) return failed("a change was refused");
            if (!liveFrame()) return failed("no live frame after a change");
            firstFrames.push_back(secondsSince(called));
            bench::RecordedFrame frame;
            const int number = bench::frameNumberMod256(buffer_.data(), width_, height_);
            if (number >= 0 && bpp_ == 8 && bench::newestRecorded(recorded(), number, &frame)) {
                ++identified;
                before += frame.startMs < calledMs;
            }
        }
        out_.put("first_frame_ms", median(firstFrames) * 1e3);
        out_.put("changes", LIVE_CHANGES);
        if (!record_.empty() && !recorded().empty()) {
            out_.put("identified", identified);
            out_.put("began_before", before);
        }
        return true;
    }

private:
    bool failed(const std::string& what) {
        out_.fail(what);
        return false;
    }

    std::vector<bench::RecordedFrame> recorded() const { return bench::recordedFrames(record_.c_str()); }

    double exposureInForce() const { return byGain_ ? exposure_ : values_[value_]; }

    bool change(int value) {
        value_ = value;
        return api_.SetZORVEXParam(h_, byGain_ ? CONTROL_GAIN : CONTROL_EXPOSETIME, values_[value]) == 0;
    }

    bool singleFrame() {
        uint32_t channels = 0;
        const uint32_t started = api_.ExpZORVEXSingleFrame(h_);
        return (started == 0 || started == ZORVEX_READ_DIRECTLY) &&
               api_.GetZORVEXSingleFrame(h_, &width_, &height_, &bpp_, &channels, buffer_.data()) == 0;
    }

    // Polls for the next live frame, as the header asks; false when none
    // came in a while.
    bool liveFrame() {
        const auto start = std::chrono::steady_clock::now();
        uint32_t channels = 0;
        while (secondsSince(start) < FRAME_WAIT_SECONDS) {
            if (api_.GetZORVEXLiveFrame(h_, &width_, &height_, &bpp_, &channels, buffer_.data()) == 0) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // Frames per second from the first frame after the re-sending began to
    // the first one at least RATE_SECONDS after it (or the end of the last
    // wait for one).
    double liveRate(int resendMs) {
        std::atomic<bool> stop{false};
        const uint32_t control = byGain_ ? CONTROL_GAIN : CONTROL_EXPOSETIME;
        const double inForce = api_.GetZORVEXParam(h_, control);
        std::thread resender([&] {
            while (resendMs > 0 && !stop) {
                api_.SetZORVEXParam(h_, control, inForce);
                std::this_thread::sleep_for(std::chrono::milliseconds(resendMs));
            }
        });
        double rate = 0;
        if (liveFrame()) {
            const auto first = std::chrono::steady_clock::now();
            int frames = 0;
            while (true) {
                const bool got = liveFrame();
                frames += got;
                if (!got || secondsSince(first) >= RATE_SECONDS) break;
            }
            rate = frames / secondsSince(first);
        }
        stop = true;
        resender.join();
        return rate;
    }

    const bench::Library& api_;
    bench::ResultFile& out_;
    std::string record_;
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint32_t width_ = 0, height_ = 0, bpp_ = 0;
    double exposure_ = 0;
    bool byGain_ = false;
    double values_[2] = {};
    int value_ = 0;
};

// argv: the flag, the library, the result file, "single" or "live", the type.
int measureInChild(int argc, char** argv) {
    if (argc != 6) return 2;
    bench::ResultFile out(argv[3]);
    bench::Library api;
    std::string error;
    if (!api.load(argv[2], &error)) {
        out.fail(error);
        return 1;
    }
    const bool live = std::string(argv[4]) == "live";
    Measurement m(api, out);
    const bool ok = m.open(uint32_t(std::strtoul(argv[5], nullptr, 10)), live) &&
                    (live ? m.liveFrames() : m.singleFrames());
    m.close();
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The parent: each figure of ours beside the baseline's.

const char* const OURS = ZORVEX_LIBRARY_PATH;

struct Runs {
    bench::Figures ours, baseline;
    std::string error;
};

// The runs of one type and kind, each build once, shared by its rows.
const Runs& runsOf(uint32_t type, bool live) {
    static std::map<std::pair<uint32_t, bool>, Runs> runs;
    const auto key = std::make_pair(type, live);
    const auto found = runs.find(key);
    if (found != runs.end()) return found->second;
    Runs& r = runs[key];
    const char* baseline = std::getenv("ZORVEX_BASELINE_LIBRARY");
    if (baseline == nullptr || *baseline == '\0') {
        r.error =
            "no baseline: set ZORVEX_BASELINE_LIBRARY to an earlier build's libzorvex.so "
            "(ZORVEX_BASELINE_LIBRARY=$(scripts/baseline_library.sh) builds 6fc9385's)";
        return r;
    }
    const std::vector<std::string> args = {live ? "live" : "single", std::to_string(type)};
    for (const char* library : {OURS, baseline}) {
        char record[] = "/tmp/zorvex_bench_frames_XXXXXX";
        const int fd = mkstemp(record);
        if (fd < 0) {
            r.error = "no temporary file";
            return r;
        }
        ::close(fd);
        std::string error;
        bench::Figures& figures = library == OURS ? r.ours : r.baseline;
        // The one camera the child plugs, on a clock at real speed.
        const std::vector<std::string> env = {std::string("ZORVEX_SIM_FRAME_TIMES=") + record, "ZORVEX_SIM=",
                                              "ZORVEX_TIME_SCALE=1"};
        const bool ok = bench::runChild(library, args, env, CHILD_LIMIT_SECONDS, &figures, &error);
        std::remove(record);
        if (!ok) {
            r.error = std::string(library == OURS ? "ours" : "baseline") + ": " + error;
            return r;
        }
    }
    return r;
}

// Ours as `name`, the baseline's as baseline_`name` and, where `ratio`
// names one, ours / the baseline's, where the figure is in both.
void report(benchmark::State& state, const Runs& r, const std::string& name, const std::string& ratio = "") {
    const auto ours = r.ours.find(name), baseline = r.baseline.find(name);
    if (ours == r.ours.end()) return;
    state.counters[name] = ours->second;
    if (baseline == r.baseline.end()) return;
    state.counters["baseline_" + name] = baseline->second;
    if (!ratio.empty() && baseline->second > 0) state.counters[ratio] = ours->second / baseline->second;
}

const Runs* runsFor(benchmark::State& state, uint32_t type, bool live) {
    const Runs& r = runsOf(type, live);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return nullptr;
    }
    return &r;
}

void BM_SingleFrame(benchmark::State& state, uint32_t type, bool changing) {
    const Runs* r = runsFor(state, type, false);
    if (r == nullptr) return;
    const char* exposures = changing ? "exposures_after_change" : "exposures_no_change";
    for (auto _ : state) state.SetIterationTime(r->ours.at(exposures) * SINGLE_EXPOSURE_US * 1e-6);
    report(state, *r, exposures, "ratio_to_baseline");
    report(state, *r, changing ? "made_after_change" : "made_no_change", "made_ratio_to_baseline");
    // The share of the frames delivered that the camera began before the call.
    report(state, *r, changing ? "began_before_after_change" : "began_before_no_change");
    state.counters["change_by_gain"] = r->ours.at("by_gain");
}

void BM_LiveRate(benchmark::State& state, uint32_t type, int resendMs) {
    const Runs* r = runsFor(state, type, true);
    if (r == nullptr) return;
    const std::string fps = "fps_" + std::to_string(resendMs);
    const double ours = r->ours.at(fps);
    for (auto _ : state) state.SetIterationTime(ours > 0 ? 1 / ours : FRAME_WAIT_SECONDS);
    report(state, *r, fps, "ratio_to_baseline");
    if (resendMs > 0) {
        if (r->ours.at("fps_0") > 0) state.counters["ratio_to_none"] = ours / r->ours.at("fps_0");
        if (r->baseline.at("fps_0") > 0) {
            state.counters["baseline_ratio_to_none"] = r->baseline.at(fps) / r->baseline.at("fps_0");
        }
    }
}

void BM_FirstLiveFrameAfterChange(benchmark::State& state, uint32_t type) {
    const Runs* r = runsFor(state, type, true);
    if (r == nullptr) return;
    for (auto _ : state) state.SetIterationTime(r->ours.at("first_frame_ms") * 1e-3);
    // The frame interval with no change: one over the rate with no re-send.
    bench::Figures ours = r->ours, baseline = r->baseline;
    ours["intervals"] = ours.at("first_frame_ms") * 1e-3 * ours.at("fps_0");
    baseline["intervals"] = baseline.at("first_frame_ms") * 1e-3 * baseline.at("fps_0");
    const Runs inIntervals{ours, baseline, ""};
    report(state, inIntervals, "intervals", "ratio_to_baseline");
    report(state, *r, "first_frame_ms", "ms_ratio_to_baseline");
    report(state, *r, "began_before");
    report(state, *r, "identified");
    state.counters["changes"] = r->ours.at("changes");
    state.counters["change_by_gain"] = r->ours.at("by_gain");
}

void registerAll() {
    for (const Family& f : FAMILIES) {
        const int64_t type = f.type;
        for (int changing = 0; changing < 2; ++changing) {
            benchmark::RegisterBenchmark("BM_SingleFrame", BM_SingleFrame, f.type, changing != 0)
                ->Args({type, changing})->ArgNames({"type", "change"})->UseManualTime()->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
        if (!f.live) continue;
        for (int resend : RESEND_MS) {
            benchmark::RegisterBenchmark("BM_LiveRate", BM_LiveRate, f.type, resend)
                ->Args({type, resend})->ArgNames({"type", "resend_ms"})->UseManualTime()->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("BM_FirstLiveFrameAfterChange", BM_FirstLiveFrameAfterChange, f.type)
            ->Arg(type)->ArgName("type")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == bench::CHILD_FLAG) return measureInChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
