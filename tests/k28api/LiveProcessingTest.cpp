// What the live path does on top of delivering the picture: the focus
// measure of the region when it is switched on, and one automatic
// white-balance step per debayered frame for the frames the switch-on grants.
#include <opencv2/core.hpp>
#include <string>
#include <tuple>

#include "sdk/ZORVEX3A.h"
#include "sdk/ZRVBASE.h"
#include "tests/k28api/K28ApiFixture.h"

namespace {

using namespace k28api;

constexpr char FOCUS_LINE[] = "ZORVEX|ZRVG3BASE|GetLiveFrame|GetLiveFrame GetFocusCandy=";
constexpr int WHITE_BALANCE_FRAMES = 15;

class LiveProcessing : public K28Api {
protected:
    void SetUp() override {
        K28Api::SetUp();
        ASSERT_NO_FATAL_FAILURE(open(4002));
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    }

    // The values the focus lines logged so far.
    std::vector<int> focusValues() const {
        std::vector<int> values;
        for (const std::string& line : log.lines()) {
            const size_t at = line.find(FOCUS_LINE);
            if (at != std::string::npos) values.push_back(std::stoi(line.substr(at + sizeof FOCUS_LINE - 1)));
        }
        return values;
    }
};

// The measure looks at the bottom-right 200 x 150 corner of the region as
// it came from the camera; the coordinate pattern's ramps give it edges.
TEST_F(LiveProcessing, FocusMeasureOfEachDeliveredFrame) {
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 256, 192}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_TRUE(focusValues().empty()) << "off unless switched on";

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_FOCUSCANDY, 1), 0u);
    log.clear();
    ASSERT_EQ(readLive(&p), 0u);
    const std::vector<int> logged = focusValues();
    ASSERT_EQ(logged.size(), 1u) << "one measure per delivered frame";
    const cv::Mat picture(int(p.height), int(p.width), CV_8UC1, p.data.data());
    EXPECT_EQ(logged[0], GetFocusCandy(picture, 0, int(p.width), int(p.height)));
    EXPECT_GT(logged[0], 0);

    // Of the unbinned region, before binning: still measured at 2x2.
    ASSERT_NO_FATAL_FAILURE(setUp(8, 2, {0, 0, 128, 96}));
    log.clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(focusValues().size(), 1u);

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_FOCUSCANDY, 0), 0u);
    log.clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_TRUE(focusValues().empty());
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Each step reads the red and blue settings and sends each one it moves
// (blue 0xF6, red 0xF7), and nothing it leaves where it is; after the
// granted frames the settings rest.
TEST_F(LiveProcessing, WhiteBalanceStepsOnDebayeredFrames) {
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 64, 64, 48}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 1), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    device->log().clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.channels, 1u);
    EXPECT_TRUE(controls(0xF6).empty()) << "no step without debayering";
    EXPECT_TRUE(controls(0xF7).empty());

    ASSERT_EQ(SetZORVEXDebayerOnOff(h, 1), 0u);
    for (int frame = 1; frame <= WHITE_BALANCE_FRAMES + 2; ++frame) {
        SCOPED_TRACE(frame);
        const double blue = GetZORVEXParam(h, CONTROL_WBBLUE), red = GetZORVEXParam(h, CONTROL_WBRED);
        device->log().clear();
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.channels, 3u);
        const bool stepping = frame <= WHITE_BALANCE_FRAMES;
        for (const auto& [request, control, before] : {std::make_tuple(0xF6, CONTROL_WBBLUE, blue),
                                                       std::make_tuple(0xF7, CONTROL_WBRED, red)}) {
            const double after = GetZORVEXParam(h, control);
            if (!stepping) {
                EXPECT_EQ(after, before) << "a step after the granted frames";
            }
            const size_t sent = after != before ? 1 : 0;
            ASSERT_EQ(controls(uint8_t(request)).size(), sent) << "request " << request;
            if (sent == 1) {
                EXPECT_EQ(controls(uint8_t(request))[0].data, Bytes{uint8_t(int(after))});
            }
        }
    }
    EXPECT_EQ(record().qcam.load()->autowbframes.load(), 0);

    // Switching it on again grants new frames, a step each; off stops them
    // at once.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 1), 0u);
    const uint8_t granted = record().qcam.load()->autowbframes.load();
    EXPECT_GT(granted, 0);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(record().qcam.load()->autowbframes.load(), granted - 1);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 0), 0u);
    EXPECT_EQ(record().qcam.load()->autowbframes.load(), 0);
    device->log().clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_TRUE(controls(0xF6).empty());
    EXPECT_TRUE(controls(0xF7).empty());
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace
