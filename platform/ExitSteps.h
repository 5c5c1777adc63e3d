// What has to happen when the process ends (the library, once loaded, stays
// until then) before the static destructors free what threads still use:
// first the library stops the threads that read from the cameras, then the
// simulated devices leave the bus and their threads end. The steps keep that
// order whichever part registered first.
#pragma once

namespace platform {

enum class ExitStage { Library, Devices };

// Runs `step` once at exit, after every step of an earlier stage. Each
// registration also registers the runner with atexit, so all steps run at
// the place of the latest registration: ahead of the destructors of
// everything constructed before any of them registered.
void addExitStep(ExitStage stage, void (*step)());

}  // namespace platform
