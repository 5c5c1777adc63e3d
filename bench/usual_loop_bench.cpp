// What a program's usual loop gets from one camera of each family, next to
// what an earlier build of the library (the baseline, by default 6fc9385's:
// scripts/baseline_library.sh builds it, ZORVEX_BASELINE_LIBRARY names it)
// gives it. Each measurement runs in a child process of its own on one build
// (LibraryInChild.h). The simulated cameras are part of the library, so each
// build runs on its own simulator: a figure can move with the simulated
// camera as well as with the library. The builds are measured in rounds
// (--rounds=N, 3 by default): in each, a child of each build opens the
// camera and both measure from the same moment (--in_turn: one after the
// other, which first alternating), so that the load of a shared machine
// weighs on both alike; each ratio is taken within a round and summarised
// over the rounds as its median and its spread (_min, _max). A side that
// stalled (0 frames per second) or failed is named in the row's label, with
// its rounds. The frames a camera made come from the simulated camera's
// record (FrameRecord.h); where a build's simulator keeps none for the
// camera, that figure is left out. The change is a gain change (middle and
// low gain in turns), or an exposure change where the camera has no gain
// (the exposure and nine tenths of it in turns).
// Reported per type, each figure of ours beside baseline_<figure>, the
// baseline's (medians over the rounds):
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
// - BM_BusyLiveRate: the 7936 x 6134 cooled camera (4059) live at its
//   shortest exposure (8-bit, bin 1, the whole image), every child pinned to
//   the same two cores that threads of this program keep busy meanwhile
//   (the last two it may run on, or --busy_cores=X,Y): the frames per
//   second, the child's processor time per frame delivered (all its
//   threads, the simulated camera's among them) and the frames the camera
//   made per frame delivered. On two busy cores the simulated camera's own
//   work (each frame made, those the stream drops too) takes a share of the
//   cores the library's threads need, so the rate moves with how the
//   scheduler shares them out; the rounds make up the sample.
// - BM_SetterBesideSingleLoop (type 4045, whose start waits for the camera's
//   first frame after it armed the shot): one thread exposes 100 ms single
//   frames one after another while another sets the gain every 150 ms (the
//   values in turn, each a change that voids the exposure under way), for
//   SETTER_SECONDS, while threads of this program keep every core it may run
//   on busy: the longest a set took (setter_longest_ms; its median over the
//   rounds, and highest_ the longest of all rounds), the longest a set
//   answered after the starts it overlapped returned, or after its call
//   where it overlapped none (setter_past_start_ms: what it waited for
//   besides a start, such as the loop's next read), and the sets made.
// The streamed CCD cameras (890, 899) take single frames only. The generic
// camera (4046) sends a frame every 20 ms whatever the exposure, of the size
// a program gives its simulator (ZSIM_SetGenericCameraFrame): here the
// region set, 1280 x 960 (at 640 x 480 a frame's transfer is short enough
// that a reader restarted at a random moment seldom cuts one); its round
// trip still counts in 300 ms exposures.
// The clock runs at real speed, whatever ZORVEX_TIME_SCALE says: on a
// faster one the host's work (a restart, a large frame's copy) counts for
// more exposures, and some figures then differ. --benchmark_filter picks
// types (type:4001/) or figures (BM_LiveRate): only the children their rows
// need run.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AlternatingRuns.h"
#include "FrameRecord.h"
#include "LibraryInChild.h"

namespace {

constexpr double SINGLE_EXPOSURE_US = 300000, LIVE_EXPOSURE_US = 200000;
// The part of the exposure the change sets in turns on a camera without gain.
constexpr double OTHER_EXPOSURE = 0.9;
// The generic camera's frames, and the region the library is given.
constexpr uint32_t GENERIC_TYPE = 4046, GENERIC_WIDTH = 1280, GENERIC_HEIGHT = 960;
// Single frames before the figures (the first after the open takes
// longer), and those of each figure in a round.
constexpr int WARM_UP_SINGLE = 1, SINGLE_FRAMES = 3;
// Live frames read before the figures, after a rate's re-sending stops,
// and before each change (the stream settled since the last); the changes
// of a round (the rounds make up the sample).
constexpr int WARM_UP_LIVE = 3, SETTLING_FRAMES = 1, FRAMES_BETWEEN_CHANGES = 1, LIVE_CHANGES = 3;
// Seconds of each live rate, and the longest wait for a frame; the first
// after the start waits longer (a large sensor's takes seconds on a busy
// machine) and counts in no figure.
constexpr double RATE_SECONDS = 1.6, FRAME_WAIT_SECONDS = 5, FIRST_FRAME_WAIT_SECONDS = 30;
constexpr int RESEND_MS[] = {0, 50, 500};
// The camera streamed on two busy cores, the frames read before its figures
// (past the frame queue's first pass) and the seconds they take; the
// threads that keep each of the two cores busy.
constexpr uint32_t BUSY_TYPE = 4059;
constexpr int BUSY_WARM_UP_FRAMES = 6;
constexpr double BUSY_RATE_SECONDS = 6;
constexpr int SPINNERS_PER_CORE = 1;
// The setters beside a single-frame loop: the camera, its exposure, the
// time between sets and how long the loop runs.
constexpr uint32_t SETTER_TYPE = 4045;
constexpr double SETTER_EXPOSURE_US = 100000;
constexpr int SETTER_EVERY_MS = 150;
constexpr double SETTER_SECONDS = 20;
// A child's whole run, at most.
constexpr double CHILD_LIMIT_SECONDS = 180;

struct Family {
    uint32_t type;
    bool live;
};
constexpr Family FAMILIES[] = {{4001, true}, {4036, true}, {4028, true}, {4071, true}, {4054, true},
                               {GENERIC_TYPE, true}, {1712899587, true}, {3002, true}, {3015, true},
                               {890, false}, {899, false}};

// What a child measures: single frames, the live figures, the live rate on
// two busy cores, or setters beside a single-frame loop.
enum class Kind { Single, Live, Busy, Setter };
constexpr const char* KIND_NAMES[] = {"single", "live", "busy", "setter"};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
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
        const bool generic = type == GENERIC_TYPE;
        if (generic && api_.ZSIM_SetGenericCameraFrame(GENERIC_WIDTH, GENERIC_HEIGHT, 8) != 0) {
            return failed("the generic camera's frame was refused");
        }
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
        if (generic && api_.SetZORVEXResolution(h_, 0, 0, GENERIC_WIDTH, GENERIC_HEIGHT) != 0) {
            return failed("the region was refused");
        }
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
        // Left unfilled: a large sensor's buffer (hundreds of MB) would take
        // seconds to clear, and a frame touches only its own part.
        buffer_.reset(new uint8_t[api_.GetZORVEXMemLength(h_)]);
        return (api_.SetZORVEXParam(h_, CONTROL_EXPOSETIME, exposure_) == 0 && change(0)) ||
               failed("the settings were refused");
    }

    // Waits for the other build's child where both run at once.
    bool startTogether() { return bench::awaitStart() || failed("the parent gave no start"); }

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
                const int number = bench::frameNumberMod256(buffer_.get(), width_, height_);
                if (number >= 0 && bpp_ == 8 && bench::newestRecorded(recorded(), number, &frame)) {
                    ++identified;
                    before += frame.startMs < calledMs;
                }
            }
            const size_t madeNow = recorded().size();
            const std::string when = changing ? "after_change" : "no_change";
            out_.put(("exposures_" + when).c_str(), exposures / SINGLE_FRAMES);
            if (madeNow > made) out_.put(("made_" + when).c_str(), double(madeNow - made) / SINGLE_FRAMES);
            if (identified > 0) {
                out_.put(("identified_" + when).c_str(), identified);
                out_.put(("began_before_" + when).c_str(), before);
            }
        }
        return true;
    }

    // The live rates, then the first frames after a change.
    bool liveFrames() {
        if (api_.BeginZORVEXLive(h_) != 0) return failed("live video did not start");
        if (!liveFrame(FIRST_FRAME_WAIT_SECONDS)) return failed("no first live frame");
        for (int i = 1; i < WARM_UP_LIVE; ++i) {
            if (!liveFrame()) return failed("no live frame");
        }
        for (int resendMs : RESEND_MS) {
            // Written first: a rate of 0, a stalled stream, is a figure too.
            out_.put(("fps_" + std::to_string(resendMs)).c_str(), liveRate(resendMs));
            for (int i = 0; i < SETTLING_FRAMES; ++i) {
                if (!liveFrame()) return failed("no live frame after the re-sent settings");
            }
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
            const int number = bench::frameNumberMod256(buffer_.get(), width_, height_);
            if (number >= 0 && bpp_ == 8 && bench::newestRecorded(recorded(), number, &frame)) {
                ++identified;
                before += frame.startMs < calledMs;
            }
        }
        out_.put("first_frame_ms", bench::median(firstFrames) * 1e3);
        out_.put("changes", LIVE_CHANGES);
        if (!record_.empty() && !recorded().empty()) {
            out_.put("identified", identified);
            out_.put("began_before", before);
        }
        return true;
    }

    // The gain set every SETTER_EVERY_MS on this thread while another one
    // exposes single frames one after another: the longest set, and the
    // longest a set answered after the starts it overlapped returned (or
    // after its call where it overlapped none).
    bool settersBesideSingleLoop() {
        if (api_.SetZORVEXParam(h_, CONTROL_EXPOSETIME, SETTER_EXPOSURE_US) != 0) {
            return failed("the exposure was refused");
        }
        const auto begin = std::chrono::steady_clock::now();
        const auto msNow = [&] { return secondsSince(begin) * 1e3; };
        std::atomic<bool> stop{false};
        std::mutex startsLock;
        std::vector<std::pair<double, double>> starts;  // call, return
        std::thread loop([&] {
            uint32_t channels = 0;
            while (!stop) {
                const double calledMs = msNow();
                const uint32_t started = api_.ExpZORVEXSingleFrame(h_);
                {
                    const std::lock_guard<std::mutex> hold(startsLock);
                    starts.emplace_back(calledMs, msNow());
                }
                // A voided exposure's read answers an error: the loop goes on.
                if (started == 0 || started == ZORVEX_READ_DIRECTLY) {
                    api_.GetZORVEXSingleFrame(h_, &width_, &height_, &bpp_, &channels, buffer_.get());
                }
            }
        });
        std::vector<std::pair<double, double>> sets;  // call, answer
        bool refused = false;
        while (secondsSince(begin) < SETTER_SECONDS) {
            const auto called = std::chrono::steady_clock::now();
            const double calledMs = msNow();
            refused = !change(1 - value_) || refused;
            sets.emplace_back(calledMs, msNow());
            std::this_thread::sleep_until(called + std::chrono::milliseconds(SETTER_EVERY_MS));
        }
        stop = true;
        loop.join();
        // A set that a start held up answers as that start lets the record
        // go, which may be before the loop's thread sees the start return.
        double longest = 0, pastStart = 0;
        for (const auto& [call, answer] : sets) {
            longest = std::max(longest, answer - call);
            double from = call;
            for (const auto& [startCall, startReturn] : starts) {
                if (startCall < answer && startReturn > from) from = std::min(startReturn, answer);
            }
            pastStart = std::max(pastStart, answer - from);
        }
        out_.put("setter_longest_ms", longest);
        out_.put("setter_past_start_ms", pastStart);
        out_.put("setters", double(sets.size()));
        return !refused || failed("a gain set was refused");
    }

    // At the shortest exposure: the rate, the processor time and the frames
    // made, each per frame delivered.
    bool busyRate() {
        double low = 0, high = 0, step = 0;
        if (api_.GetZORVEXParamMinMaxStep(h_, CONTROL_EXPOSETIME, &low, &high, &step) != 0 ||
            api_.SetZORVEXParam(h_, CONTROL_EXPOSETIME, low) != 0) {
            return failed("the shortest exposure was refused");
        }
        if (api_.BeginZORVEXLive(h_) != 0) return failed("live video did not start");
        if (!liveFrame(FIRST_FRAME_WAIT_SECONDS)) return failed("no first live frame");
        for (int i = 1; i < BUSY_WARM_UP_FRAMES; ++i) {
            if (!liveFrame()) return failed("no live frame");
        }
        const size_t made = recorded().size();
        const double cpu = processorSeconds();
        const auto first = std::chrono::steady_clock::now();
        int frames = 0;
        while (secondsSince(first) < BUSY_RATE_SECONDS) {
            if (!liveFrame()) break;
            ++frames;
        }
        const double seconds = secondsSince(first);
        const double cpuPerFrame = (processorSeconds() - cpu) / std::max(frames, 1);
        const size_t madeNow = recorded().size();
        out_.put("fps_busy", frames / seconds);
        if (frames == 0) return true;
        out_.put("cpu_ms_per_frame", cpuPerFrame * 1e3);
        if (madeNow > made) out_.put("made_per_frame", double(madeNow - made) / frames);
        return true;
    }

private:
    // Of every thread of this process, user and system.
    static double processorSeconds() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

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
               api_.GetZORVEXSingleFrame(h_, &width_, &height_, &bpp_, &channels, buffer_.get()) == 0;
    }

    // Polls for the next live frame, as the header asks; false when none
    // came in `waitSeconds`.
    bool liveFrame(double waitSeconds = FRAME_WAIT_SECONDS) {
        const auto start = std::chrono::steady_clock::now();
        uint32_t channels = 0;
        while (secondsSince(start) < waitSeconds) {
            if (api_.GetZORVEXLiveFrame(h_, &width_, &height_, &bpp_, &channels, buffer_.get()) == 0) return true;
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
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t width_ = 0, height_ = 0, bpp_ = 0;
    double exposure_ = 0;
    bool byGain_ = false;
    double values_[2] = {};
    int value_ = 0;
};

// The core numbers of "X,Y".
std::vector<int> coresIn(const std::string& text) {
    std::vector<int> cores;
    size_t at = 0;
    while (at < text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        cores.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return cores;
}

// Pins the calling thread, and so every thread it makes from then on, to
// `cores`; false when it could not.
bool pinTo(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cores) {
        if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
        CPU_SET(cpu, &set);
    }
    return CPU_COUNT(&set) > 0 && pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// argv: the flag, the library, the result file, "single", "live", "busy" or
// "setter", the type, and for "busy" the cores.
int measureInChild(int argc, char** argv) {
    if (argc < 6) return 2;
    bench::ResultFile out(argv[3]);
    const std::string kind = argv[4];
    // Before the library starts a thread.
    if (kind == KIND_NAMES[int(Kind::Busy)] && (argc != 7 || !pinTo(coresIn(argv[6])))) {
        out.fail("the cores were not taken");
        return 1;
    }
    if (kind != KIND_NAMES[int(Kind::Busy)] && argc != 6) return 2;
    bench::Library api;
    std::string error;
    if (!api.load(argv[2], &error)) {
        out.fail(error);
        return 1;
    }
    const bool single = kind == KIND_NAMES[int(Kind::Single)];
    const bool setter = kind == KIND_NAMES[int(Kind::Setter)];
    const bool busy = kind == KIND_NAMES[int(Kind::Busy)];
    Measurement m(api, out);
    bool ok = m.open(uint32_t(std::strtoul(argv[5], nullptr, 10)), !single && !setter) && m.startTogether();
    if (ok) {
        ok = single ? m.singleFrames() : setter ? m.settersBesideSingleLoop() : busy ? m.busyRate() : m.liveFrames();
    }
    m.close();
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The parent: each figure of ours beside the baseline's, round by round.

const char* const OURS = ZORVEX_LIBRARY_PATH;
int rounds = 3;
bool inTurn = false;
std::string busyCores;  // "X,Y"; empty: the last two this program may run on

const char* baselineLibrary() {
    const char* baseline = std::getenv("ZORVEX_BASELINE_LIBRARY");
    return baseline != nullptr && *baseline != '\0' ? baseline : nullptr;
}

// One child's figures, and why it failed if it did (what it wrote before
// counts).
struct Side {
    bench::Figures figures;
    std::string error;
};
struct Round {
    Side ours, baseline;
};
struct Runs {
    std::vector<Round> rounds;
    std::string error;  // why none ran
};

// Adds what the parent works out of a live child's figures: the first frame
// after a change in frame intervals of the same stream, and each rate as a
// part of the rate with no re-send.
void derive(bench::Figures& f) {
    const auto none = f.find("fps_0");
    if (none == f.end() || none->second <= 0) return;
    const auto first = f.find("first_frame_ms");
    if (first != f.end()) f["intervals"] = first->second * 1e-3 * none->second;
    for (int resend : RESEND_MS) {
        const auto fps = f.find("fps_" + std::to_string(resend));
        if (fps != f.end()) f["to_none_" + std::to_string(resend)] = fps->second / none->second;
    }
}

Side measure(const char* library, const std::vector<std::string>& args, bench::StartLine* line) {
    Side side;
    // mkstemp fills in the Xs: each child records its frames in a file of its own.
    char record[] = "/tmp/zorvex_bench_frames_XXXXXX";
    const int fd = mkstemp(record);
    if (fd < 0) {
        side.error = "no temporary file";
        return side;
    }
    ::close(fd);
    // The one camera the child plugs, on a clock at real speed.
    const std::vector<std::string> env = {std::string("ZORVEX_SIM_FRAME_TIMES=") + record, "ZORVEX_SIM=",
                                          "ZORVEX_TIME_SCALE=1"};
    bench::runChild(library, args, env, CHILD_LIMIT_SECONDS, &side.figures, &side.error, line);
    std::remove(record);
    derive(side.figures);
    return side;
}

// The cores this program may run on.
std::vector<int> coresAllowed() {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    }
    return cores;
}

// The cores of the busy rows: those --busy_cores names, or the last two this
// program may run on (one where it has no more).
std::vector<int> coresOfBusyRows() {
    if (!busyCores.empty()) return coresIn(busyCores);
    const std::vector<int> cores = coresAllowed();
    return std::vector<int>(cores.end() - std::min<size_t>(cores.size(), 2), cores.end());
}

std::string joined(const std::vector<int>& cores) {
    std::string text;
    for (const int cpu : cores) text += (text.empty() ? "" : ",") + std::to_string(cpu);
    return text;
}

// Threads that keep each of `cores` busy while they last: the other work of
// a loaded machine, on the cores a busy row's children are pinned to.
class BusyCores {
public:
    explicit BusyCores(const std::vector<int>& cores) {
        for (const int cpu : cores) {
            for (int i = 0; i < SPINNERS_PER_CORE; ++i) {
                spinners_.emplace_back([this, cpu] {
                    pinTo({cpu});
                    while (!stop_.load(std::memory_order_relaxed)) {
                    }
                });
            }
        }
    }
    ~BusyCores() {
        stop_ = true;
        for (std::thread& t : spinners_) t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// The rounds of one type and kind, shared by its rows.
const Runs& runsOf(uint32_t type, Kind kind) {
    static std::map<std::pair<uint32_t, Kind>, Runs> runs;
    const auto key = std::make_pair(type, kind);
    const auto found = runs.find(key);
    if (found != runs.end()) return found->second;
    Runs& r = runs[key];
    const char* baseline = baselineLibrary();
    if (baseline == nullptr) {
        r.error =
            "no baseline: set ZORVEX_BASELINE_LIBRARY to an earlier build's libzorvex.so "
            "(ZORVEX_BASELINE_LIBRARY=$(scripts/baseline_library.sh) builds 6fc9385's)";
        return r;
    }
    std::vector<std::string> args = {KIND_NAMES[int(kind)], std::to_string(type)};
    std::vector<int> cores;
    if (kind == Kind::Busy) {
        cores = coresOfBusyRows();
        if (cores.empty()) {
            r.error = "no cores to pin to";
            return r;
        }
        args.push_back(joined(cores));
    }
    for (int i = 0; i < rounds; ++i) {
        Round round;
        std::optional<BusyCores> busy;
        if (kind == Kind::Busy) busy.emplace(cores);
        if (kind == Kind::Setter) busy.emplace(coresAllowed());
        if (inTurn) {
            // Which goes first alternates.
            const bool oursFirst = i % 2 == 0;
            (oursFirst ? round.ours : round.baseline) = measure(oursFirst ? OURS : baseline, args, nullptr);
            (oursFirst ? round.baseline : round.ours) = measure(oursFirst ? baseline : OURS, args, nullptr);
        } else {
            // Both open their camera, then measure from the same moment.
            bench::StartLine line(2);
            std::thread alongside([&] { round.baseline = measure(baseline, args, &line); });
            round.ours = measure(OURS, args, &line);
            alongside.join();
        }
        r.rounds.push_back(std::move(round));
    }
    return r;
}

// "round 2", "rounds 1, 3".
std::string inRounds(const std::vector<int>& numbers) {
    std::string text = numbers.size() == 1 ? "round " : "rounds ";
    for (size_t i = 0; i < numbers.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(numbers[i]);
    return text;
}

// One row's figures over the rounds. What failed or stalled goes into the
// row's label, each note with the rounds it holds for.
class Row {
public:
    Row(benchmark::State& state, const Runs& runs) : state_(state), runs_(runs) {
        for (size_t i = 0; i < runs.rounds.size(); ++i) {
            for (const bool ours : {true, false}) {
                const std::string& error = side(i, ours).error;
                if (!error.empty()) note(sideName(ours) + " failed (" + error + ")", i);
            }
        }
    }

    // Figure `name` as `shown` (ours) and baseline_`shown`, medians over the
    // rounds that have it, and, where `ratio` names one, ours over the
    // baseline's taken in each round where both have it: its median as
    // `ratio`, its spread as `ratio`_min and _max. A side whose figure is 0
    // (a stream that stalled) gives that round no ratio and is noted. Ours
    // (the median), or none.
    std::optional<double> compare(const std::string& name, const std::string& ratio = "",
                                  const std::string& shown = "") {
        const std::string as = shown.empty() ? name : shown;
        std::vector<double> ours, baseline, ratios;
        for (size_t i = 0; i < runs_.rounds.size(); ++i) {
            const std::optional<double> o = figure(i, true, name), b = figure(i, false, name);
            if (o) ours.push_back(*o);
            if (b) baseline.push_back(*b);
            if (ratio.empty()) continue;
            if (o && *o == 0) note("ours stalled (" + name + " = 0)", i);
            if (b && *b == 0) note("baseline stalled (" + name + " = 0)", i);
            if (o && b && *o > 0 && *b > 0) ratios.push_back(*o / *b);
        }
        if (!baseline.empty()) state_.counters["baseline_" + as] = bench::median(baseline);
        if (!ratios.empty()) {
            const bench::Spread spread = bench::spreadOf(ratios);
            state_.counters[ratio] = spread.median;
            state_.counters[ratio + "_min"] = spread.low;
            state_.counters[ratio + "_max"] = spread.high;
        }
        if (ours.empty()) return std::nullopt;
        const double median = bench::median(ours);
        state_.counters[as] = median;
        return median;
    }

    // Figure `name` summed over the rounds, of each side.
    void total(const std::string& name) {
        for (const bool ours : {true, false}) {
            std::optional<double> sum;
            for (size_t i = 0; i < runs_.rounds.size(); ++i) {
                if (const std::optional<double> f = figure(i, ours, name)) sum = sum.value_or(0) + *f;
            }
            if (sum) state_.counters[(ours ? "" : "baseline_") + name] = *sum;
        }
    }

    // Figure `name`'s highest over the rounds, of each side, as highest_`name`.
    void highest(const std::string& name) {
        for (const bool ours : {true, false}) {
            std::optional<double> top;
            for (size_t i = 0; i < runs_.rounds.size(); ++i) {
                if (const std::optional<double> f = figure(i, ours, name)) top = std::max(top.value_or(*f), *f);
            }
            if (top) state_.counters[(ours ? "highest_" : "baseline_highest_") + name] = *top;
        }
    }

    // Of the figures `part` and `whole` summed over the rounds, the share
    // `part` makes, of each side.
    void share(const std::string& part, const std::string& whole) {
        for (const bool ours : {true, false}) {
            double p = 0, w = 0;
            for (size_t i = 0; i < runs_.rounds.size(); ++i) {
                p += figure(i, ours, part).value_or(0);
                w += figure(i, ours, whole).value_or(0);
            }
            if (w > 0) state_.counters[(ours ? "" : "baseline_") + part] = p / w;
        }
    }

    // Our figure `name` of any round.
    std::optional<double> any(const std::string& name) const {
        for (size_t i = 0; i < runs_.rounds.size(); ++i) {
            if (const std::optional<double> f = figure(i, true, name)) return f;
        }
        return std::nullopt;
    }

    // The row's time per iteration, ours; the row fails with the notes
    // where ours has none.
    void run(std::optional<double> seconds) {
        std::string label;
        for (const auto& [text, numbers] : notes_) {
            label += (label.empty() ? "" : "; ") + text + " in " + inRounds(numbers);
        }
        if (!seconds) {
            state_.SkipWithError((label.empty() ? "no figure" : label).c_str());
            return;
        }
        for (auto _ : state_) state_.SetIterationTime(*seconds);
        if (!label.empty()) state_.SetLabel(label);
    }

private:
    static std::string sideName(bool ours) { return ours ? "ours" : "baseline"; }

    const Side& side(size_t round, bool ours) const {
        return ours ? runs_.rounds[round].ours : runs_.rounds[round].baseline;
    }

    std::optional<double> figure(size_t round, bool ours, const std::string& name) const {
        const bench::Figures& f = side(round, ours).figures;
        const auto found = f.find(name);
        if (found == f.end()) return std::nullopt;
        return found->second;
    }

    void note(const std::string& text, size_t round) {
        for (auto& [t, numbers] : notes_) {
            if (t == text) {
                if (numbers.back() != int(round) + 1) numbers.push_back(int(round) + 1);
                return;
            }
        }
        notes_.push_back({text, {int(round) + 1}});
    }

    benchmark::State& state_;
    const Runs& runs_;
    std::vector<std::pair<std::string, std::vector<int>>> notes_;
};

// The row's rounds, or none with the row skipped.
const Runs* runsFor(benchmark::State& state, uint32_t type, Kind kind) {
    const Runs& r = runsOf(type, kind);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return nullptr;
    }
    return &r;
}

void BM_SingleFrame(benchmark::State& state, uint32_t type, bool changing) {
    const Runs* r = runsFor(state, type, Kind::Single);
    if (r == nullptr) return;
    Row row(state, *r);
    const std::string when = changing ? "after_change" : "no_change";
    const std::optional<double> exposures = row.compare("exposures_" + when, "ratio_to_baseline");
    row.compare("made_" + when, "made_ratio_to_baseline");
    // The share of the frames delivered that the camera began before the call.
    row.share("began_before_" + when, "identified_" + when);
    if (const auto byGain = row.any("by_gain")) state.counters["change_by_gain"] = *byGain;
    row.run(exposures ? std::optional<double>(*exposures * SINGLE_EXPOSURE_US * 1e-6) : std::nullopt);
}

void BM_LiveRate(benchmark::State& state, uint32_t type, int resendMs) {
    const Runs* r = runsFor(state, type, Kind::Live);
    if (r == nullptr) return;
    Row row(state, *r);
    const std::optional<double> fps = row.compare("fps_" + std::to_string(resendMs), "ratio_to_baseline");
    if (resendMs > 0) row.compare("to_none_" + std::to_string(resendMs), "", "ratio_to_none");
    row.run(fps ? std::optional<double>(*fps > 0 ? 1 / *fps : FRAME_WAIT_SECONDS) : std::nullopt);
}

void BM_FirstLiveFrameAfterChange(benchmark::State& state, uint32_t type) {
    const Runs* r = runsFor(state, type, Kind::Live);
    if (r == nullptr) return;
    Row row(state, *r);
    row.compare("intervals", "ratio_to_baseline");
    const std::optional<double> ms = row.compare("first_frame_ms", "ms_ratio_to_baseline");
    row.total("began_before");
    row.total("identified");
    row.total("changes");
    if (const auto byGain = row.any("by_gain")) state.counters["change_by_gain"] = *byGain;
    row.run(ms ? std::optional<double>(*ms * 1e-3) : std::nullopt);
}

void BM_BusyLiveRate(benchmark::State& state, uint32_t type) {
    const Runs* r = runsFor(state, type, Kind::Busy);
    if (r == nullptr) return;
    Row row(state, *r);
    const std::optional<double> fps = row.compare("fps_busy", "ratio_to_baseline", "fps");
    row.compare("cpu_ms_per_frame", "cpu_ratio_to_baseline");
    row.compare("made_per_frame", "made_ratio_to_baseline");
    row.run(fps ? std::optional<double>(*fps > 0 ? 1 / *fps : FRAME_WAIT_SECONDS) : std::nullopt);
}

void BM_SetterBesideSingleLoop(benchmark::State& state, uint32_t type) {
    const Runs* r = runsFor(state, type, Kind::Setter);
    if (r == nullptr) return;
    Row row(state, *r);
    const std::optional<double> ms = row.compare("setter_longest_ms", "ratio_to_baseline");
    row.highest("setter_longest_ms");
    row.compare("setter_past_start_ms");
    row.highest("setter_past_start_ms");
    row.total("setters");
    row.run(ms ? std::optional<double>(*ms * 1e-3) : std::nullopt);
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
    benchmark::RegisterBenchmark("BM_BusyLiveRate", BM_BusyLiveRate, BUSY_TYPE)
        ->Arg(BUSY_TYPE)->ArgName("type")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SetterBesideSingleLoop", BM_SetterBesideSingleLoop, SETTER_TYPE)
        ->Arg(SETTER_TYPE)->ArgName("type")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

// Takes our own flags out of the command line: --rounds=N, --in_turn,
// --busy_cores=X,Y. False on a bad number of rounds or cores.
bool readFlags(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::atoi(arg.c_str() + std::strlen("--rounds="));
            if (rounds < 1) {
                std::fprintf(stderr, "--rounds takes a whole number from 1\n");
                return false;
            }
        } else if (arg == "--in_turn") {
            inTurn = true;
        } else if (arg.rfind("--busy_cores=", 0) == 0) {
            busyCores = arg.substr(std::strlen("--busy_cores="));
            if (busyCores.empty() || busyCores.find_first_not_of("0123456789,") != std::string::npos) {
                std::fprintf(stderr, "--busy_cores takes core numbers: X,Y\n");
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return true;
}

// What the output's header says of the two builds.
void describeRun() {
    const char* baseline = baselineLibrary();
    benchmark::AddCustomContext("ours", OURS);
    benchmark::AddCustomContext("baseline", baseline != nullptr ? baseline : "none (ZORVEX_BASELINE_LIBRARY)");
    benchmark::AddCustomContext(
        "simulator", "each build's library carries its own simulated cameras: a side's figures come from its own "
                     "build's simulator");
    benchmark::AddCustomContext(
        "rounds", std::to_string(rounds) +
                      (inTurn ? ", the builds one after the other, which first alternating"
                              : ", each build's child opens the camera, then both measure from the same moment") +
                      "; ratios taken in each round: median, _min, _max");
    benchmark::AddCustomContext("busy_cores", joined(coresOfBusyRows()) + ", " +
                                                  std::to_string(SPINNERS_PER_CORE) +
                                                  " spinning thread each while a busy row's children run");
    benchmark::AddCustomContext("setter_busy_cores",
                                joined(coresAllowed()) + ", one spinning thread each while a setter row's children run");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == bench::CHILD_FLAG) return measureInChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!readFlags(&argc, argv) || benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    describeRun();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
