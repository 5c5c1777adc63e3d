// SetZORVEXStreamMode with the mode in force, on one camera of each family
// that streams: it stops and cancels nothing. A single read waiting in
// another thread delivers its exposure, and live video delivers the frame it
// was making (begun before the call, or the one after the frame delivered
// last, by the simulated camera's record of the frame its pixels name).
#include "tests/alltypes/RegionTable.h"

namespace {

constexpr double MODE_WAITED_EXPOSURE_US = 2e6;
constexpr double MODE_WAITED_SCALE = 10;
constexpr double MODE_LIVE_EXPOSURE_US = 1000;

class StreamModeInForce : public RegionTable {};

TEST_P(StreamModeInForce, SetAgainStopsAndCancelsNothing) {
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t bits = row().depths.back();
    {
        SCOPED_TRACE("single frames");
        const Region r = regions(1).back();
        ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE, &r));
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, r));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, MODE_WAITED_EXPOSURE_US), 0u);
        Picture p;
        const uint32_t read =
            readBeside(MODE_WAITED_SCALE, [&] { EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u); }, &p);
        EXPECT_EQ(read, 0u) << "the exposure was ended";
    }
    SCOPED_TRACE("live video");
    const Region r = regions(1, true).back();
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE, &r));
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, MODE_LIVE_EXPOSURE_US), 0u);
    const Region shown = picture(1, r, true);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    int64_t last = liveFrameOf(p, bits, shown);
    const double calledMs = platform::clock::nowMs();
    EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(nextLiveFrameKept(calledMs, bits, shown, &last));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, StreamModeInForce, ::testing::ValuesIn(tableRowsOf({4001, 4036, 4054, 3002})),
                         tableRowName);

}  // namespace
