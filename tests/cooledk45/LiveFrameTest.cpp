// Live frames of the cooled full-frame cameras: the sensor crops the rows of
// the region (from an even row), the stream carries whole readout rows, and
// the reader is set up again whenever the region or the depth changes
// between frames; a depth change after a stop keeps the region.
#include "FullFrameFixture.h"

namespace {

using namespace fullframe;

struct LiveStep {
    uint32_t bits, bin;
    Region region;  // binned
};

struct LiveRow {
    const char* name;
    Model model;
    std::vector<LiveStep> steps;
};

void PrintTo(const LiveRow& r, std::ostream* os) { *os << r.name; }

const LiveRow LIVE_ROWS[] = {
    {"K45", K45, {{16, 1, {7380 - 37, 4908 - 23, 37, 23}}, {8, 1, {7, 101, 33, 21}}, {16, 2, {5, 51, 17, 11}},
                  {8, 2, {3690 - 17, 2454 - 11, 17, 11}}}},
    {"K76Threaded", K76PRO, {{8, 1, {6036 - 37, 4036 - 23, 37, 23}}, {16, 1, {7, 5, 33, 21}}, {8, 2, {1, 3, 17, 11}}}},
};

class FullFrameLiveLargeSensor : public FullFrame, public ::testing::WithParamInterface<LiveRow> {};

TEST_P(FullFrameLiveLargeSensor, RegionChangesBetweenFrames) {
    const LiveRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(row.model, ZORVEX_STREAM_LIVE));
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000);
    bool started = false;
    for (const LiveStep& s : row.steps) {
        SCOPED_TRACE(testing::Message() << s.bits << " bits, bin " << s.bin << ", " << s.region.x << ", "
                                        << s.region.y << ", " << s.region.xsize << " x " << s.region.ysize);
        ASSERT_NO_FATAL_FAILURE(setUp(s.bits, s.bin, s.region));
        if (!started) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            started = true;
        }
        Picture p;
        ASSERT_EQ(readFrame(Path::Live, &p), 0u);
        ASSERT_EQ(p.width, s.region.xsize);
        ASSERT_EQ(p.height, s.region.ysize);
        expectImage(p, Path::Live, s.bits, s.bin, s.region.x * s.bin, s.region.y * s.bin);
    }
    // A depth change after a stop keeps the region.
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    const LiveStep& last = row.steps.back();
    const uint32_t other = last.bits == 8 ? 16 : 8;
    ASSERT_EQ(SetZORVEXBitsMode(h, other), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readFrame(Path::Live, &p), 0u);
    ASSERT_EQ(p.width, last.region.xsize);
    ASSERT_EQ(p.height, last.region.ysize);
    expectImage(p, Path::Live, other, last.bin, last.region.x * last.bin, last.region.y * last.bin);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, FullFrameLiveLargeSensor, ::testing::ValuesIn(LIVE_ROWS),
                         [](const ::testing::TestParamInfo<LiveRow>& info) { return std::string(info.param.name); });

}  // namespace
