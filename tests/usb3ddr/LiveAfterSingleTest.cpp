// The DDR-buffered cooled cameras through the C API across modes, as an
// evening's session runs them: live video, a stop, a single frame out of the
// DDR, live video again and another single frame. Each picture is the region
// set before the session, from the sensor at its origin.
#include <string>

#include "tests/support/CameraApiFixture.h"

namespace {

using test::Picture;
using test::Region;

struct SessionRow {
    const char* name;  // large sensors, live frames read on the stream's thread
    uint32_t type;
    uint32_t significant;  // bits of a 16-bit sample
};

void PrintTo(const SessionRow& r, std::ostream* os) { *os << r.type; }

const SessionRow SESSION_TYPES[] = {
    {"K80MLargeSensorThreaded", 4010, 14},
    {"K80CLargeSensorThreaded", 4011, 14},
    {"K50FLargeSensorThreaded", 4049, 14},
    {"K97MLargeSensorThreaded", 4044, 12},
    {"K97CLargeSensorThreaded", 4045, 12},
};

// Away from the right edge and the top rows, where the live readouts of
// these sensors carry no marker and start at the region's row.
constexpr Region FOCUS = {96, 64, 40, 24};
// The DDR level is polled every few hundred milliseconds.
constexpr double CLOCK_SCALE = 10;

class DdrSession : public test::CameraApiFixture, public ::testing::WithParamInterface<SessionRow> {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = GetParam().significant;
    }

    void liveFrame(const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u) << "no live frame";
        ASSERT_EQ(p.width, FOCUS.xsize);
        ASSERT_EQ(p.height, FOCUS.ysize);
        EXPECT_GE(expectSensor(p, 1, FOCUS.x, FOCUS.y), 0);
        ASSERT_EQ(StopZORVEXLive(h), 0u);
    }

    void singleFrame(const char* step) {
        SCOPED_TRACE(step);
        const uint32_t begins = exposeSingle();
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u) << "no single frame";
        ASSERT_EQ(p.width, FOCUS.xsize);
        ASSERT_EQ(p.height, FOCUS.ysize);
        EXPECT_GE(expectSensor(p, 1, FOCUS.x, FOCUS.y), 0);
    }
};

TEST_P(DdrSession, LiveAfterASingleFrameDelivers) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(CLOCK_SCALE);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, FOCUS));
    ASSERT_NO_FATAL_FAILURE(liveFrame("framing live"));
    ASSERT_NO_FATAL_FAILURE(singleFrame("first single"));
    ASSERT_NO_FATAL_FAILURE(liveFrame("live after the single frame"));
    ASSERT_NO_FATAL_FAILURE(singleFrame("single after live again"));
}

INSTANTIATE_TEST_SUITE_P(Types, DdrSession, ::testing::ValuesIn(SESSION_TYPES),
                         [](const ::testing::TestParamInfo<SessionRow>& info) { return std::string(info.param.name); });

}  // namespace
