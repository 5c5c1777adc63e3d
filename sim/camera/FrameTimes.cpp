#include "sim/camera/FrameTimes.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/Clock.h"

namespace sim {

void noteExposureStart(uint32_t n, double startMs) {
    static const char* const path = std::getenv("ZORVEX_SIM_FRAME_TIMES");
    if (path == nullptr || *path == '\0') return;
    static std::mutex mutex;
    const double agoMs = (platform::clock::nowMs() - startMs) / platform::clock::scale();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count() - agoMs;
    std::lock_guard<std::mutex> lock(mutex);
    if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%" PRIu32 " %.3f\n", n, wallMs);
        std::fclose(out);
    }
}

}  // namespace sim
