// The capture demo against a simulated camera of the 1920 x 1200 family:
// the FITS file it writes is read back with cfitsio (header keys, size,
// checksums and every sample against the camera's coordinate pattern), the
// PNG preview beside it decodes, and live frames report their rate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <opencv2/imgcodecs.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "tests/demo/DemoProcess.h"
#include "tests/demo/FitsReader.h"
#include "tests/support/FramePattern.h"

namespace {

using namespace demotest;

constexpr double K28_PIXEL_UM = 5.86;  // the 1920 x 1200 family's pixels, as the SDK reports them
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

// The instant a DATE-OBS value ("2023-11-14T22:13:20.123", UTC) names.
std::optional<std::chrono::system_clock::time_point> wallTimeOf(const std::string& dateObs) {
    std::tm t{};
    int ms = 0;
    if (dateObs.size() != 23 || strptime(dateObs.c_str(), "%Y-%m-%dT%H:%M:%S", &t) == nullptr ||
        std::sscanf(dateObs.c_str() + 20, "%d", &ms) != 1)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(timegm(&t)) + std::chrono::milliseconds(ms);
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
    EXPECT_EQ(f.text("IMAGETYP"), "Light Frame");
    EXPECT_EQ(f.number("XPIXSZ"), K28_PIXEL_UM * c.bin);
    EXPECT_EQ(f.number("YPIXSZ"), K28_PIXEL_UM * c.bin);
    EXPECT_TRUE(std::regex_match(f.text("CAMERAID").value_or(""), std::regex("ZRV(G3)?K28[CM]-[0-9a-f]+")))
        << f.text("CAMERAID").value_or("(none)");
    EXPECT_EQ(f.text("SWCREATE").value_or("").rfind("zorvex_demo, ZORVEX SDK ", 0), 0u)
        << f.text("SWCREATE").value_or("(none)");
    EXPECT_FALSE(f.number("SET-TEMP").has_value()) << "the cooler was not set";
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

// --cooler sets the cooler and shows it settling before the exposure; the
// header names the set-point and the sensor's temperature.
TEST(DemoRun, CoolerSettlesBeforeTheExposure) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    // Ten degrees below the simulated ambient 20 C settle in a few minutes
    // of the camera's clock.
    const DemoRun run = runDemoFaster(20, {"--cooler", "10", "-e", "0.01", "-r", "0,0,16,16", "--output",
                                           dir + "/frame.fits"},
                                      {{"ZORVEX_SIM", simulated(4005)}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t cooling = run.out.find("cooling to 10.0 C: sensor ");
    const size_t settled = run.out.find(", settled");
    const size_t exposing = run.out.find("read out: ");
    EXPECT_NE(cooling, std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(sensor -?[0-9.]+ C, power [0-9]+%)"))) << run.out;
    EXPECT_LT(cooling, settled) << run.out;
    EXPECT_LT(settled, exposing) << run.out;
    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    EXPECT_EQ(f.number("SET-TEMP"), 10.0);
    EXPECT_NEAR(f.number("CCD-TEMP").value_or(100), 10.0, 1.0);
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());

    const DemoRun uncooled = runDemo({"--cooler", "-5", "-e", "0.01"}, {{"ZORVEX_SIM", simulated(4001)}});
    EXPECT_EQ(uncooled.exitCode, 1);
    EXPECT_NE(uncooled.err.find("the camera has no cooler"), std::string::npos) << uncooled.err;
}

// A cooler target outside the camera's range is refused before the cooler
// is set, instead of waiting out the time limit.
TEST(DemoRun, CoolerTargetOutsideTheRangeIsRefused) {
    for (const char* target : {"100", "-60"}) {
        SCOPED_TRACE(target);
        const DemoRun run = runDemo({"--cooler", target, "-e", "0.01", "-r", "0,0,16,16"},
                                    {{"ZORVEX_SIM", simulated(4005)}, {"ZORVEX_TIME_SCALE", "100"}});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(std::string("the camera's cooler takes targets from -50 to 50 C, not ") + target),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("cooling to"), std::string::npos) << run.out;
    }
}

// The PCIe camera's cooler reports the sensor's temperature through the
// card: the header carries the reading, not a 0 the demo never read.
TEST(DemoRun, TemperatureIsTheOneTheCameraRead) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const DemoRun run = runDemo({"-e", "0.01", "-r", "0,0,16,16", "--output", dir + "/frame.fits"},
                                {{"ZORVEX_SIM", "1712899587:00000000000000A7"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    ASSERT_TRUE(f.number("CCD-TEMP").has_value());
    EXPECT_NE(*f.number("CCD-TEMP"), 0.0);
    EXPECT_GT(*f.number("CCD-TEMP"), -60.0);
    EXPECT_LT(*f.number("CCD-TEMP"), 60.0);
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

// DATE-OBS is the start of the frame the camera delivered, not the moment
// the demo asked: the first frame after the start is dropped, so the one
// delivered began at least one exposure after the demo was launched (3 s of
// wall time here, far more than the demo needs to open the camera).
TEST(DemoRun, DateObsIsTheDeliveredFramesStart) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const auto before = std::chrono::system_clock::now();
    const DemoRun run = runDemo({"-e", "6", "-r", "0,0,16,16", "--output", dir + "/frame.fits"},
                                {{"ZORVEX_SIM", simulated(4001)}, {"ZORVEX_TIME_SCALE", "2"}});
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    const std::string dateObs = f.text("DATE-OBS").value_or("");
    const std::optional<std::chrono::system_clock::time_point> start = wallTimeOf(dateObs);
    ASSERT_TRUE(start.has_value()) << dateObs;
    const auto exposure = std::chrono::seconds(3);  // 6 s on a clock twice as fast
    EXPECT_GE(*start - before, exposure) << dateObs;
    EXPECT_LE(*start + exposure, after) << dateObs;
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

// On a camera that streams, DATE-OBS is the moment the delivered frame
// came less one exposure (the C API does not tell when the camera began
// it): never before the frame's start as the simulated camera records it
// (ZORVEX_SIM_FRAME_TIMES), not a whole exposure early (3015 starts its
// stream inside the exposure's start, so the frame comes a little short of
// a whole multiple of the exposure after the demo's start returned), and
// late by no more than the frame's readout and delivery: before the demo
// ended, less one exposure, however long a busy machine held the demo up.
TEST(DemoRun, DateObsOfAStreamedFrameIsWhenTheCameraBeganIt) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const std::string times = dir + "/times";
    const DemoRun run = runDemo({"-e", "4", "-r", "100,100,64,64", "--live", "0", "--output", dir + "/frame.fits"},
                                {{"ZORVEX_SIM", simulated(3015)},
                                 {"ZORVEX_TIME_SCALE", "2"},
                                 {"ZORVEX_SIM_FRAME_TIMES", times}});
    const auto ended = std::chrono::system_clock::now();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    const std::optional<std::chrono::system_clock::time_point> dateObs = wallTimeOf(f.text("DATE-OBS").value_or(""));
    ASSERT_TRUE(dateObs.has_value()) << f.text("DATE-OBS").value_or("(none)");

    // The camera's single frames: its 8 bits in each sample's high byte,
    // image pixel (0, 0) at sensor pixel (28, 20).
    const auto shows = [&f](uint32_t n) {
        for (long j = 0; j < f.height; ++j)
            for (long i = 0; i < f.width; ++i)
                if (f.at(i, j) != uint32_t(test::pixel8(128 + uint32_t(i), 120 + uint32_t(j), n)) << 8) return false;
        return true;
    };
    std::optional<double> beganMs;
    std::ifstream log(times);
    uint32_t n = 0;
    for (double ms = 0; log >> n >> ms;)
        if (shows(n)) beganMs = ms;
    ASSERT_TRUE(beganMs.has_value()) << "no frame the camera sent is the one delivered";
    const double lateMs =
        std::chrono::duration<double, std::milli>(dateObs->time_since_epoch()).count() - *beganMs;
    EXPECT_GE(lateMs, -5.0);
    EXPECT_LE(*dateObs + std::chrono::seconds(2), ended);  // 4 s on a clock twice as fast
    for (const char* file : {"/frame.fits", "/frame.png", "/times"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

// Without --bits the demo takes 16 bits where the camera offers them and
// the 8 bits of a camera that offers no more, instead of stopping on it.
TEST(DemoRun, WithoutBitsTheDepthIsOneTheCameraOffers) {
    const struct {
        uint32_t type;
        int bitpix;
    } rows[] = {{9009, 8}, {2001, 8}, {4001, 16}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        const std::string dir = scratchDirectory();
        ASSERT_FALSE(dir.empty());
        const DemoRun run = runDemoFaster(
            20, {"-e", "0.01", "-r", "0,0,32,32", "--live", "0", "--output", dir + "/frame.fits"},
            {{"ZORVEX_SIM", simulated(r.type)}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(readFits(dir + "/frame.fits").bitpix, r.bitpix);
        for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
        rmdir(dir.c_str());
    }
}

// A frame that does not come within the read's limit is named as such, with
// the way to raise the limit. The generic camera sends no frame until a
// program sets its geometry, so every read waits out its limit.
TEST(DemoRun, AFrameThatMissesItsLimitSaysSo) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{}, "no frame within the 60 s limit (3 s of real time at ZORVEX_TIME_SCALE=20); --timeout S raises it"},
        {{"--timeout", "2"}, "no frame within the 2 s limit (0.1 s of real time at ZORVEX_TIME_SCALE=20)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const std::string dir = scratchDirectory();
        ASSERT_FALSE(dir.empty());
        std::vector<std::string> args = {"-e", "0.01", "--output", dir + "/frame.fits"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const DemoRun run = runDemo(args, {{"ZORVEX_SIM", simulated(4046)}, {"ZORVEX_TIME_SCALE", "20"}});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        rmdir(dir.c_str());
    }
}

// Without a region the demo takes the whole picture of the bin mode asked
// for, in the shape each bin mode reads: a camera that reads a bin mode in a
// shape of its own (ZRVK27 at 4 x 4: 4960 x 560) gives that whole picture,
// and a CCD camera whose picture carries margins gives them too (ZRVK12 at
// 2 x 2: 1024 x 750, of which 970 wide are light-sensitive).
TEST(DemoRun, WholeImageInTheBinModesOwnShape) {
    const struct {
        uint32_t type;
        const char* bin;
        long width, height;
    } rows[] = {{361, "4", 4960, 560}, {895, "2", 1024, 750}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const std::string dir = scratchDirectory();
        ASSERT_FALSE(dir.empty());
        const DemoRun run = runDemoFaster(
            20, {"--bin", row.bin, "-e", "0.01", "--live", "0", "--output", dir + "/frame.fits"},
            {{"ZORVEX_SIM", simulated(row.type)}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string size = std::to_string(row.width) + " x " + std::to_string(row.height);
        EXPECT_NE(run.out.find("read out: " + size), std::string::npos) << run.out;
        const FitsImage f = readFits(dir + "/frame.fits");
        EXPECT_EQ(f.width, row.width);
        EXPECT_EQ(f.height, row.height);
        for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
        rmdir(dir.c_str());
    }
}

// The 4212 x 2850 cooled colour camera takes 8 bits for its single frames
// (its camera sends 16, of which they are the high bytes): --bits 8 writes
// an 8-bit picture.
TEST(DemoRunLargeSensor, EightBitSingleFrameOfTheCooledColourCamera) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const DemoRun run = runDemoFaster(20, {"-e", "0.01", "--bits", "8", "-r", "100,100,32,32", "--live", "0",
                                           "--output", dir + "/frame.fits"},
                                      {{"ZORVEX_SIM", simulated(4054)}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(readFits(dir + "/frame.fits").bitpix, 8);
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

// The whole image and then live frames on the 6088 x 4052 camera, whose
// live init reports the smaller live image (6024 x 4024): the live frames
// are of that image, as the demo's script takes them.
TEST(DemoRunLargeSensor, LiveFramesAfterTheWholeImage) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const DemoRun run = runDemo({"-e", "0.001", "--live", "2", "--output", dir + "/frame.fits"},
                                {{"ZORVEX_SIM", simulated(4048)}, {"ZORVEX_TIME_SCALE", "4"}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("read out: 6088 x 4052, 16 bits"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("live: 2 frames"), std::string::npos) << run.out;
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());
}

// With --gps, DATE-OBS is the start the camera's GPS receiver stamped into
// the frame (the simulated receiver's clock starts at 2023-11-14T22:13:20).
TEST(DemoRun, GpsStampGivesDateObs) {
    const std::string dir = scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const DemoRun run = runDemoFaster(20, {"--gps", "-e", "0.5", "--output", dir + "/frame.fits"},
                                      {{"ZORVEX_SIM", simulated(4004)}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const FitsImage f = readFits(dir + "/frame.fits");
    ASSERT_TRUE(f.opened) << f.error;
    EXPECT_TRUE(std::regex_match(f.text("DATE-OBS").value_or(""), std::regex(R"(2023-11-14T22:1[3-9]:\d\d\.\d{3})")))
        << f.text("DATE-OBS").value_or("(none)");
    for (const char* file : {"/frame.fits", "/frame.png"}) std::remove((dir + file).c_str());
    rmdir(dir.c_str());

    const DemoRun without = runDemo({"--gps", "-e", "0.01"}, {{"ZORVEX_SIM", simulated(4001)}});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_NE(without.err.find("the camera has no GPS receiver"), std::string::npos) << without.err;
}

}  // namespace
