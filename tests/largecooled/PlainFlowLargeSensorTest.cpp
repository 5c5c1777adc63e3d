// The plain flow of an imaging program on every large cooled type: open,
// init, a 1 ms exposure, expose, read, with no stream-mode, bin or region
// call. The init leaves the whole image of the mode it set up at bin 1 (an
// init in live mode the live image); an exposure or a live start of the
// other mode switches first, so the read delivers rather than failing at
// the time limit.
#include <algorithm>

#include "LargeCooledFixture.h"

namespace largecooled {
namespace {

struct PlainRow {
    uint32_t type;
    uint32_t width, height;          // the whole single-frame image
    uint32_t liveWidth, liveHeight;  // the whole live image
    bool readLive;                   // false: its live frames are read by the family's tests
};

void PrintTo(const PlainRow& r, std::ostream* os) { *os << r.type; }

class PlainFlowLargeSensor : public LargeCooled, public testing::WithParamInterface<PlainRow> {
protected:
    void SetUp() override {
        LargeCooled::SetUp();
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type, "0123"));
        platform::clock::setScale(50);  // some set-ups preset a 5 s exposure
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    }

    // One single frame of the whole w x h image, well within the time limit.
    void expectWholeSingleFrame(uint32_t w, uint32_t hgt) {
        ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, hgt);
        EXPECT_TRUE(std::any_of(p.data.begin(), p.data.end(), [](uint8_t b) { return b != 0; }));
    }
};

TEST_P(PlainFlowLargeSensor, SingleFrameOfTheWholeImage) {
    expectWholeSingleFrame(GetParam().width, GetParam().height);
}

// Set up for live frames, then single frames asked for, with and without
// the stream-mode call and no new init: single frames of the live image.
TEST_P(PlainFlowLargeSensor, SingleFrameAfterALiveInit) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    platform::clock::setScale(50);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(1);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholeSingleFrame(GetParam().liveWidth, GetParam().liveHeight));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    platform::clock::setScale(50);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(1);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholeSingleFrame(GetParam().liveWidth, GetParam().liveHeight));
}

// Live video started after the plain init delivers the whole live image.
TEST_P(PlainFlowLargeSensor, LiveFrameOfTheWholeImage) {
    if (!GetParam().readLive) GTEST_SKIP() << "live frames of this sensor are read by the family's tests";
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.width, GetParam().liveWidth);
    EXPECT_EQ(p.height, GetParam().liveHeight);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

const PlainRow ROWS[] = {
    {4054, 4212, 2850, 4164, 2796, false},   {4055, 4096, 2048, 4096, 2048, false},
    {4056, 4096, 4118, 4096, 4118, false},   {4057, 2496, 2080, 2456, 2068, true},
    {4058, 4096, 2048, 4096, 2048, true},    {4059, 7936, 6134, 7936, 6134, false},
    {4060, 14304, 10748, 14304, 10748, false}, {4062, 9600, 6422, 9600, 6422, false},
    {4063, 9600, 6422, 9600, 6422, false},   {4064, 2112, 2048, 2112, 2048, false},
    {4066, 14304, 10748, 14304, 10748, false}, {4067, 14304, 10748, 14304, 10748, false},
    {4069, 6280, 4210, 6280, 4210, true},    {4070, 6104, 4120, 6072, 4040, false},
    {4071, 1624, 1136, 1624, 1136, true},    {4072, 6512, 4870, 6512, 4870, false},
    {4073, 4096, 4118, 4096, 4118, false},   {4078, 3008, 3028, 3008, 3008, false},
    {4079, 3008, 3028, 3008, 3008, true},
};
INSTANTIATE_TEST_SUITE_P(Types, PlainFlowLargeSensor, ::testing::ValuesIn(ROWS));

}  // namespace
}  // namespace largecooled
