// Returns the plug-in's process-wide state to how the library loads it, so
// that one test can play several host sessions.
#pragma once

namespace test {

// Library not started, no camera listed, version text empty, the platform's
// performance counter as exposure clock.
void resetPluginProcessState();

}  // namespace test
