// Each colour family's gain over its whole range, as the sensor register
// receives it: the 1280 x 960 camera's ladder up to its cap, the 728 x 512
// camera's ten-step code table, and the 2592 x 1944 camera's three analog
// ranges either side of their bounds.
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

struct GainTableRow {
    uint32_t type;
    double gain;
    uint16_t reg, value;
};

const GainTableRow GAIN_TABLE_ROWS[] = {
    // 32 x 1.1 ^ (gain - 7) above the seven rungs of 32, at most 128; balance 0.
    {3003, 1, 0x3056, 32},    {3003, 7, 0x3056, 32},    {3003, 8, 0x3056, 35},    {3003, 14, 0x3056, 62},
    {3003, 21, 0x3056, 121},  {3003, 22, 0x3056, 128},
    // Index gain / 100 x 9: (stage << 12) | (analog << 6) | 16 on the greens.
    {3012, 0, 0x3056, 0x1010},  {3012, 11, 0x3056, 0x1010}, {3012, 12, 0x3056, 0x1050}, {3012, 23, 0x3056, 0x1090},
    {3012, 34, 0x3056, 0x10D0}, {3012, 45, 0x3056, 0x20D0}, {3012, 56, 0x3056, 0x30D0}, {3012, 67, 0x3056, 0x40D0},
    {3012, 78, 0x3056, 0x50D0}, {3012, 88, 0x3056, 0x50D0}, {3012, 89, 0x3056, 0x60D0}, {3012, 100, 0x3056, 0x70D0},
    // G = 1.26 gain: low range to 17.71875, middle to 26.4375, then the digital factor.
    {3011, 0, 43, 0x0A00},  {3011, 1, 43, 0x0A04},  {3011, 10, 43, 0x0A2C}, {3011, 14, 43, 0x0A3E},
    {3011, 15, 43, 0x0A61}, {3011, 20, 43, 0x0A6C}, {3011, 21, 43, 0x135F}, {3011, 50, 43, 0x395F},
    {3011, 100, 43, 0x7A5F},
};

class GainTables : public Usb2Fixture, public testing::WithParamInterface<uint32_t> {};

TEST_P(GainTables, EveryStepOfTheRange) {
    platform::clock::setScale(20);
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    for (const GainTableRow& r : GAIN_TABLE_ROWS) {
        if (r.type != GetParam()) continue;
        SCOPED_TRACE(r.gain);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        // The 1280 x 960 camera writes its settings as the exposure starts.
        if (r.type == 3003) {
            ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        }
        EXPECT_EQ(usb2cam->reg(r.reg), r.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, GainTables, testing::Values(3003u, 3012u, 3011u));

}  // namespace
