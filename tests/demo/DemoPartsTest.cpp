// The demo's own parts: the start of a delivered frame's exposure, Bayer
// pattern naming, the preview's demosaic and stretch, the preview's file
// name and the FITS writer's handling of names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include <opencv2/core.hpp>

#include "Bayer.h"
#include "ExposureStart.h"
#include "FitsFile.h"
#include "Preview.h"
#include "tests/demo/DemoProcess.h"
#include "tests/demo/FitsReader.h"

namespace {

using namespace capture;

// The start of a delivered frame's exposure: the moment the exposure was
// started for a camera that exposes on request, however long its readout;
// one exposure before the delivery for a frame taken from a stream, however
// many whole exposures it waited (a frame a little short of a whole multiple
// is not one exposure early).
TEST(DemoExposureStart, StreamedFrameBeganOneExposureBeforeItCame) {
    struct Row {
        const char* name;
        double waited;    // seconds from the start to the delivery
        double exposure;  // seconds
        bool fromStream;
        double start;  // seconds after the exposure was started
    };
    const Row rows[] = {
        {"first streamed frame", 1.4, 1.0, true, 0.4},
        {"one frame dropped", 2.05, 1.0, true, 1.05},
        {"short of a whole multiple", 59.6, 20.0, true, 39.6},
        {"two frames dropped", 9.2, 3.0, true, 6.2},
        {"long readout of an exposure started on request", 2.8, 1.0, false, 0.0},
        {"no exposure time", 2.0, 0.0, true, 0.0},
    };
    const WallTime started = std::chrono::system_clock::from_time_t(1700000000);
    for (const Row& r : rows) {
        const auto at = [&](double seconds) {
            return started + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
        };
        const WallTime got = deliveredFrameStart(started, at(r.waited), r.exposure, r.fromStream);
        EXPECT_NEAR(std::chrono::duration<double>(got - started).count(), r.start, 1e-6) << r.name;
    }
}

TEST(DemoBayer, PatternFollowsTheRegionStart) {
    struct Row {
        uint32_t code, x, y;
        const char* pattern;
    };
    const Row rows[] = {
        {1, 0, 0, "GBRG"}, {2, 0, 0, "GRBG"}, {3, 0, 0, "BGGR"}, {4, 0, 0, "RGGB"},
        {4, 1, 0, "GRBG"}, {4, 0, 1, "GBRG"}, {4, 1, 1, "BGGR"}, {4, 10, 7, "GBRG"},
        {3, 3, 0, "GBRG"}, {0, 0, 0, ""},     {5, 0, 0, ""},     {0xFFFFFFFFu, 1, 1, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(bayerPatternAt(r.code, r.x, r.y), r.pattern) << r.code << " at " << r.x << "," << r.y;
}

// A mosaic whose red, green and blue sites hold 200, 100 and 50 (times
// `unit`) for the pattern: its preview is red where the sites are red.
cv::Mat mosaic(const std::string& pattern, int depth, double unit) {
    cv::Mat m(8, 8, depth);
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            const char site = pattern[2 * (y % 2) + x % 2];
            const double v = (site == 'R' ? 200 : site == 'G' ? 100 : 50) * unit;
            if (depth == CV_8U)
                m.at<uint8_t>(y, x) = uint8_t(v);
            else
                m.at<uint16_t>(y, x) = uint16_t(v);
        }
    }
    return m;
}

TEST(DemoPreview, DemosaicsEachPatternIntoItsColoursAndStretches) {
    for (const char* pattern : {"RGGB", "BGGR", "GRBG", "GBRG"}) {
        for (const auto& [depth, unit] : {std::pair<int, double>{CV_8U, 1}, {CV_16U, 256}}) {
            SCOPED_TRACE(testing::Message() << pattern << (depth == CV_8U ? " 8" : " 16") << " bits");
            const cv::Mat p = previewOf(mosaic(pattern, depth, unit), pattern);
            ASSERT_EQ(p.type(), CV_8UC3);
            ASSERT_EQ(p.size(), cv::Size(8, 8));
            // The darkest samples (blue) go to black, the brightest (red) to white.
            const cv::Vec3b inside = p.at<cv::Vec3b>(4, 4);
            EXPECT_EQ(inside[0], 0) << "blue";
            EXPECT_NEAR(inside[1], 85, 2) << "green";
            EXPECT_EQ(inside[2], 255) << "red";
        }
    }
}

TEST(DemoPreview, MonoStaysGreyAndAFlatFrameStaysOneShade) {
    const cv::Mat ramp = (cv::Mat_<uint16_t>(2, 3) << 1000, 1000, 2000, 3000, 3000, 3000);
    const cv::Mat grey = previewOf(ramp, "");
    ASSERT_EQ(grey.type(), CV_8UC1);
    EXPECT_EQ(grey.at<uint8_t>(0, 0), 0);
    EXPECT_EQ(grey.at<uint8_t>(1, 2), 255);

    const cv::Mat flat = previewOf(cv::Mat(4, 4, CV_16UC1, cv::Scalar(500)), "RGGB");
    ASSERT_EQ(flat.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(flat.reshape(1) != flat.at<uint8_t>(0, 0)), 0);
}

TEST(DemoPreview, PathReplacesTheExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"frame.fits", "frame.png"},       {"out/m31.fit", "out/m31.png"},     {"noextension", "noextension.png"},
        {"dir.d/frame", "dir.d/frame.png"}, {"dir/.hidden", "dir/.hidden.png"}, {"a.b.fits", "a.b.png"},
    };
    for (const auto& [fits, png] : rows) EXPECT_EQ(previewPathFor(fits), png) << fits;
}

// cfitsio reads brackets, '!' and URL prefixes in a name as instructions;
// the demo writes the file under exactly the name it was given.
TEST(DemoFits, NamesAreTakenLiterally) {
    const std::string dir = demotest::scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const cv::Mat image = (cv::Mat_<uint16_t>(2, 2) << 1, 2, 65535, 0);
    ExposureHeader header;
    header.camera = "ZRVG3K28M";
    header.dateObs = "2026-01-02T03:04:05.006";
    for (const std::string name : {"frame[1].fits", "!frame.fits", "frame.fits(template)"}) {
        const std::string path = dir + "/" + name;
        std::string error;
        ASSERT_TRUE(writeFits(path, image, header, error)) << name << ": " << error;
        const demotest::FitsImage f = demotest::readFits(path);
        EXPECT_TRUE(f.opened) << name << ": " << f.error;
        EXPECT_EQ(f.samples, (std::vector<uint32_t>{1, 2, 65535, 0})) << name;
        struct stat st;
        EXPECT_NE(stat((path + ".part").c_str(), &st), 0) << "no partial file left";
        std::remove(path.c_str());
    }
    rmdir(dir.c_str());
}

// A failed write leaves an earlier file of the name as it was.
TEST(DemoFits, FailedWriteKeepsTheEarlierFile) {
    const std::string dir = demotest::scratchDirectory();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/frame.fits";
    ExposureHeader header;
    std::string error;
    ASSERT_TRUE(writeFits(path, cv::Mat(2, 2, CV_8UC1, cv::Scalar(7)), header, error)) << error;
    EXPECT_FALSE(writeFits(path, cv::Mat(2, 2, CV_32FC1, cv::Scalar(1)), header, error));
    EXPECT_NE(error, "");
    // A directory (not empty) in the way of the partial file makes the write fail.
    ASSERT_EQ(mkdir((path + ".part").c_str(), 0700), 0);
    FILE* blocker = std::fopen((path + ".part/x").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    EXPECT_FALSE(writeFits(path, cv::Mat(2, 2, CV_8UC1, cv::Scalar(9)), header, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    std::remove((path + ".part/x").c_str());
    rmdir((path + ".part").c_str());
    const demotest::FitsImage f = demotest::readFits(path);
    EXPECT_EQ(f.samples, (std::vector<uint32_t>{7, 7, 7, 7}));
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
