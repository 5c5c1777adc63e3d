// The steps at the process's end run once each, the library's before the
// simulated devices', whichever of the two registered first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ExitSteps.h"

namespace {

void libraryStep() { std::fputs("library\n", stderr); }
void devicesStep() { std::fputs("devices\n", stderr); }

TEST(ExitSteps, RunOnceInStageOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::addExitStep(platform::ExitStage::Devices, devicesStep);
            platform::addExitStep(platform::ExitStage::Library, libraryStep);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^library\ndevices\n$");
    EXPECT_EXIT(
        {
            platform::addExitStep(platform::ExitStage::Library, libraryStep);
            platform::addExitStep(platform::ExitStage::Devices, devicesStep);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^library\ndevices\n$");
}

}  // namespace
