// The plain flow's mode changes on the full-frame cameras: live frames are
// the light-sensitive image, after a plain init or a live one; single frames
// are the image of the init's mode.
#include "tests/support/StreamModeSwitchTests.h"

namespace {

using modeswitch::ModeSwitch;

// Single shots on a sped-up clock; live frames at the sensor's own rate.
const modeswitch::Row FULL_FRAME_ROWS[] = {
    {"K45CLargeSensor", 4043, 1, 20, {7400, 4956}, {7380, 4908}, {7380, 4908}},
    {"K45PROCLargeSensor", 4068, 1, 20, {7400, 4956}, {7380, 4908}, {7380, 4908}},
    {"K76CLargeSensor", 4053, 1, 20, {6056, 4084}, {6036, 4036}, {6036, 4036}},
    {"K76PROCLargeSensor", 4074, 1, 20, {6056, 4084}, {6036, 4036}, {6036, 4036}},
};

INSTANTIATE_TEST_SUITE_P(Types, ModeSwitch, ::testing::ValuesIn(FULL_FRAME_ROWS), modeswitch::modeSwitchName);

}  // namespace
