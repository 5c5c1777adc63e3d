// The 1920 x 1080 family brings the camera to its targets before every frame
// read: a black level that was sent is not sent again, a fractional offset
// included (the level sent is the offset truncated).
#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

constexpr uint16_t REG_BLACK_LEVEL = 0x300A;

class K96BlackLevel : public SensorCapture {
protected:
    // Black-level writes (0xB8 through the standby path) since the log was cleared.
    std::vector<uint8_t> blackLevelWrites() const {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : device->log().controls(0xB8)) {
            if (e.index == REG_BLACK_LEVEL) out.push_back(e.data.at(0));
        }
        return out;
    }
};

TEST_F(K96BlackLevel, SentOnceThenNotOnEveryPoll) {
    ASSERT_NO_FATAL_FAILURE(openCamera(4025, "ZRVG3K96C-"));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {13, 21, 100, 60}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    struct Row {
        double offset;
        std::vector<uint8_t> sent;
    };
    // 12.75 sends nothing: the level 12 is already there.
    for (const Row& r : {Row{10.5, {10}}, Row{12.0, {12}}, Row{12.75, {}}}) {
        SCOPED_TRACE(r.offset);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, r.offset), 0u);
        std::vector<uint8_t> data(GetZORVEXMemLength(h));
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        for (int poll = 0; poll < 50; ++poll) GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, data.data());
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(blackLevelWrites(), r.sent);
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace
