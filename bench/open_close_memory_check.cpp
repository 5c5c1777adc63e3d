// A program that opens a camera again and again, and the process's memory:
// a simulated camera (--type, or in turn 3002, the USB 2 camera, and 4071,
// the cooled USB 3 camera, each in a process of its own: what one frees
// would hide what the next grows) is plugged and found once, then opened,
// initialised and closed --cycles times on a clock run --scale times faster.
// A long-run check, not part of the test suite: it takes some minutes.
// Printed every --every cycles: the resident set and its anonymous part (every
// heap arena), and the entries the simulated device's request log has taken
// in and dropped. At the end of each camera: the resident set once its
// first --settle cycles have passed and the request log is full (until then
// the log grows by design) against the last one, and the growth a cycle; the
// program answers 1 when a camera's grew by more than --slack MiB.
//   bench_open_close_memory_check [--type=N] [--cycles=N] [--scale=S] [--every=N] [--settle=N] [--slack=MIB]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LongRunCheck.h"
#include "platform/Clock.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/SimBus.h"
#include "zorvex.h"

namespace {

struct Options {
    double type = 0;  // 0: 3002, then 4071, each in a child
    double cycles = 10000;
    double scale = 20;
    double every = 500;
    double settle = 200;
    double slack = 1;
};

bool parse(int argc, char** argv, Options* o) {
    return bench::readOptions(argc, argv,
                              {{"--type", &o->type}, {"--cycles", &o->cycles}, {"--scale", &o->scale},
                               {"--every", &o->every}, {"--settle", &o->settle}, {"--slack", &o->slack}}) &&
           o->every >= 1;
}

// One open, init and close of the camera found first.
bool cycle() {
    char id[ZORVEX_ID_LENGTH] = {};
    if (GetZORVEXId(0, id) != 0) return false;
    zorvex_handle* h = OpenZORVEX(id);
    if (h == nullptr) return false;
    const bool initialised = InitZORVEX(h) == 0;
    CloseZORVEX(h);
    return initialised;
}

// The camera's whole run; false when it grew past the slack or a cycle failed.
bool runCamera(uint32_t type, const Options& o) {
    std::printf("type %u, %.0f open/init/close cycles on a clock %.0f times faster\n", type, o.cycles, o.scale);
    std::printf("%8s %10s %10s %12s %12s\n", "cycles", "rss_mib", "anon_mib", "log_entries", "log_dropped");
    std::shared_ptr<sim::SimDevice> device = sim::plugCamera(type, "");
    if (!device || InitZORVEXResource() != 0 || ScanZORVEX() != 1) {
        std::fprintf(stderr, "type %u: the simulated camera was not found\n", type);
        return false;
    }
    const sim::RequestLog& log = device->log();
    const auto entries = [&] {
        size_t n = 0;
        for (int k = 0; k <= static_cast<int>(sim::LogEntry::Kind::Policy); ++k) {
            n += log.count(static_cast<sim::LogEntry::Kind>(k));
        }
        return n;
    };
    const auto cycles = static_cast<uint64_t>(o.cycles), every = static_cast<uint64_t>(o.every);
    uint64_t done = 0, settled = 0;
    double settledRss = 0, lastRss = 0;
    bool ok = true;
    while (done < cycles && (ok = cycle())) {
        ++done;
        if (done % every != 0 && done != cycles) continue;
        lastRss = bench::residentMiB();
        std::printf("%8llu %10.1f %10.1f %12zu %12zu\n", static_cast<unsigned long long>(done), lastRss,
                    bench::anonymousMiB(), entries(), log.dropped());
        std::fflush(stdout);
        if (settled == 0 && double(done) >= o.settle && log.dropped() > 0) {
            settled = done;
            settledRss = lastRss;
        }
    }
    ReleaseZORVEXResource();
    sim::SimBus::instance().unplugAll();
    if (!ok) {
        std::fprintf(stderr, "type %u: cycle %llu failed\n", type, static_cast<unsigned long long>(done + 1));
        return false;
    }
    if (settled == 0 || settled == done) {
        std::printf("type %u: the run ended before it settled (the request log full): nothing to compare\n", type);
        return true;
    }
    const double growth = lastRss - settledRss;
    std::printf("type %u: resident set %.1f MiB after %llu cycles, %.1f MiB after %llu: %+.1f MiB, %+.2f kB a "
                "cycle (slack %.1f MiB)\n",
                type, settledRss, static_cast<unsigned long long>(settled), lastRss,
                static_cast<unsigned long long>(done), growth, growth * 1024 / double(done - settled), o.slack);
    return growth <= o.slack;
}

// This program again on one camera, with the same arguments; its answer.
int runChild(uint32_t type, int argc, char** argv) {
    const std::string typeArg = "--type=" + std::to_string(type);
    std::vector<char*> args{argv[0], const_cast<char*>(typeArg.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        std::fprintf(stderr, "type %u: the child did not end by itself\n", type);
        return 2;
    }
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return 2;
    if (o.type <= 0) {
        int answer = 0;
        for (uint32_t type : {3002u, 4071u}) answer = std::max(answer, runChild(type, argc, argv));
        return answer;
    }
    platform::clock::setScale(o.scale);
    const bool flat = runCamera(static_cast<uint32_t>(o.type), o);
    platform::clock::setScale(1);
    return flat ? 0 : 1;
}
