// What the demo answers to its command line: help, bad options, a camera
// that does not open, settings the camera refuses and a file it cannot
// write, each with a clear message and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/demo/DemoProcess.h"

namespace {

using namespace demotest;

constexpr int DONE = 0, FAILED = 1, USAGE = 2;
const char* const ONE_CAMERA = "4001:00000000000000B3";
// Bins 1x1, 2x2 and 4x4 and has no live video.
const char* const CCD_CAMERA = "890:00000000000000B4";
// Takes a new stream mode only when initialised.
const char* const INIT_MODE_CAMERA = "4071:00000000000000B5";

struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* sim;  // ZORVEX_SIM; "" plugs nothing
    int exitCode;
    const char* message;  // in stderr, or in stdout for a run that succeeds
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DemoCommandLine : public testing::TestWithParam<Case> {};

TEST_P(DemoCommandLine, ExitStatusAndMessage) {
    const Case& c = GetParam();
    const DemoRun run = runDemo(c.args, {{"ZORVEX_SIM", c.sim}});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const std::string& text = c.exitCode == DONE ? run.out : run.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    if (c.exitCode == USAGE) {
        EXPECT_NE(run.err.find("--help"), std::string::npos) << "points at the help";
    }
}

const Case CASES[] = {
    {"Help", {"--help"}, "", DONE, "Usage: "},
    {"ShortHelp", {"-h"}, "", DONE, "--exposure S"},
    {"UnknownOption", {"--frobnicate"}, ONE_CAMERA, USAGE, "unknown option '--frobnicate'"},
    {"StrayArgument", {"frame.fits"}, ONE_CAMERA, USAGE, "unknown option 'frame.fits'"},
    {"MissingValue", {"--live"}, ONE_CAMERA, USAGE, "option '--live' needs a number of frames"},
    {"BadBinning", {"--bin", "5"}, ONE_CAMERA, USAGE, "'--bin' needs 1, 2, 3 or 4, not '5'"},
    {"BadDepth", {"--bits=12"}, ONE_CAMERA, USAGE, "'--bits' needs 8 or 16, not '12'"},
    {"NegativeExposure", {"-e", "-1"}, ONE_CAMERA, USAGE, "'--exposure' needs a positive number"},
    {"TextForGain", {"--gain", "high"}, ONE_CAMERA, USAGE, "'--gain' needs a number, not 'high'"},
    {"ShortRegion", {"--region", "1,2,3"}, ONE_CAMERA, USAGE, "'--region' needs X,Y,WIDTH,HEIGHT"},
    {"EmptyRegion", {"--region", "1,2,0,4"}, ONE_CAMERA, USAGE, "'--region' needs X,Y,WIDTH,HEIGHT"},
    {"FlagWithValue", {"--help=yes"}, ONE_CAMERA, USAGE, "'--help' takes no value"},
    {"NoTimeout", {"--timeout", "0"}, ONE_CAMERA, USAGE, "'--timeout' needs a number of seconds from 0.001"},
    {"NoCamera", {}, "", FAILED, "no camera found"},
    {"CameraDoesNotOpen", {"--camera", "ZRVNONE-0000"}, ONE_CAMERA, FAILED, "cannot open camera 'ZRVNONE-0000'"},
    {"GainOutOfRange", {"--gain", "100000"}, ONE_CAMERA, FAILED, "the camera refused gain 100000 (it takes 0 to 480)"},
    {"BinningTheCameraLacks", {"--bin", "3", "-e", "0.01", "-r", "0,0,16,16"}, ONE_CAMERA, FAILED,
     "the camera does not bin 3x3 (it offers 1x1, 2x2)"},
    {"BinningTheCameraOffers", {"--bin", "4", "-e", "0.01", "-r", "0,0,16,16"}, CCD_CAMERA, DONE,
     "read out: 16 x 16"},
    {"LiveSkippedWithoutLiveVideo", {"--live", "3", "-e", "0.01", "-r", "0,0,16,16"}, CCD_CAMERA, DONE,
     "live: skipped, the camera has no live video"},
    {"LiveOnACameraThatTakesItsModeAtInit", {"--live", "3", "-e", "0.05", "-r", "0,0,64,64"}, INIT_MODE_CAMERA,
     DONE, "live: 3 frames"},
    {"RegionOffTheSensor", {"--region", "1900,0,64,64"}, ONE_CAMERA, FAILED, "the camera refused the region"},
    {"UnwritableOutput", {"-e", "0.01", "-r", "0,0,16,16", "-f", "/nonexistent-dir/frame.fits"}, ONE_CAMERA, FAILED,
     "cannot write /nonexistent-dir/frame.fits"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DemoCommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

const char* const TWO_CAMERAS = "4005:00000000000000B2,4001:00000000000000A1";

// --list describes each camera found and exposes nothing; -c takes a
// number of that list.
TEST(DemoList, DescribesTheCamerasWithoutExposing) {
    const DemoRun run = runDemo({"--list"}, {{"ZORVEX_SIM", TWO_CAMERAS}});
    ASSERT_EQ(run.exitCode, DONE) << run.out << run.err;
    EXPECT_NE(run.out.find("2 camera(s) found"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1920 x 1200 pixels of 5.86 x 5.86 um, colour RGGB, cooler"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1920 x 1200 pixels of 5.86 x 5.86 um, mono, no cooler"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("opened "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("read out"), std::string::npos) << run.out;

    const DemoRun second = runDemo({"-c", "1", "-e", "0.01", "-r", "0,0,16,16", "-f", "/nonexistent-dir/f.fits"},
                                   {{"ZORVEX_SIM", TWO_CAMERAS}});
    const size_t listed = second.out.find("  1: ");
    ASSERT_NE(listed, std::string::npos) << second.out;
    const std::string id = second.out.substr(listed + 5, second.out.find(' ', listed + 5) - listed - 5);
    EXPECT_NE(second.out.find("opened " + id), std::string::npos) << second.out;
    const DemoRun missing = runDemo({"-c", "7"}, {{"ZORVEX_SIM", TWO_CAMERAS}});
    EXPECT_EQ(missing.exitCode, FAILED);
    EXPECT_NE(missing.err.find("no camera number 7 in the list"), std::string::npos) << missing.err;
}

// --list describes each camera as it reports itself once initialised:
// before an init 4043 reads mono with a 7380 x 4908 image, and 4078 an image
// 3016 wide. Each id carries the serial as the README shows it: one
// character for each of the first 15 bytes, the last byte whole.
TEST(DemoList, DescribesTheCamerasAsInitialisedLargeSensor) {
    const DemoRun run = runDemo({"--list"}, {{"ZORVEX_SIM", "4043:C1,4078:C2,4001:0A01,4001:A1B2"}});
    ASSERT_EQ(run.exitCode, DONE) << run.out << run.err;
    for (const char* line : {R"(ZRVK45C, 7400 x 4956 pixels of [0-9.]+ x [0-9.]+ um, colour RGGB,)",
                             R"(ZRVK54C, 3008 x [0-9]+ pixels of )", R"(  [0-9]: ZRVG3K28M-a100000000000000 )",
                             R"(  [0-9]: ZRVG3K28M-ab00000000000000 )"}) {
        EXPECT_TRUE(std::regex_search(run.out, std::regex(line))) << line << " in:\n" << run.out;
    }
}

// More cameras plugged than the list holds: the list says why.
TEST(DemoList, SaysWhyPluggedCamerasAreNotListed) {
    const struct {
        const char* name;
        const char* sim;
        const char* note;
    } rows[] = {
        {"nine cameras", "4001,4001,4001,4001,4001,4001,4001,4001,4001",
         "9 simulated cameras plugged, 8 listed: a scan reports at most 8 cameras"},
        {"one id twice", "4001:A1,4002:A1,4001:A1", "3 simulated cameras plugged, 2 listed: the scan dropped the others"},
        {"all listed", TWO_CAMERAS, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DemoRun run = runDemo({"--list"}, {{"ZORVEX_SIM", row.sim}});
        EXPECT_EQ(run.exitCode, DONE) << run.out << run.err;
        if (row.note != nullptr) {
            EXPECT_NE(run.out.find(row.note), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out.find(" listed: "), std::string::npos) << run.out;
        }
    }
}

// scripts/demo.sh as a new user runs it: its help shows the presets it
// passes, and only an unset ZORVEX_SIM plugs its two default cameras.
TEST(DemoScript, HelpShowsTheScriptsPresets) {
    const DemoRun run = runDemoScript({"--help"}, {}, {"ZORVEX_SIM", "ZORVEX_TIME_SCALE"});
    ASSERT_EQ(run.exitCode, DONE) << run.out << run.err;
    EXPECT_NE(run.out.find("(default build/demo/frame.fits)"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(--live N[^\n]*\n[^\n]*\(default 5\))"))) << run.out;
    EXPECT_NE(run.out.find("(here '20')"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(here '" + std::string(TWO_CAMERAS).substr(0, 5)), std::string::npos) << run.out;

    const DemoRun plain = runDemo({"--help"}, {{"ZORVEX_SIM", ""}});
    EXPECT_NE(plain.out.find("(default zorvex_frame.fits)"), std::string::npos) << plain.out;
}

// The script run without a built demo to point it at: a stand-in cmake
// records how the script calls it (and stops the build), a stand-in package
// query says every package is there.
class DemoScriptBuild : public testing::Test {
protected:
    void SetUp() override {
        dir = scratchDirectory();
        ASSERT_FALSE(dir.empty());
        write("cmake", "echo \"$*\" >> " + dir + "/cmake.log\ncase \"$*\" in *--build*) exit 1 ;; esac\n");
        write("dpkg-query", "echo 'install ok installed'\n");
    }
    void TearDown() override {
        for (const char* file : {"/cmake", "/dpkg-query", "/cmake.log"}) std::remove((dir + file).c_str());
        rmdir(dir.c_str());
    }
    void write(const std::string& name, const std::string& body) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }
    DemoRun runScript(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        std::map<std::string, std::string> added = env;
        const char* path = std::getenv("PATH");
        added["PATH"] = dir + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        std::vector<std::string> argv = {"/bin/sh", ZORVEX_DEMO_SCRIPT};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::runChild(argv, added, {"ZORVEX_DEMO", "ZORVEX_BUILD_JOBS"});
    }
    std::string cmakeCalls() const {
        std::ifstream log(dir + "/cmake.log");
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    std::string dir;
};

// --help answers at once: no build runs for it.
TEST_F(DemoScriptBuild, HelpAnswersWithoutBuilding) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const DemoRun run = runScript({"-e", "2", help}, {});
        EXPECT_EQ(run.exitCode, DONE) << run.out << run.err;
        EXPECT_NE(run.out.find("scripts/demo.sh [options]"), std::string::npos) << run.out;
        EXPECT_EQ(cmakeCalls(), "");
    }
}

// ZORVEX_BUILD_JOBS sets the build's job count; a count that is none is
// refused before anything is built.
TEST_F(DemoScriptBuild, BuildJobCountCanBeSet) {
    const DemoRun run = runScript({"--list"}, {{"ZORVEX_BUILD_JOBS", "3"}});
    EXPECT_NE(run.exitCode, DONE) << "the stand-in build fails";
    EXPECT_NE(cmakeCalls().find("--build build -j 3 --target zorvex_demo"), std::string::npos) << cmakeCalls();

    std::remove((dir + "/cmake.log").c_str());
    for (const char* jobs : {"0", "many", "-2"}) {
        SCOPED_TRACE(jobs);
        const DemoRun refused = runScript({"--list"}, {{"ZORVEX_BUILD_JOBS", jobs}});
        EXPECT_EQ(refused.exitCode, USAGE);
        EXPECT_NE(refused.err.find("ZORVEX_BUILD_JOBS needs a number of jobs"), std::string::npos) << refused.err;
        EXPECT_EQ(cmakeCalls(), "");
    }
}

TEST(DemoScript, OnlyAnUnsetCameraListPlugsTheDefaultCameras) {
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> unset;
        const char* found;
    } rows[] = {
        {"unset", {}, {"ZORVEX_SIM"}, "2 camera(s) found"},
        {"set but empty", {{"ZORVEX_SIM", ""}}, {}, "0 camera(s) found"},
        {"one camera", {{"ZORVEX_SIM", ONE_CAMERA}}, {}, "1 camera(s) found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DemoRun run = runDemoScript({"--list"}, row.env, row.unset);
        EXPECT_EQ(run.exitCode, DONE) << run.out << run.err;
        EXPECT_NE(run.out.find(row.found), std::string::npos) << run.out;
    }
}

}  // namespace
