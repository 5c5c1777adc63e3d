#include "tests/support/PluginProcess.h"

#include <cstring>

#include "x2plugin/ExposureClock.h"
#include "x2plugin/ProcessState.h"

namespace test {

void resetPluginProcessState() {
    std::lock_guard<std::mutex> lock(x2::g_ProcessTextLock);
    x2::g_SdkStarted = 0;
    x2::g_CameraCount = 0;
    std::memset(x2::g_CameraIds, 0, sizeof x2::g_CameraIds);
    std::memset(x2::g_VersionText, 0, sizeof x2::g_VersionText);
    x2::setPerformanceCounter(nullptr);
}

}  // namespace test
