// The family as imaging programs use it: framing with whole frames, then a
// region or bin to focus on, each next single frame delivering it.
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

struct SubFrameRow {
    uint32_t type;
    uint32_t originX, originY;  // sensor pixel of the image's (0, 0) in the pattern
};

void PrintTo(const SubFrameRow& r, std::ostream* os) { *os << r.type; }

class Usb2SubFrame : public Usb2Fixture, public testing::WithParamInterface<SubFrameRow> {
protected:
    // One single frame at 1 ms: a picture of the size, from sensor (x, y) on.
    void expectSingle(uint32_t bin, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        SCOPED_TRACE(testing::Message() << "bin " << bin << " at " << x << ", " << y);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, width);
        EXPECT_EQ(p.height, height);
        expectSensor(p, bin, GetParam().originX + x, GetParam().originY + y);
    }
};

// A new read-out reaches the stream at the next exposure, without a stop.
TEST_P(Usb2SubFrame, RegionAndBinAfterAWholeFrameReachTheNextSingleFrame) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(5);
    significantBits = 8;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, nullptr, nullptr, &width, &height, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 0, 0, width, height));
    ASSERT_EQ(SetZORVEXResolution(h, 100, 80, 320, 240), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 100, 80, 320, 240));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 20, 12, 160, 120), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(2, 40, 24, 160, 120));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, width, height), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingle(1, 0, 0, width, height));
}

// The classes that take frames through the family's single-exposure start.
INSTANTIATE_TEST_SUITE_P(Models, Usb2SubFrame,
                         testing::Values(SubFrameRow{3001, 16, 8}, SubFrameRow{3008, 4, 4}, SubFrameRow{3011, 16, 54},
                                         SubFrameRow{3012, 0, 0}, SubFrameRow{3014, 16, 54}));

}  // namespace
