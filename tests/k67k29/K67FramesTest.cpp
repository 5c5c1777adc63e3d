// The 6088 x 4052 cooled colour camera (type 4048) through the C API: single
// frames from the DDR and live frames from the stream, checked pixel by
// pixel against the sensor the simulated camera reads, with and without
// the overscan columns and rows.
#include "tests/support/CameraApiFixture.h"

namespace {

using test::Picture;
using test::Region;

constexpr double FAST = 20;  // the clock speed-up of the frame tests

class K67LargeSensor : public test::CameraApiFixture {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 14;
    }
    void openFast() {
        ASSERT_NO_FATAL_FAILURE(open(4048));
        platform::clock::setScale(FAST);
    }
};

struct Row {
    uint32_t bits, bin;
    Region region;
    bool effectiveOnly;  // the overscan switch: the image starts (56, 28) further on
};

TEST_F(K67LargeSensor, SingleFramesFromTheDDR) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    const Row rows[] = {
        {16, 1, {37, 21, 64, 40}, false},
        {8, 1, {6088 - 37, 4052 - 23, 37, 23}, false},
        {16, 2, {100, 50, 33, 21}, false},
        {16, 1, {37, 21, 64, 40}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin << ", at " << r.region.x << ", "
                                        << r.region.y << (r.effectiveOnly ? ", overscan ignored" : ""));
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.effectiveOnly ? 1 : 0), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, r.region.xsize);
        ASSERT_EQ(p.height, r.region.ysize);
        const uint32_t dx = r.effectiveOnly ? 56 : 0, dy = r.effectiveOnly ? 28 : 0;
        expectSensor(p, r.bin, r.region.x * r.bin + dx, r.region.y * r.bin + dy);
    }
}

TEST_F(K67LargeSensor, LiveFramesFollowRegionDepthAndBinning) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {37, 21, 64, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    const Row rows[] = {
        {16, 1, {37, 21, 64, 40}, false},
        {8, 1, {500, 300, 41, 27}, false},
        {16, 2, {10, 10, 33, 21}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, r.region.xsize);
        ASSERT_EQ(p.height, r.region.ysize);
        expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace
