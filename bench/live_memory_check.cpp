// A night's live video and the process's memory: one simulated camera (type
// 4071 by default, the cooled 1624 x 1136 camera over USB 3) streams its
// whole live image at its shortest exposure on a clock run faster than real
// time, so that the host sets the pace, and a frame is read as soon as it
// comes, as a capture program reads them, for as many frames as an hour at
// the camera's own rate brings (140 a second), or for --seconds of real
// time. A long-run check, not part of the test suite: it takes the better
// part of an hour.
// Printed every --every seconds of real time: the frames read, their rate,
// the resident set and its anonymous part, and the transfers the simulated
// camera's request log has taken in and dropped. At the end: the resident
// set once the first --settle seconds have passed against the last one; the
// program answers 1 when it grew by more than --slack MiB.
//   bench_live_memory_check [--type=N] [--frames=N] [--seconds=S] [--scale=S] [--every=S] [--settle=S]
//                           [--slack=MIB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "LongRunCheck.h"
#include "OneLiveCamera.h"
#include "sim/bus/SimBus.h"

namespace {

struct Options {
    double type = 4071;
    double frames = 140.0 * 3600;
    double seconds = 1e12;
    double scale = 20;
    double every = 30;
    double settle = 300;
    double slack = 4;
};

bool parse(int argc, char** argv, Options* o) {
    return bench::readOptions(argc, argv,
                              {{"--type", &o->type}, {"--frames", &o->frames}, {"--seconds", &o->seconds},
                               {"--scale", &o->scale}, {"--every", &o->every}, {"--settle", &o->settle},
                               {"--slack", &o->slack}});
}

// Live mode, bin 1, the whole live image at the shortest exposure.
bool wholeImageAtFullRate(zorvex_handle* h) {
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0, low = 0, high = 0, step = 0;
    uint32_t width = 0, height = 0, bits = 0;
    return SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE) == 0 && InitZORVEX(h) == 0 && SetZORVEXBinMode(h, 1, 1) == 0 &&
           GetZORVEXChipInfo(h, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bits) == 0 &&
           SetZORVEXResolution(h, 0, 0, width, height) == 0 &&
           GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &low, &high, &step) == 0 &&
           SetZORVEXParam(h, CONTROL_EXPOSETIME, low) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return 2;
    const auto type = static_cast<uint32_t>(o.type);
    bench::OneLiveCamera camera(type, wholeImageAtFullRate);
    if (!camera.start(o.scale)) {
        camera.stop();
        std::fprintf(stderr, "the simulated camera did not stream\n");
        return 2;
    }
    const sim::RequestLog& log = sim::SimBus::instance().devices().at(0)->log();
    std::printf("type %u, %.0f frames on a clock %.0f times faster\n", type, o.frames, o.scale);
    std::printf("%8s %10s %8s %10s %10s %12s %12s\n", "real_s", "frames", "fps", "rss_mib", "anon_mib",
                "transfers", "log_dropped");
    const auto begin = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    double next = 0, settled = -1, settledRss = 0, lastRss = 0, lastAt = 0;
    uint64_t frames = 0, framesAtLast = 0;
    bool streaming = true;
    bool done = false;
    while (!done && (streaming = camera.readFrame())) {
        ++frames;
        const double now = since();
        done = double(frames) >= o.frames || now >= o.seconds;
        if (now < next && !done) continue;
        lastRss = bench::residentMiB();
        std::printf("%8.0f %10llu %8.1f %10.1f %10.1f %12zu %12zu\n", now, static_cast<unsigned long long>(frames),
                    double(frames - framesAtLast) / std::max(now - lastAt, 1e-9), lastRss, bench::anonymousMiB(),
                    log.count(sim::LogEntry::Kind::BulkIn), log.dropped());
        std::fflush(stdout);
        if (settled < 0 && now >= o.settle) {
            settled = now;
            settledRss = lastRss;
        }
        framesAtLast = frames;
        lastAt = now;
        next = now + o.every;
    }
    camera.stop();
    if (!streaming) {
        std::fprintf(stderr, "no frame came after %llu\n", static_cast<unsigned long long>(frames));
        return 2;
    }
    if (settled < 0) {
        std::printf("the run ended before %.0f s: nothing to compare\n", o.settle);
        return 0;
    }
    const double growth = lastRss - settledRss;
    std::printf("resident set %.1f MiB at %.0f s, %.1f MiB at %.0f s: %+.1f MiB (slack %.1f)\n", settledRss, settled,
                lastRss, lastAt, growth, o.slack);
    return growth > o.slack ? 1 : 0;
}
