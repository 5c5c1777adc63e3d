// Helpers of the stream tests: runs cut into transfers the way the host's
// 512 KiB transfers cut them, a camera object for the record, and checks of
// queued frames against the coordinate-encoded pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/CYDEV.h"
#include "sdk/ZRVBASE.h"
#include "sim/camera/FrameStream.h"
#include "tests/support/FramePattern.h"
#include "transport/CMOSDLL.h"
#include "core/UsbStreamReader.h"

namespace streamtest {

using Bytes = std::vector<uint8_t>;

// A handle the library passes through untouched.
inline char handleToken;
inline void* const kHandle = &handleToken;

constexpr uint16_t kVendor = 0x1618;

// The camera object of a record: only its assembly-buffer size matters here.
class TestCamera : public ZRVBASE {
public:
    explicit TestCamera(uint32_t memory) : memory_(memory) {}
    uint32_t GetChipMemoryLength() override { return memory_; }

private:
    uint32_t memory_;
};

// The transfers a run arrives in: whole 512 KiB transfers, then the rest.
inline std::vector<Bytes> cut(const uint8_t* run, size_t length) {
    std::vector<Bytes> transfers;
    for (size_t at = 0; at < length; at += USB_TRANSFER_SIZE) {
        const size_t n = std::min<size_t>(USB_TRANSFER_SIZE, length - at);
        transfers.emplace_back(run + at, run + at + n);
    }
    return transfers;
}

inline std::vector<Bytes> cut(const sim::FrameStream& stream, uint32_t n) {
    return cut(stream.run(n), stream.format().runLength());
}

inline void parse(uint32_t index, const std::vector<Bytes>& transfers) {
    for (const Bytes& t : transfers) QCamImageParsing(index, t.data(), static_cast<uint32_t>(t.size()));
}

// The frame number a queued image was made from, judged by its first pixel;
// checks every pixel of the image against that frame number and the padding
// behind it. `image` bytes of the frame carry pixels (the rest of the frame
// is padding or, for cameras with a lead, the ending block).
inline void expectPixels(const Bytes& frame, const sim::FrameFormat& f, uint32_t frameNumber, size_t image) {
    const size_t bytesPerSample = f.depth == 8 ? 1 : 2;
    const size_t samples = std::min<size_t>(size_t(f.width) * f.height, image / bytesPerSample);
    size_t wrong = 0;
    for (size_t i = 0; i < samples; ++i) {
        const uint32_t x = static_cast<uint32_t>(i % f.width), y = static_cast<uint32_t>(i / f.width);
        const uint32_t got = bytesPerSample == 1 ? frame[i] : uint32_t(frame[2 * i] | frame[2 * i + 1] << 8);
        const uint32_t want = bytesPerSample == 1 ? test::pixel8(x, y, frameNumber) : test::pixel16(x, y, frameNumber);
        if (got != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " = " << got << " want " << want;
    }
    EXPECT_EQ(wrong, 0u) << "frame " << frameNumber;
    for (size_t i = samples * bytesPerSample; i < image; ++i) {
        if (frame[i] != 0) {
            ADD_FAILURE() << "padding byte " << i << " = " << int(frame[i]);
            break;
        }
    }
}

// Installs a thread launcher for the test's lifetime (null: the default).
class LauncherScope {
public:
    explicit LauncherScope(IoThreadLauncher launcher) { SetIoThreadLauncher(launcher); }
    ~LauncherScope() { SetIoThreadLauncher(nullptr); }
};

// A launcher that reports a thread but runs nothing: the test itself plays
// the I/O thread.
inline bool inertLauncher(std::function<void()>, uintptr_t* id) {
    *id = 1;
    return true;
}

inline bool failingLauncher(std::function<void()>, uintptr_t*) { return false; }

// Leaves the record as a test found it: no stream, no buffers, no camera.
inline void clearRecord(uint32_t index) {
    CYDEV& d = cydev[index];
    d.Live = 0;
    d.ioThreadRunning = 0;
    ReleaseAsyQCamBuffer(index);
    d.imagequeue.Free();
    d.asyncio = nullptr;
    d.qcam = nullptr;
    d.handle = nullptr;
}

// Queue size as the model factory sizes it for a sensor of w x h.
inline uint32_t queueSizeFor(uint32_t w, uint32_t h) { return (w + 100) * (h + 100) * 4; }

}  // namespace streamtest
