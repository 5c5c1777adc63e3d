#include "platform/ExitSteps.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Steps {
    std::mutex mutex;
    std::vector<std::pair<ExitStage, void (*)()>> pending;
};

// Never destroyed: the runner may be the last exit handler.
Steps& steps() {
    static Steps* s = new Steps;
    return *s;
}

// The first runner at exit takes every step; the later ones find none.
void runPending() {
    std::vector<std::pair<ExitStage, void (*)()>> now;
    {
        const std::lock_guard<std::mutex> lock(steps().mutex);
        now.swap(steps().pending);
    }
    std::stable_sort(now.begin(), now.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& step : now) step.second();
}

}  // namespace

void addExitStep(ExitStage stage, void (*step)()) {
    {
        const std::lock_guard<std::mutex> lock(steps().mutex);
        steps().pending.emplace_back(stage, step);
    }
    std::atexit(runPending);
}

}  // namespace platform
