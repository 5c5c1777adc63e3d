// A capture program that ends without closing its camera: it plugs a
// simulated camera, opens it, reads a single frame (and, asked to, starts
// live video and reads a live frame), calls ZORVEXQuit and returns from
// main while the camera still streams. It sees the exported API only.
//
//     zorvex_exit_child TYPE single|live [no-quit]
//
// no-quit returns from main without ZORVEXQuit.
// Exit status 0 after a clean end; a step that fails exits with its number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "zorvex.h"
#include "zorvex_sim.h"

namespace {

constexpr double EXPOSURE_US = 1000;
// The single-frame limit is platform time, which the test runs very fast;
// a frame that does not come is asked for again.
constexpr uint32_t SINGLE_FRAME_LIMIT_MS = 2000000;
constexpr int SINGLE_FRAME_ATTEMPTS = 3;
constexpr auto LIVE_PATIENCE = std::chrono::seconds(60);

int fail(int step, const char* what) {
    std::fprintf(stderr, "step %d failed: %s\n", step, what);
    return step;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail(1, "usage: zorvex_exit_child TYPE single|live [no-quit]");
    const uint32_t type = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const bool live = std::strcmp(argv[2], "live") == 0;
    const bool quit = argc < 4 || std::strcmp(argv[3], "no-quit") != 0;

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

    std::vector<uint8_t> frame(GetZORVEXMemLength(h));
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    bool single = false;
    for (int attempt = 0; attempt < SINGLE_FRAME_ATTEMPTS && !single; ++attempt) {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        single = (started == 0 || started == ZORVEX_READ_DIRECTLY) &&
                 GetZORVEXSingleFrame(h, &width, &height, &bpp, &channels, frame.data()) == 0;
    }
    if (!single) return fail(9, "single frame");
    if (live) {
        if (BeginZORVEXLive(h) != 0) return fail(10, "BeginZORVEXLive");
        const auto until = std::chrono::steady_clock::now() + LIVE_PATIENCE;
        while (GetZORVEXLiveFrame(h, &width, &height, &bpp, &channels, frame.data()) != 0) {
            if (std::chrono::steady_clock::now() > until) return fail(11, "GetZORVEXLiveFrame");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (quit) ZORVEXQuit();
    return 0;
}
