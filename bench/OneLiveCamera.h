// The one simulated camera of a live benchmark program: plugged, found,
// opened, set up and streaming through the exports on a fast platform clock
// (the library starts once per process, so main starts it once for all the
// benchmarks), read a delivered frame at a time.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "platform/Clock.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/SimBus.h"
#include "zorvex.h"

namespace bench {

class OneLiveCamera {
public:
    // `setUp` takes the opened camera to the delivered frames' geometry.
    OneLiveCamera(uint32_t type, uint32_t width, uint32_t height, uint32_t bits,
                  std::function<bool(zorvex_handle*)> setUp)
        : type_(type), width_(width), height_(height), bits_(bits), setUp_(std::move(setUp)) {}
    // Frames of the image and depth GetZORVEXChipInfo reports once set up.
    OneLiveCamera(uint32_t type, std::function<bool(zorvex_handle*)> setUp)
        : OneLiveCamera(type, 0, 0, 0, std::move(setUp)) {}

    // Once stopped, a camera (this or another) can start again.
    bool start(double clockScale) {
        platform::clock::setScale(clockScale);
        if (!sim::plugCamera(type_, "") || InitZORVEXResource() != 0 || ScanZORVEX() != 1) return false;
        char id[ZORVEX_ID_LENGTH] = {};
        if (GetZORVEXId(0, id) != 0) return false;
        h_ = OpenZORVEX(id);
        if (h_ == nullptr || !setUp_(h_)) return false;
        if (width_ == 0) {
            double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
            if (GetZORVEXChipInfo(h_, &chipw, &chiph, &width_, &height_, &pixelw, &pixelh, &bits_) != 0) return false;
        }
        output_.assign(GetZORVEXMemLength(h_), 0);
        return BeginZORVEXLive(h_) == 0;
    }

    // Polls until a frame is delivered; false when none came in a while or
    // it is not of the set-up's geometry.
    bool readFrame() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        uint32_t w = 0, h = 0, bpp = 0, channels = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (GetZORVEXLiveFrame(h_, &w, &h, &bpp, &channels, output_.data()) == 0) {
                return w == width_ && h == height_ && bpp == bits_;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Past the frame dropped after a change, until the queue's ring has been
    // written all round; false (and the benchmark skipped) when none came.
    bool warmUp(benchmark::State& state) {
        for (int i = 0; i < 4; ++i) {
            if (!readFrame()) {
                state.SkipWithError("no live frame");
                return false;
            }
        }
        return true;
    }

    zorvex_handle* handle() const { return h_; }
    size_t frameBytes() const { return size_t(width_) * height_ * bits_ / 8; }

    void stop() {
        if (h_ != nullptr) {
            StopZORVEXLive(h_);
            CloseZORVEX(h_);
            h_ = nullptr;
        }
        ReleaseZORVEXResource();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

private:
    uint32_t type_, width_, height_, bits_;
    std::function<bool(zorvex_handle*)> setUp_;
    zorvex_handle* h_ = nullptr;
    std::vector<uint8_t> output_;
};

// The whole main of a program on one live camera: the camera started, the
// benchmarks run, the camera stopped.
inline int runOnLiveCamera(int argc, char** argv, OneLiveCamera& camera, double clockScale) {
    if (!initialize(&argc, argv)) return 1;
    if (!camera.start(clockScale)) {
        camera.stop();
        std::fprintf(stderr, "the simulated camera did not stream\n");
        return 1;
    }
    run();
    camera.stop();
    return 0;
}

}  // namespace bench
