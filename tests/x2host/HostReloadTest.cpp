// A host that unloads the plug-in after a link and loads it again in the
// same process: no thread of the library, those of the simulated cameras
// included, runs on in unmapped code, and the library loaded again links
// and exposes as it did the first time. One row for each kind of simulated
// camera that runs a clock of its own.
#include "tests/x2host/HostSession.h"

namespace {

using namespace x2host;

class HostUnload : public HostSessionPerCamera {
protected:
    // Link, one exposure read into the host's buffer, then another one the
    // host leaves running when it deletes the camera object and unloads the
    // plug-in (the user quits). A thread left running in the unmapped code,
    // as the simulated camera ending that exposure, would end the process
    // within the pause after the unload.
    void sessionThenUnload() {
        ASSERT_NO_FATAL_FAILURE(createAndLink());
        ASSERT_NO_FATAL_FAILURE(expose(1, 0, 0, 32, 16, 0.2));
        readout(32, 16);
        ASSERT_EQ(camera->CCStartExposure(0, 0, EXPOSURE_LEFT_RUNNING, 1, 0, false), 0);
        destroy();
        record.deleted.clear();
        ASSERT_TRUE(library->unload()) << library->error();
        std::this_thread::sleep_for(std::chrono::duration<double>(2 * EXPOSURE_LEFT_RUNNING / TIME_SCALE));
    }

    static constexpr double EXPOSURE_LEFT_RUNNING = 1.0;  // seconds of the library's clock
};

TEST_P(HostUnload, UnloadAndLoadAgain) {
    ASSERT_NO_FATAL_FAILURE(sessionThenUnload());
    library = std::make_unique<test::PluginLibrary>(ZORVEX_LIBRARY_PATH);
    ASSERT_TRUE(library->loaded()) << library->error();
    ASSERT_NO_FATAL_FAILURE(sessionThenUnload());
}

INSTANTIATE_TEST_SUITE_P(Cameras, HostUnload, ::testing::ValuesIn(cameraKinds()), rowName);

}  // namespace
