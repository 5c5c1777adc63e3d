// The capture demo against a simulated camera of the 1920 x 1200 family:
// the FITS file it writes is read back with cfitsio (header keys, size,
// checksums and every sample against the camera's coordinate pattern), the
// PNG preview beside it decodes, and live frames report their rate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <string>

#include "tests/demo/DemoProcess.h"
#include "tests/demo/FitsReader.h"
#include "tests/support/FramePattern.h"

namespace {

using namespace demotest;

constexpr uint32_t SIGNIFICANT = 12;  // bits of the family's 16-bit samples

struct Capture {
    const char* name;
    uint32_t type;
    uint32_t bits, bin;
    uint32_t x, y, width, height;  // binned pixels
    const char* bayer;             // expected BAYERPAT, "" for none
    bool cooled;
    int previewChannels;
};

void PrintTo(const Capture& c, std::ostream* os) { *os << c.name; }

std::string simulated(uint32_t type) { return std::to_string(type) + ":00000000000000A7"; }

// The frame number whose coordinate pattern the picture shows, or -1.
int64_t frameOf(const FitsImage& f, const Capture& c) {
    const uint32_t frames = c.bits == 8 ? 256 : 65536;  // the pattern repeats after these
    for (uint32_t n = 0; n < frames; ++n) {
        bool all = true;
        for (long j = 0; j < f.height && all; ++j)
            for (long i = 0; i < f.width && all; ++i)
                all = f.at(i, j) == test::binnedSample((c.x + uint32_t(i)) * c.bin, (c.y + uint32_t(j)) * c.bin,
                                                       n, c.bits, SIGNIFICANT, c.bin);
        if (all) return n;
    }
    return -1;
}

class DemoCapture : public testing::TestWithParam<Capture> {
protected:
    void SetUp() override {
        dir = scratchDirectory();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_P(DemoCapture, FitsHeaderAndSamplesReadBackWithAPreviewBeside) {
    const Capture& c = GetParam();
    const std::string region = std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.width) +
                               "," + std::to_string(c.height);
    const DemoRun run = runDemo({"--exposure", "0.02", "--gain", "30", "--offset", "12", "--bits",
                                 std::to_string(c.bits), "--bin", std::to_string(c.bin), "--region", region,
                                 "--output", dir + "/frame.fits"},
                                {{"ZORVEX_SIM", simulated(c.type)}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("statistics: min "), std::string::npos) << run.out;

    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    EXPECT_EQ(f.error, "");
    EXPECT_TRUE(f.checksumsHold);
    EXPECT_EQ(f.bitpix, c.bits == 8 ? 8 : 16);
    if (c.bits == 16) {
        EXPECT_EQ(f.number("BZERO"), 32768.0) << "unsigned samples";
    }
    ASSERT_EQ(f.width, long(c.width));
    ASSERT_EQ(f.height, long(c.height));
    EXPECT_EQ(f.number("EXPTIME"), 0.02);
    EXPECT_EQ(f.number("GAIN"), 30.0);
    EXPECT_EQ(f.number("OFFSET"), 12.0);
    EXPECT_EQ(f.number("XBINNING"), double(c.bin));
    EXPECT_EQ(f.number("YBINNING"), double(c.bin));
    EXPECT_EQ(f.number("XORGSUBF"), double(c.x));
    EXPECT_EQ(f.number("YORGSUBF"), double(c.y));
    EXPECT_TRUE(std::regex_match(f.text("DATE-OBS").value_or(""),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")))
        << f.text("DATE-OBS").value_or("(none)");
    EXPECT_TRUE(f.text("DATE").has_value());
    EXPECT_EQ(f.number("CCD-TEMP").has_value(), c.cooled);
    EXPECT_EQ(f.text("BAYERPAT").value_or(""), c.bayer);
    EXPECT_EQ(f.text("ROWORDER"), "TOP-DOWN");
    EXPECT_GE(frameOf(f, c), 0) << "the samples are not the sensor's pattern at the region";

    const cv::Mat preview = cv::imread(dir + "/frame.png", cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(preview.empty()) << "no decodable preview beside the FITS file";
    EXPECT_EQ(preview.cols, int(c.width));
    EXPECT_EQ(preview.rows, int(c.height));
    EXPECT_EQ(preview.depth(), CV_8U);
    EXPECT_EQ(preview.channels(), c.previewChannels);
}

// Colour sensors are code 4 (RGGB): a region starting on an odd column or
// row shifts the pattern; a binned frame has none.
const Capture CAPTURES[] = {
    {"Mono16", 4001, 16, 1, 37, 21, 64, 40, "", false, 1},
    {"Mono8Binned", 4004, 8, 2, 19, 11, 32, 20, "", true, 1},
    {"Colour8OddColumn", 4002, 8, 1, 101, 50, 48, 32, "GRBG", false, 3},
    {"Colour16OddRow", 4005, 16, 1, 200, 35, 40, 24, "GBRG", true, 3},
    {"Colour16Binned", 4005, 16, 2, 450, 280, 40, 24, "", true, 1},
};

INSTANTIATE_TEST_SUITE_P(Settings, DemoCapture, testing::ValuesIn(CAPTURES),
                         [](const testing::TestParamInfo<Capture>& info) { return std::string(info.param.name); });

// A longer exposure on a sped-up clock: the progress line counts the
// exposure down before the readout, and live frames report their rate.
TEST(DemoRun, ProgressLineThenLiveFrameRate) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const DemoRun run = runDemo({"--exposure", "4", "--region", "0,0,64,48", "--live", "3", "--output",
                                 dir + "/frame.fits"},
                                {{"ZORVEX_SIM", simulated(4001)}, {"ZORVEX_TIME_SCALE", "4"}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t exposing = run.out.find("exposing: ");
    const size_t reading = run.out.find("reading out");
    const size_t readOut = run.out.find("read out: 64 x 48, 16 bits");
    EXPECT_NE(exposing, std::string::npos) << run.out;
    EXPECT_LT(exposing, reading) << run.out;
    EXPECT_LT(reading, readOut) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(live: 3 frames, [0-9.]+ frames/s \([0-9.]+ frames/s on the camera's clock)")))
        << run.out;
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

}  // namespace
