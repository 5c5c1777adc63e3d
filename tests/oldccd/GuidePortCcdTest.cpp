// The small interlaced camera with a guide port: two fields woven in 1x1,
// binned on the sensor in 2x2, its guide requests, and the slots it leaves
// to the base camera.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K50 = 60;
constexpr uint8_t GUIDE = 0xC9;

class GuidePortCcd : public OldCcdFixture {};

TEST_F(GuidePortCcd, FieldsWovenAndBinned) {
    ASSERT_NO_FATAL_FAILURE(openModel(K50));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 800, 596}));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(dataPackets(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(
        p, [](uint32_t c, uint32_t r) { return f(uint64_t((r % 2) * 298 + r / 2) * 800 + c); }));

    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 100, 200, 200}));
    ASSERT_EQ(takeSingle(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) {
        const uint32_t y = 100 + r;
        return f(uint64_t((y % 2) * 298 + y / 2) * 800 + 100 + c);
    }));

    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {0, 0, 400, 298}));
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().hbin, 2);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 400 + c); }));

    // No other rows: 4x4 is refused and the mode stays; a region outside
    // the frame is refused.
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 400, 298), 0u);
    EXPECT_NE(SetZORVEXResolution(h, 1, 0, 400, 298), 0u);
}

// The relay by direction and the duration in tens of milliseconds, held at
// the longest pulse the byte carries.
TEST_F(GuidePortCcd, GuideRequests) {
    ASSERT_NO_FATAL_FAILURE(openModel(K50));
    struct Row {
        uint32_t direction;
        uint16_t ms;
        uint8_t relay, units;
    };
    for (const Row& r : {Row{2, 500, 0x40, 50}, Row{0, 10, 0x20, 1}, Row{1, 2550, 0x10, 255}, Row{3, 3000, 0x80, 255},
                         Row{0, 65535, 0x20, 255}}) {
        EXPECT_EQ(ControlZORVEXGuide(h, r.direction, r.ms), 0u);
        ASSERT_FALSE(controls(GUIDE).empty());
        EXPECT_EQ(controls(GUIDE).back().data, (std::vector<uint8_t>{r.relay, r.units})) << r.ms;
    }
    // A direction without a relay is refused at once.
    const size_t sent = controls(GUIDE).size();
    EXPECT_EQ(ControlZORVEXGuide(h, 4, 100), ZORVEX_ERROR);
    EXPECT_EQ(ControlZORVEXGuide(h, 7, 100), ZORVEX_ERROR);
    EXPECT_EQ(controls(GUIDE).size(), sent);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_ST4PORT), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLTEMP), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), ZORVEX_ERROR);
    double lo = 0, hi = 0, step = 0;
    EXPECT_NE(GetZORVEXParamMinMaxStep(h, CONTROL_COOLPWMSET, &lo, &hi, &step), 0u);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
}

}  // namespace
