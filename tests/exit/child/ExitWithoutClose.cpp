// A capture program that ends without closing its camera: it plugs a
// simulated camera, opens it, reads a single frame, then ends in one of
// these ways while the camera still works:
//
//     zorvex_exit_child TYPE single|live [no-quit]
//     zorvex_exit_child TYPE exit-during-read
//     zorvex_exit_child TYPE exit-in-callback live|single
//
// single and live call ZORVEXQuit (unless no-quit) and return from main,
// live after starting live video and reading a live frame;
// exit-during-read calls exit on the main thread while another thread waits
// in GetZORVEXSingleFrame for a long exposure; exit-in-callback calls exit
// inside the callback of an asynchronous live frame (or single frame) on
// the library's thread, while the main thread waits.
// It sees the exported API only. Exit status 0 after a clean end; a step
// that fails exits with its number.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zorvex.h"
#include "zorvex_sim.h"

namespace {

constexpr double EXPOSURE_US = 1000;
constexpr double WAITED_EXPOSURE_US = 600e6;  // clipped to the camera's range
// The single-frame limit is platform time, which the test runs very fast;
// a frame that does not come is asked for again.
constexpr uint32_t SINGLE_FRAME_LIMIT_MS = 2000000;
constexpr int SINGLE_FRAME_ATTEMPTS = 3;
constexpr auto PATIENCE = std::chrono::seconds(60);
// Real time the reading thread gets to be waiting inside the read.
constexpr auto INTO_THE_READ = std::chrono::milliseconds(50);
constexpr uint32_t SMALL_REGION = 512;

int fail(int step, const char* what) {
    std::fprintf(stderr, "step %d failed: %s\n", step, what);
    return step;
}

struct Frame {
    std::vector<uint8_t> data;
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
};

// Never freed: a thread may still read into it while the process ends.
Frame* const frame = new Frame;

bool takeSingle(zorvex_handle* h, Frame& f) {
    for (int attempt = 0; attempt < SINGLE_FRAME_ATTEMPTS; ++attempt) {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        if ((started == 0 || started == ZORVEX_READ_DIRECTLY) &&
            GetZORVEXSingleFrame(h, &f.width, &f.height, &f.bpp, &f.channels, f.data.data()) == 0) {
            return true;
        }
    }
    return false;
}

bool liveFrame(zorvex_handle* h, Frame& f) {
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    while (GetZORVEXLiveFrame(h, &f.width, &f.height, &f.bpp, &f.channels, f.data.data()) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The main thread calls exit while `reader` waits for a long exposure.
int exitDuringRead(zorvex_handle* h, Frame& f) {
    double lowest = 0, highest = 0, step = 0;
    if (GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &lowest, &highest, &step) != 0) return fail(12, "range");
    if (SetZORVEXParam(h, CONTROL_EXPOSETIME, WAITED_EXPOSURE_US < highest ? WAITED_EXPOSURE_US : highest) != 0) {
        return fail(12, "long exposure");
    }
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        if (started != 0 && started != ZORVEX_READ_DIRECTLY) return;
        reading = true;
        GetZORVEXSingleFrame(h, &f.width, &f.height, &f.bpp, &f.channels, f.data.data());
    });
    reader.detach();
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    while (!reading.load()) {
        if (std::chrono::steady_clock::now() > until) return fail(13, "the exposure did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(INTO_THE_READ);
    std::exit(0);
}

uint32_t exitOnFrame(zorvex_handle*, uint32_t event, uint64_t, void*) {
    if (event == ZORVEX_EVENT_LIVEFRAME || event == ZORVEX_EVENT_SINGLEFRAME) std::exit(0);
    return 0;
}

// The callback calls exit on the library's thread; the main thread waits.
int exitInCallback(zorvex_handle* h, Frame& f, bool live) {
    if (SetZORVEXCallBack(exitOnFrame, 1) != 0) return fail(14, "SetZORVEXCallBack");
    if (live) {
        if (BeginZORVEXLive(h) != 0) return fail(15, "BeginZORVEXLive");
        GetZORVEXLiveFrame(h, &f.width, &f.height, &f.bpp, &f.channels, f.data.data());
    } else {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        if (started != 0 && started != ZORVEX_READ_DIRECTLY) return fail(15, "ExpZORVEXSingleFrame");
        GetZORVEXSingleFrame(h, &f.width, &f.height, &f.bpp, &f.channels, f.data.data());
    }
    std::this_thread::sleep_for(PATIENCE);
    std::_Exit(fail(16, "no frame came to the callback"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail(1, "usage: zorvex_exit_child TYPE single|live|exit-during-read|exit-in-callback ...");
    const uint32_t type = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::string mode = argv[2];
    const std::string option = argc > 3 ? argv[3] : "";

    if (ZSIM_PlugCamera(type, nullptr) != 0) return fail(2, "ZSIM_PlugCamera");
    if (InitZORVEXResource() != 0) return fail(3, "InitZORVEXResource");
    if (ScanZORVEX() != 1) return fail(4, "ScanZORVEX");
    char id[32] = {};
    if (GetZORVEXId(0, id) != 0) return fail(5, "GetZORVEXId");
    zorvex_handle* h = OpenZORVEX(id);
    if (h == nullptr) return fail(6, "OpenZORVEX");
    if (InitZORVEX(h) != 0) return fail(7, "InitZORVEX");
    if (SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US) != 0) return fail(8, "SetZORVEXParam");
    if (SetZORVEXSingleFrameTimeOut(h, SINGLE_FRAME_LIMIT_MS) != 0) return fail(8, "SetZORVEXSingleFrameTimeOut");

    Frame& f = *frame;
    f.data.resize(GetZORVEXMemLength(h));
    const bool exitsWhileWorking = mode == "exit-during-read" || mode == "exit-in-callback";
    // Small frames keep a large sensor's runs short; a camera that refuses the region keeps its image.
    if (exitsWhileWorking) SetZORVEXResolution(h, 0, 0, SMALL_REGION, SMALL_REGION);
    if (!takeSingle(h, f)) return fail(9, "single frame");
    if (mode == "exit-during-read") return exitDuringRead(h, f);
    if (mode == "exit-in-callback") return exitInCallback(h, f, option != "single");
    if (mode == "live") {
        if (BeginZORVEXLive(h) != 0) return fail(10, "BeginZORVEXLive");
        if (!liveFrame(h, f)) return fail(11, "GetZORVEXLiveFrame");
    }
    if (option != "no-quit") ZORVEXQuit();
    return 0;
}
