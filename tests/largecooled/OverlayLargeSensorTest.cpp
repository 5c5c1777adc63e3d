// What the large cooled cameras draw and copy at the head of a live 8-bit
// frame with GPS on, read sample by sample: the overlay text is rendered
// here from the header the camera sent (face 3, scale 0.5, thickness 1,
// line type 8, value 255) and must be exactly the lit samples; the TALO
// family's head is 11 output rows of the raw frame.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

// Big-endian field of the raw frame at raw byte `at`; the header the
// picture starts with was raw bytes 4..515.
uint32_t headField(const Picture& p, size_t at, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = v << 8 | p.data[at - 4 + i];
    return v;
}

// "label flag day-h:m:s us" of a time at raw byte `at` (flag, seconds,
// microseconds): the day value is the day number + 0.5 + the time of day
// 8 hours on; the time shown is the camera's.
std::string timeLine(const Picture& p, const char* label, size_t at) {
    const uint32_t s = headField(p, at + 1, 4);
    double day = 2450000 + s / 86400;
    double r = std::fmod(double(s), 86400.0);
    const double hour = std::trunc(r / 3600);
    r = std::fmod(r, 3600);
    const double minute = std::trunc(r / 60);
    const double second = std::trunc(std::fmod(r, 60));
    day = day + 0.5 + ((hour + 8) * 3600 + minute * 60 + second) / 3600 / 24;
    char text[128];
    std::snprintf(text, sizeof text, "%s %d %f-%d:%d:%d %d", label, int(headField(p, at, 1)), day, int(hour),
                  int(minute), int(second), int(headField(p, at + 5, 3)));
    return text;
}

struct OverlayRow {
    const char* name;
    int32_t mode;
    // The lines from (50, 82) on, 20 rows apart, for frame n.
    std::vector<std::string> (*lines)(const Picture& p, uint32_t n);
};

const OverlayRow OVERLAY_ROWS[] = {
    // The counter the camera sent, though the header has overwritten it.
    {"FrameNumber", 1, [](const Picture&, uint32_t n) { return std::vector<std::string>{std::to_string(n)}; }},
    // The GPS unit's own number of the frame, not the counter.
    {"GpsLines", 2,
     [](const Picture& p, uint32_t n) {
         return std::vector<std::string>{"FrameNumber:" + std::to_string(sim::GpsHeader::kUnitFirstSequence + n),
                                         "latitude:" + std::to_string(int32_t(headField(p, 13, 4))),
                                         "longitude:" + std::to_string(int32_t(headField(p, 17, 4))),
                                         timeLine(p, "start", 21),
                                         timeLine(p, "end", 29),
                                         timeLine(p, "now", 37),
                                         "pps counter:" + std::to_string(headField(p, 45, 3))};
     }},
};

void PrintTo(const OverlayRow& r, std::ostream* os) { *os << r.name; }

class CooledOverlayLargeSensor : public LargeCooled, public ::testing::WithParamInterface<OverlayRow> {};

// The 9600-column camera's region of 600 x 200 from the top: its raw rows
// start at the top margin (34), below the 9600-byte head.
TEST_P(CooledOverlayLargeSensor, LiveOverlayIsTheTextOfTheFrame) {
    const Region r{0, 0, 600, 200};
    constexpr uint32_t HEAD = 9600;
    Picture p;
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    ASSERT_EQ(EnableZORVEXImageOSD(h, static_cast<uint32_t>(GetParam().mode)), 0u);
    ASSERT_NO_FATAL_FAILURE(liveRegion(r, &p));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    // The head names the frame; the samples below must then be that frame's.
    const uint32_t sequence = headField(p, 4, 4);
    ASSERT_GE(sequence, sim::GpsHeader::kUnitFirstSequence);
    const uint32_t n = sequence - sim::GpsHeader::kUnitFirstSequence;
    EXPECT_EQ(int32_t(headField(p, 13, 4)), sim::GpsHeader::kLatitude);
    EXPECT_EQ(int32_t(headField(p, 17, 4)), sim::GpsHeader::kLongitude);
    cv::Mat text = cv::Mat::zeros(int(K42M.top + r.ysize), int(r.xsize), CV_8UC1);
    int y = 82;
    for (const std::string& line : GetParam().lines(p, n)) {
        cv::putText(text, line, cv::Point(50, y), cv::FONT_HERSHEY_COMPLEX, 0.5, cv::Scalar(255), 1, cv::LINE_8);
        y += 20;
    }
    const test::SampleRule sensor = test::binnedSensor(8, 8, 1, 0, firstRow(K42M, 0) + K42M.top);
    const auto rule = [&](uint32_t i, uint32_t j, uint32_t frame) {
        return text.at<uint8_t>(int(j + K42M.top), int(i)) != 0 ? 255u : sensor(i, j, frame);
    };
    EXPECT_EQ(expectFrame(p, rule, test::leadingBytes(p, HEAD)), int64_t(n));
}

INSTANTIATE_TEST_SUITE_P(Modes, CooledOverlayLargeSensor, ::testing::ValuesIn(OVERLAY_ROWS),
                         [](const ::testing::TestParamInfo<OverlayRow>& info) { return std::string(info.param.name); });

// The 14304-column family copies 11 raw rows (the counter, the header and
// the sensor rows above the top margin) over the picture's start; the
// region's rows follow.
class TaloGpsHeadLargeSensor : public LargeCooled {};

TEST_F(TaloGpsHeadLargeSensor, LiveHeadIsElevenRows) {
    constexpr uint32_t HEAD_ROWS = 11, GPS_END = 516;
    const Region r{0, 0, 14304, 16};
    ASSERT_NO_FATAL_FAILURE(openIn(TALOM, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion(r, &p));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    const uint32_t first = firstRow(TALOM, 0);
    const auto rule = [&](uint32_t i, uint32_t j, uint32_t n) {
        return uint32_t(test::pixel8(i, first + (j < HEAD_ROWS ? j : TALOM.top + j), n));
    };
    expectFrame(p, rule, test::leadingBytes(p, GPS_END));
}

}  // namespace
