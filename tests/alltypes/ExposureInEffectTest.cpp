// An exposure beyond the range a camera reports is refused and leaves the
// one in effect, and the single-frame read waits for that one: after a 1 ms
// exposure, 4e9 us and 1e300 us are refused, nothing counts down, and the
// 1 ms frame comes within its time limit, long before either would end.
#include <string>

#include "tests/support/CameraApiFixture.h"

namespace {

struct ExposureCamera {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
};

void PrintTo(const ExposureCamera& c, std::ostream* os) { *os << c.name; }

const ExposureCamera EXPOSURE_CAMERAS[] = {
    {"OlderCcd", 895}, {"OlderCcdShutter", 16}, {"StreamedCcd", 890}, {"CooledLargeSensorThreaded", 4071},
};

constexpr double EXPOSURE_US = 1000;
// Platform milliseconds: the frame's read-out on a loaded machine fits many
// times over; the refused exposures would last a thousand times longer.
constexpr uint32_t LIMIT_MS = 600000;
constexpr double READ_SCALE = 10;

class ExposureInEffect : public test::CameraApiFixture, public ::testing::WithParamInterface<ExposureCamera> {};

TEST_P(ExposureInEffect, RefusedExposureLeavesTheReadItsOwnWait) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US), 0u);
    for (double refused : {4e9, 1e300}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, refused), ZORVEX_ERROR) << refused;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), EXPOSURE_US) << refused;
    }
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, LIMIT_MS), 0u);
    platform::clock::setScale(READ_SCALE);
    const double start = platform::clock::nowMs();
    ASSERT_NE(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    ASSERT_EQ(GetZORVEXExposureRemaining(h), 0u) << "a 1 ms exposure is not counted down";
    test::Picture p;
    EXPECT_EQ(readSingle(&p), 0u);
    EXPECT_LT(platform::clock::nowMs() - start, LIMIT_MS);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ExposureInEffect, ::testing::ValuesIn(EXPOSURE_CAMERAS),
                         [](const ::testing::TestParamInfo<ExposureCamera>& info) { return std::string(info.param.name); });

}  // namespace
