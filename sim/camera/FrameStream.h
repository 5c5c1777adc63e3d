// The generated stream of a simulated camera: whole frames of a format
// family, each sent as one run that the host's transfers cut at the run's
// end (the short or zero-length packet), nothing between runs.
//
//   run = lead bytes | image | ending block
//
// The image is width x height samples of coordinate-encoded pixels
// (sim/PixelCode.h, 16-bit samples little-endian), cut or zero-padded to
// frameLength() - lead bytes. The lead holds the frame number big-endian in
// its last bytes. Endings: "AA 11 CC EE T" (T the sensor temperature) or
// "EE 11 DD 22".
//
// Frames are built once into shared storage and pushed without copying;
// frame n carries the pixels of frame number n modulo the frames built.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "sim/bus/UsbCamera.h"

namespace sim {

struct FrameFormat {
    enum class Ending { Aa, Ee };

    // The AA family: images padded to whole 512 KiB transfers when `padded`.
    static FrameFormat aa(uint32_t width, uint32_t height, uint32_t depth, bool padded, uint8_t temperature);
    // The EE family with `lead` bytes before the image (0, or 4 for cameras
    // whose image the host takes from the run's fifth byte).
    static FrameFormat ee(uint32_t width, uint32_t height, uint32_t depth, uint32_t lead);

    Ending ending = Ending::Ee;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 16;  // 8 or 16
    bool padded = false;
    uint32_t lead = 0;
    uint8_t temperature = 0;

    // The host's frame length: width * height * depth / 8, rounded up to
    // 512 KiB when padded.
    size_t frameLength() const;
    size_t endingLength() const { return ending == Ending::Aa ? 5 : 4; }
    size_t runLength() const { return frameLength() + endingLength(); }
};

class FrameStream {
public:
    // Builds `distinctFrames` frames (at least 1).
    FrameStream(const FrameFormat& format, uint32_t distinctFrames);
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    const FrameFormat& format() const { return format_; }
    // The bytes of run n (frame number n modulo the frames built).
    const uint8_t* run(uint32_t n) const;

    // Pushes the next `count` runs onto the endpoint now.
    void push(InEndpoint& endpoint, uint32_t count);

    // Feeds the camera's streaming endpoint (its first bulk IN) until
    // `count` runs went out (0: without end). With a rate of 0 a run is made
    // whenever the endpoint runs dry; with a rate, runs go out at that many
    // per second of the platform clock, and a run that finds two runs still
    // unread is dropped (a camera whose buffer is full). False when the
    // camera has no streaming endpoint. One attachment at a time.
    bool attach(std::shared_ptr<UsbCamera> camera, uint32_t count, double framesPerSecond);
    // Stops feeding; runs already queued stay.
    void detach();

    // Run numbers used so far (a run dropped by the pacing uses its number).
    uint32_t sent() const { return state_->next.load(); }

    // The first bulk-IN endpoint of the camera's descriptors; null without one.
    static InEndpoint* streamEndpoint(UsbCamera& camera);

private:
    struct State {
        std::shared_ptr<const std::vector<uint8_t>> storage;
        size_t runLength = 0;
        uint32_t distinct = 1;
        std::atomic<uint32_t> next{0};
        std::atomic<uint32_t> limit{0};  // 0: none
        std::atomic<bool> stopping{false};
        // Claims the next run number; false when the limit is reached.
        bool claim(uint32_t* n);
        void pushRun(InEndpoint& endpoint, uint32_t n) const;
    };

    FrameFormat format_;
    std::shared_ptr<State> state_;
    std::shared_ptr<UsbCamera> camera_;
    InEndpoint* endpoint_ = nullptr;
    std::thread pacer_;
};

}  // namespace sim
