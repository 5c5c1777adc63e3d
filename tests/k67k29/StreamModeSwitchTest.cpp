// The plain flow's mode changes on the mirrored-sensor cameras. The image is
// the one of the mode the camera was initialised in: after a single-frame
// init live frames are the part of it on the live image (the effective area)
// and single frames stay whole, after a live init single frames are
// the live image (the region that init left).
#include "tests/support/StreamModeSwitchTests.h"

namespace {

using modeswitch::ModeSwitch;

// Single shots only 4x fast: the first after a region change waits for
// warm-up frames in the DDR within a platform-time deadline.
const modeswitch::Row MIRRORED_ROWS[] = {
    {"K67CLargeSensor", 4048, 20, 4, {6088, 4052}, {6024, 4024}, {6024, 4024}},
    {"K29CLargeSensor", 4051, 20, 4, {5040, 3346}, {4952, 3288}, {4952, 3288}},
};

INSTANTIATE_TEST_SUITE_P(Types, ModeSwitch, ::testing::ValuesIn(MIRRORED_ROWS), modeswitch::modeSwitchName);

}  // namespace
