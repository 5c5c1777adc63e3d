// An init in live mode, then single frames on every large cooled type:
// open, an init for live video, a 1 ms exposure, expose, read, with no bin
// or region call. The init leaves the whole live image at bin 1; an
// exposure switches to single frames first, so the read delivers rather
// than failing at the time limit. (The header's own flows, a plain init
// and an init in live mode each with their whole image, are the all-types
// table's.)
#include <algorithm>

#include "LargeCooledFixture.h"

namespace largecooled {
namespace {

struct PlainRow {
    uint32_t type;
    uint32_t liveWidth, liveHeight;  // the whole live image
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

const PlainRow ROWS[] = {
    {4054, 4164, 2796}, {4055, 4096, 2048}, {4056, 4096, 4118},
    {4057, 2456, 2068}, {4058, 4096, 2048}, {4059, 7936, 6134},
    {4060, 14304, 10748}, {4062, 9600, 6422}, {4063, 9600, 6422},
    {4064, 2112, 2048}, {4066, 14304, 10748}, {4067, 14304, 10748},
    {4069, 6280, 4210}, {4070, 6072, 4040}, {4071, 1624, 1136},
    {4072, 6512, 4870}, {4073, 4096, 4118}, {4078, 3008, 3008},
    {4079, 3008, 3008},
};
INSTANTIATE_TEST_SUITE_P(Types, PlainFlowLargeSensor, ::testing::ValuesIn(ROWS));

}  // namespace
}  // namespace largecooled
