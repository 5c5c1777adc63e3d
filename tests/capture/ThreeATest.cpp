// The automatic white balance, focus measure and exposure/gain steps on
// synthetic frames; they reach the camera through the C API.
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "sdk/ZORVEX3A.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

// OpenCV's worker pool is not built for the thread sanitizer, whose reports
// from inside it would hide this library's own: OpenCV runs on one thread here.
class OneOpenCvThread : public ::testing::Environment {
public:
    void SetUp() override { cv::setNumThreads(0); }
};
const ::testing::Environment* const openCvThreads = ::testing::AddGlobalTestEnvironment(new OneOpenCvThread);

// The automatic steps set the camera's own controls, which it has.
class ThreeA : public OpenedCamera {
protected:
    void SetUp() override {
        OpenedCamera::SetUp();
        camera().availability = {{CONTROL_WBRED, 0},  {CONTROL_WBBLUE, 0},     {CONTROL_WBGREEN, 0},
                                 {CONTROL_GAIN, 0},   {CONTROL_EXPOSETIME, 0}};
    }
};

cv::Mat uniform(int type, cv::Scalar value) { return cv::Mat(48, 64, type, value); }

// A camera call as the script camera records it.
std::string call(const char* name, double value) {
    std::ostringstream line;
    line << name << ' ' << value;
    return line.str();
}

// A vertical step from black to white in the middle of a 200 x 150 window
// gives Canny one edge pixel per row: 150 x 255 / 10000 = 3.
cv::Mat stepEdge(int width, int height, int edgeColumn) {
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(0));
    m(cv::Rect(edgeColumn, 0, width - edgeColumn, height)).setTo(255);
    return m;
}

cv::Mat checkerboard(int width, int height) {
    cv::Mat m(height, width, CV_8UC1);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) m.at<uint8_t>(r, c) = ((r / 10 + c / 10) % 2) * 255;
    }
    return m;
}

// The camera's current settings are red 2.5 and blue 3.5; green is 100. A
// step sends only a value that differs from the one in force.
TEST_F(ThreeA, WhiteBalanceStepsByRatioToGreen) {
    const struct {
        double blue;
        double red;
        const char* blueCall;
        const char* redCall;
    } rows[] = {
        {100, 180, nullptr, "SetChipWBRed -2.5"},               // 1.8: -5 (blue stays)
        {100, 181, nullptr, "SetChipWBRed -7.5"},               // 1.81: -10
        {50, 51, "SetChipWBBlue 13.5", "SetChipWBRed 7.5"},     // 0.5: +10, 0.51: +5
        {70, 71, "SetChipWBBlue 8.5", "SetChipWBRed 4.5"},      // 0.7: +5, 0.71: +2
        {80, 90, "SetChipWBBlue 5.5", "SetChipWBRed 3.5"},      // 0.8: +2, 0.9: +1
        {110, 111, nullptr, "SetChipWBRed 1.5"},                // 1.1: 0, 1.11: -1
        {120, 140, "SetChipWBBlue 2.5", "SetChipWBRed 0.5"},    // 1.2: -1, 1.4: -2
        {0, 255, "SetChipWBBlue 13.5", "SetChipWBRed -7.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.red);
        camera().clearCalls();
        EXPECT_EQ(AutoWhiteBalanceStep(h, uniform(CV_8UC3, cv::Scalar(row.blue, 100, row.red))), 0u);
        std::vector<std::string> sent;
        if (row.blueCall != nullptr) sent.emplace_back(row.blueCall);
        sent.emplace_back(row.redCall);
        EXPECT_EQ(camera().calls(), sent);
    }
}

// Grey frames, a black green channel and frames of another depth leave the
// settings where they are (step 0): nothing is sent, and nothing throws.
TEST_F(ThreeA, WhiteBalanceHoldsOnFramesWithoutColour) {
    const cv::Mat frames[] = {
        uniform(CV_8UC1, cv::Scalar(30)),
        uniform(CV_8UC3, cv::Scalar(200, 0, 10)),
        uniform(CV_16UC3, cv::Scalar(100, 30000, 200)),
        uniform(CV_8UC4, cv::Scalar(1, 2, 3, 4)),
        cv::Mat(),
    };
    for (const cv::Mat& frame : frames) {
        camera().clearCalls();
        EXPECT_EQ(AutoWhiteBalanceStep(h, frame), 0u);
        EXPECT_EQ(camera().calls(), std::vector<std::string>{});
    }
}

TEST(WhiteBalance, StatisticsOfTheShrunkFrame) {
    WhiteBalanceStats stats;
    cv::Mat frame = uniform(CV_8UC3, cv::Scalar(40, 80, 121));
    frame.colRange(32, 64).setTo(cv::Scalar(41, 80, 121));  // blue 40.5, truncated
    GetGlobalWhiteBalance(frame, stats);
    EXPECT_EQ(stats.blue, 40);
    EXPECT_EQ(stats.green, 80);
    EXPECT_EQ(stats.red, 121);
    EXPECT_EQ(stats.average, 80);
    EXPECT_DOUBLE_EQ(stats.redratio, 121.0 / 80);
    EXPECT_DOUBLE_EQ(stats.blueratio, 0.5);
    GetGlobalWhiteBalance(uniform(CV_8UC1, cv::Scalar(33)), stats);
    EXPECT_EQ(stats.red + stats.green + stats.blue + stats.average, 4 * 33);
    EXPECT_EQ(stats.redratio, 1.0);
}

TEST(Focus, EdgeEnergyInTheWindow) {
    EXPECT_EQ(GetFocusCandy(cv::Mat(150, 200, CV_8UC1, cv::Scalar(77)), 0, 200, 150), 0);
    EXPECT_EQ(GetFocusCandy(stepEdge(200, 150, 100), 0, 200, 150), 3);
    EXPECT_EQ(GetFocusCandy(checkerboard(200, 150), 0, 200, 150), 116);
    cv::Mat colour;
    cv::cvtColor(checkerboard(200, 150), colour, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(GetFocusCandy(colour, 0, 200, 150), 116);
}

// The live paths pass (width, height): the window is the bottom-right corner.
TEST(Focus, WindowIsPulledInsideTheFrame) {
    cv::Mat frame(300, 400, CV_8UC1, cv::Scalar(0));
    checkerboard(200, 150).copyTo(frame(cv::Rect(0, 0, 200, 150)));  // top-left only
    EXPECT_EQ(GetFocusCandy(frame, 0, 400, 300), 0);
    EXPECT_EQ(GetFocusCandy(frame, 0, 0, 0), 116);
    EXPECT_EQ(GetFocusCandy(frame, 0, -5000, 75), 116);
}

TEST(Focus, SmallOrDeepFramesMeasureNothing) {
    EXPECT_EQ(GetFocusCandy(checkerboard(199, 150), 0, 199, 150), 0);
    EXPECT_EQ(GetFocusCandy(checkerboard(640, 149), 0, 640, 149), 0);
    cv::Mat deep;
    checkerboard(400, 300).convertTo(deep, CV_16U, 256);
    EXPECT_EQ(GetFocusCandy(deep, 0, 400, 300), 0);
    EXPECT_EQ(GetFocusCandy(cv::Mat(), 0, 0, 0), 0);
}

// Uniform frames measure their own value. Gain position p is sent as
// p / 100 x 480, unless the camera holds that gain already.
TEST_F(ThreeA, GainStepKeepsTheLevelInBand) {
    const struct {
        double position;
        double level;
        double after;
    } rows[] = {
        {50, 140, 50}, {50, 179, 50},                   // in band: nothing sent
        {50, 180, 49}, {50, 229, 49}, {50, 230, 47}, {50, 254, 47}, {50, 255, 35},
        {50, 24, 60},  {50, 25, 53},  {50, 75, 53},  {50, 76, 51},  {50, 139, 51},
        {95, 10, 100}, {2, 240, 0},   {120, 100, 100},
    };
    double held = -1;  // the gain the camera took last (it reads another)
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        camera().clearCalls();
        record().agcpos = row.position;
        AECAGC(h, uniform(CV_8UC1, cv::Scalar(row.level)), 0, 0);
        EXPECT_EQ(record().agcpos.load(), row.after);
        const double gain = row.after / 100 * 480;
        const bool sent = (row.level < 140 || row.level >= 180) && gain != held;
        ASSERT_EQ(camera().count("SetChipGain"), sent ? 1u : 0u);
        if (sent) {
            held = gain;
            EXPECT_EQ(camera().calls().back(), call("SetChipGain", gain));
            EXPECT_EQ(record().lastagcgain.load(), row.after / 100 * 480);
        }
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|Set Gain 100.000000 %"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|In-Range.Nothing to change"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|MessuredValue rms = 255.000000"));
}

TEST_F(ThreeA, ExposureStepKeepsTheLevelInBand) {
    const struct {
        double exposure;
        double level;
        double after;
    } rows[] = {
        {1000, 140, 1000}, {1000, 180, 1000},  // in band (180 included)
        {1000, 255, 700},  {1000, 251, 700},  {1000, 200, 800}, {1000, 100, 1650},
        {1000, 31, 1000 / (31.0 / 165)},      {1000, 30, 2000}, {15, 10, 30},
        {5e6, 10, 6e6},    {25, 255, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        camera().clearCalls();
        record().aecpos = row.exposure;
        // The exposure the camera holds from the row before is not sent again.
        const double inForce = GetZORVEXParam(h, CONTROL_EXPOSETIME);
        AECAGC(h, uniform(CV_8UC1, cv::Scalar(row.level)), 0, 1);
        EXPECT_DOUBLE_EQ(record().aecpos.load(), row.after);
        const bool sent = (row.level < 140 || row.level > 180) && row.after != inForce;
        EXPECT_EQ(camera().count("SetChipExposeTime"), sent ? 1u : 0u);
        if (sent) {
            EXPECT_DOUBLE_EQ(record().lastaecexp.load(), row.after);
            EXPECT_DOUBLE_EQ(camera().remainingexpms.load(), row.after / 1000) << "through SetZORVEXParam";
        }
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|Control Mode 1: AEC MODE"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A| >250 "));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|setExp 6000000.000000"));
}

// A bright disc on black: the whole picture is dark, the centre is bright.
TEST_F(ThreeA, MeteringMethodsChooseTheArea) {
    cv::Mat disc;
    MeteringMask(1).convertTo(disc, CV_8U, 200.0 / 255);
    camera().camgain = 50;
    SetZORVEXParam(h, CONTROL_AECAGC, 2);  // whole picture, gain
    AECAGC(h, disc, camera().MessureMethod, camera().ControlMode);
    EXPECT_EQ(record().agcpos.load(), 53.0) << "mean 43: +3";

    SetZORVEXParam(h, CONTROL_AECAGC, 5);  // centre disc, gain
    AECAGC(h, disc, camera().MessureMethod, camera().ControlMode);
    EXPECT_EQ(record().agcpos.load(), 49.0) << "200 under the disc: -1";

    SetZORVEXParam(h, CONTROL_AECAGC, 6);  // centre disc, measure only
    camera().clearCalls();
    AECAGC(h, disc, camera().MessureMethod, camera().ControlMode);
    EXPECT_TRUE(camera().calls().empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|MessuredValue rms = 200.000000"));

    Release3A(h);  // switched off under a running live path: nothing is measured
    AECAGC(h, disc, 1, 0);
    EXPECT_EQ(record().agcpos.load(), 60.0) << "level 0: +10";
    AECAGC(h, disc, 3, 2);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX3A|AECAGC|MessuredValue rms = 0.000000"));
}

TEST_F(ThreeA, OnlyEightBitFramesStep) {
    record().agcpos = 50;
    AECAGC(h, uniform(CV_16UC1, cv::Scalar(10)), 0, 0);
    AECAGC(h, cv::Mat(), 0, 0);
    AECAGC(h, uniform(CV_8UC4, cv::Scalar(10)), 0, 0);
    EXPECT_EQ(record().agcpos.load(), 50.0);
    EXPECT_TRUE(camera().calls().empty());
    EXPECT_EQ(log.count("ZORVEX|ZORVEX3A|AECAGC|Begin"), 3u);
    AECAGC(h, uniform(CV_8UC3, cv::Scalar(10, 10, 10)), 0, 0);
    EXPECT_EQ(record().agcpos.load(), 60.0) << "colour frames are measured as grey";
}

TEST(Metering, MasksAreCentredDiscs) {
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        const cv::Mat& mask = MeteringMask(method);
        ASSERT_EQ(mask.size(), cv::Size(100, 100));
        EXPECT_EQ(cv::countNonZero(mask), 2161);
        const cv::Rect box = cv::boundingRect(mask);
        EXPECT_EQ(box.y, 25);
        EXPECT_EQ(box.y + box.height - 1, 77);
        EXPECT_EQ(cv::countNonZero(mask.row(50)), method == 1 ? 53 : 54);
        EXPECT_EQ(mask.at<uint8_t>(50, 24), 255);
    }
}

TEST(Metering, MeanUnderAMask) {
    cv::Mat image(4, 4, CV_8UC1, cv::Scalar(10));
    image(cv::Rect(0, 0, 2, 4)).setTo(50);
    cv::Mat mask(4, 4, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(0, 0, 1, 4)).setTo(255);
    double mean = -1;
    MeasureMeanLevel(image, nullptr, &mean);
    EXPECT_EQ(mean, 30.0);
    MeasureMeanLevel(image, &mask, &mean);
    EXPECT_EQ(mean, 50.0);
    cv::Mat colourMask;
    cv::cvtColor(mask, colourMask, cv::COLOR_GRAY2BGR);
    mean = -1;
    MeasureMeanLevel(image, &colourMask, &mean);
    EXPECT_EQ(mean, 50.0);
    // No result: left as it was.
    const cv::Mat small(2, 2, CV_8UC1, cv::Scalar(255));
    mean = -1;
    MeasureMeanLevel(image, &small, &mean);
    MeasureMeanLevel(cv::Mat(4, 4, CV_16UC1, cv::Scalar(5)), nullptr, &mean);
    MeasureMeanLevel(cv::Mat(4, 4, CV_8UC3, cv::Scalar(5)), nullptr, &mean);
    MeasureMeanLevel(image, nullptr, nullptr);
    EXPECT_EQ(mean, -1.0);
}

}  // namespace
