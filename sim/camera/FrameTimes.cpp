#include "sim/camera/FrameTimes.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/Clock.h"

namespace sim {
namespace {

// Frames kept for the tests in process: a test looks each picture up here,
// and a sped-up clock on a starved host sends thousands between a read and
// its look-up; a bounded memory on a long stream.
constexpr size_t kFramesKept = 65536;

// Never destroyed: a camera thread may still send a frame while the
// process exits.
std::mutex& recordMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}
std::deque<FrameTime>& kept() {
    static std::deque<FrameTime>* const frames = new std::deque<FrameTime>;
    return *frames;
}

void appendToFile(uint32_t n, double startMs) {
    static const char* const path = std::getenv("ZORVEX_SIM_FRAME_TIMES");
    if (path == nullptr || *path == '\0') return;
    const double agoMs = (platform::clock::nowMs() - startMs) / platform::clock::scale();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count() - agoMs;
    if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%" PRIu32 " %.3f\n", n, wallMs);
        std::fclose(out);
    }
}

}  // namespace

void noteExposure(uint32_t n, double startMs, double lengthMs, double exposedMs) {
    std::lock_guard<std::mutex> lock(recordMutex());
    std::deque<FrameTime>& frames = kept();
    if (frames.size() == kFramesKept) frames.pop_front();
    frames.push_back({n, startMs, lengthMs, exposedMs < 0 ? lengthMs : exposedMs});
    appendToFile(n, startMs);
}

bool frameTime(uint32_t n, FrameTime* out) {
    std::lock_guard<std::mutex> lock(recordMutex());
    const std::deque<FrameTime>& frames = kept();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->frame == n) {
            *out = *it;
            return true;
        }
    }
    return false;
}

void forgetExposures() {
    std::lock_guard<std::mutex> lock(recordMutex());
    kept().clear();
}

}  // namespace sim
