// The ranges the older CCD cameras report for values SetZORVEXParam takes:
// the depths the model offers, the cooler targets the host's regulation
// tells apart (its thermistor conversion holds any other to -50 or 50 C),
// the speeds the 16-bit guide camera reads at, the wheel's slots by the
// characters its status reads back ('0' the first of its 9). Each end is
// taken and reads back (a wheel order once the wheel stands at its slot); a
// value past either is refused and changes nothing.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

struct RangeRow {
    const char* name;
    uint32_t type;
    uint32_t control;
    double min, max, step;
    double below, above;  // refused
};

void PrintTo(const RangeRow& r, std::ostream* os) { *os << r.name; }

const RangeRow RANGE_ROWS[] = {
    {"K20Depth", 16, CONTROL_BITSMODE, 8, 16, 8, 0, 32},
    {"K50Depth", 60, CONTROL_BITSMODE, 8, 16, 8, 0, 32},
    {"K12Depth", 895, CONTROL_BITSMODE, 8, 16, 8, 0, 32},
    {"K20Cooler", 16, CONTROL_COOLER, -50, 50, 0.5, -100, 100},
    {"K12Cooler", 895, CONTROL_COOLER, -50, 50, 0.5, -100, 100},
    {"V74HSpeed", 1001, CONTROL_SPEED, 0, 0, 1, -1, 1},
    {"K20Wheel", 16, CONTROL_CFWORDER, '0', '8', 1, -20, 255},
    {"K12Wheel", 895, CONTROL_CFWORDER, '0', '8', 1, '0' - 1, '9'},
    {"K16SWheel", 892, CONTROL_CFWORDER, '0', '8', 1, -20, '9'},
};

class ControlRanges : public OldCcdFixture, public testing::WithParamInterface<RangeRow> {};

TEST_P(ControlRanges, EndsReadBackAndValuesBeyondAreRefused) {
    const RangeRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(row.type));
    platform::clock::setScale(20);  // the wheel's turns
    ASSERT_EQ(IsZORVEXControlAvailable(h, row.control), 0u);
    double min = 7, max = 7, step = 7;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, row.control, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({row.min, row.max, row.step}));
    for (double v : {row.min, row.max}) {
        EXPECT_EQ(SetZORVEXParam(h, row.control, v), 0u) << v;
        EXPECT_TRUE(test::waitFor([&] { return GetZORVEXParam(h, row.control) == v; }, test::CAMERA_PATIENCE_MS))
            << v;
    }
    for (double v : {row.below, row.above}) {
        EXPECT_EQ(SetZORVEXParam(h, row.control, v), ZORVEX_ERROR) << v;
        EXPECT_EQ(GetZORVEXParam(h, row.control), row.max);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ControlRanges, testing::ValuesIn(RANGE_ROWS),
                         [](const testing::TestParamInfo<RangeRow>& i) { return std::string(i.param.name); });

}  // namespace
