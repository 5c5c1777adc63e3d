// The two cooled colour cameras with FPGA-mirrored sensors (types 4048 and
// 4051) through the C API: single frames from the DDR (4051 by its own
// read loop) and live frames from the stream, checked pixel by pixel
// against the sensor the simulated camera reads, with and without the
// overscan columns and rows.
#include <string>

#include "tests/k67k29/MirroredSensorTest.h"
#include "tests/support/CameraApiFixture.h"

namespace {

using test::Picture;
using test::Region;

using namespace mirroredtest;

struct Camera {
    const char* name;
    uint32_t type;
    uint32_t width, height;            // the image after an initialisation in single-frame mode
    uint32_t effectiveX, effectiveY;   // where the image starts with the overscan switched off
};

void PrintTo(const Camera& c, std::ostream* os) { *os << c.type; }

const Camera CAMERAS[] = {
    {"K67C", 4048, 6088, 4052, 56, 28},
    {"K29CThreaded", 4051, 5040, 3346, 4, 58},
};

class MirroredLargeSensor : public test::CameraApiFixture, public ::testing::WithParamInterface<Camera> {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 14;
    }
    void openFast() {
        ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
        platform::clock::setScale(FAST);
    }
};

struct Row {
    uint32_t bits, bin;
    Region region;
    bool effectiveOnly;  // the overscan switch
};

TEST_P(MirroredLargeSensor, SingleFramesFromTheDDR) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    const Camera& c = GetParam();
    const Row rows[] = {
        {16, 1, {37, 21, 64, 40}, false},
        {8, 1, {c.width - 37, c.height - 23, 37, 23}, false},
        {16, 2, {100, 50, 33, 21}, false},
        {16, 1, {37, 21, 64, 40}, true},
        {8, 2, {11, 7, 20, 12}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin << ", at " << r.region.x << ", "
                                        << r.region.y << (r.effectiveOnly ? ", overscan ignored" : ""));
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.effectiveOnly ? 1 : 0), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(exposeSingle(), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, r.region.xsize);
        ASSERT_EQ(p.height, r.region.ysize);
        const uint32_t dx = r.effectiveOnly ? c.effectiveX : 0, dy = r.effectiveOnly ? c.effectiveY : 0;
        expectSensor(p, r.bin, r.region.x * r.bin + dx, r.region.y * r.bin + dy);
    }
}

// A region change that keeps the frame's size (at least 300 rows) moves the
// sensor's crop: no frame of the old rows is delivered after it. The
// regions lie on the live image (live frames show only that).
TEST_P(MirroredLargeSensor, LiveFramesFollowRegionDepthAndBinning) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {101, 61, 64, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    const Row rows[] = {
        {16, 1, {101, 61, 64, 40}, false},
        {16, 1, {101, 1000, 64, 40}, false},
        {8, 1, {500, 300, 41, 27}, false},
        {16, 2, {50, 30, 33, 21}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin << ", at " << r.region.y);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, r.region.xsize);
        ASSERT_EQ(p.height, r.region.ysize);
        expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, MirroredLargeSensor, ::testing::ValuesIn(CAMERAS),
                         [](const ::testing::TestParamInfo<Camera>& info) { return std::string(info.param.name); });

}  // namespace
