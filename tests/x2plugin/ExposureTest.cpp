// Starting exposures: what is sent and when, the sub-frame check, and the
// adapter's exposure clock.
#include <atomic>
#include <climits>
#include <limits>
#include <utility>

#include "X2Fixture.h"
#include "x2plugin/ExposureClock.h"

namespace x2test {
namespace {

using Exposure = X2Test;

std::atomic<int64_t> g_ticks{0};
constexpr int64_t TICKS_PER_SECOND = 1000;
int64_t frequency() { return TICKS_PER_SECOND; }
int64_t ticks() { return g_ticks.load(); }
const x2::PerformanceCounter kCounter{frequency, ticks};

TEST_F(Exposure, SendsTheExposureAndRegionThenStarts) {
    link();
    ASSERT_EQ(expose(2.5, 4, 6, 20, 12), 0);
    EXPECT_EQ(sdk.calls(), (std::vector<std::string>{
                               "GetZORVEXParamMinMaxStep 8",
                               "SetZORVEXParam 8 2500000",
                               "SetZORVEXParam 9 0",  // the speed, reset by the link
                               "SetZORVEXParam 12 1",
                               "SetZORVEXBinMode 1 1",
                               "SetZORVEXResolution 4 6 20 12",
                               "ExpZORVEXSingleFrame",
                           }));
}

TEST_F(Exposure, ControlsGoOutOnlyWhenChanged) {
    link();
    // The first exposure after a link always goes out, even of 0 s: some
    // cameras preset a long exposure of their own.
    ASSERT_EQ(expose(0.0, 0, 0, 64, 48), 0);
    EXPECT_EQ(sdk.count("SetZORVEXParam 8 0"), 1u);
    EXPECT_EQ(sdk.count("SetZORVEXParam 12 1"), 1u);
    sdk.clearCalls();
    ASSERT_EQ(expose(2.5, 0, 0, 64, 48), 0);
    ASSERT_EQ(expose(2.5, 0, 0, 64, 48), 0);
    EXPECT_EQ(sdk.count("SetZORVEXParam"), 1u);
    ASSERT_EQ(expose(3.0, 0, 0, 64, 48), 0);
    EXPECT_EQ(sdk.matching("SetZORVEXParam"), (std::vector<std::string>{"SetZORVEXParam 8 2500000",
                                                                         "SetZORVEXParam 8 3000000"}));
    // New gain and offset from the settings go out once.
    sdk.clearCalls();
    record.settings["ZRVK23C-0A1B"]["Gain"] = "200";
    record.settings["ZRVK23C-0A1B"]["Offset"] = "12";
    camera->LoadAllOptions("ZRVK23C-0A1B");
    ASSERT_EQ(expose(3.0, 0, 0, 64, 48), 0);
    ASSERT_EQ(expose(3.0, 0, 0, 64, 48), 0);
    EXPECT_EQ(sdk.matching("SetZORVEXParam"), (std::vector<std::string>{"SetZORVEXParam 6 200",
                                                                         "SetZORVEXParam 7 12"}));
    // Traffic goes out once per object, not once per link.
    ASSERT_EQ(camera->CCDisconnect(false), 0);
    ASSERT_EQ(camera->CCEstablishLink(0), 0);
    sdk.clearCalls();
    ASSERT_EQ(expose(3.0, 0, 0, 64, 48), 0);
    EXPECT_EQ(sdk.count("SetZORVEXParam 12"), 0u);
    EXPECT_EQ(sdk.count("SetZORVEXParam 8 3000000"), 1u);
}

// The camera refuses an exposure outside its range and keeps the one it
// had: an exposure beyond either end goes out as that end.
TEST_F(Exposure, ExposureBeyondTheCameraRangeGoesOutAsItsEnd) {
    FakeCamera fake = fullCamera();
    fake.ranges[CONTROL_EXPOSETIME] = {1000, 3.6e9, 1000};
    link(fake);
    for (const auto& row : {std::pair<double, const char*>{0.0, "SetZORVEXParam 8 1000"},
                            {2.5, "SetZORVEXParam 8 2500000"},
                            {5000.0, "SetZORVEXParam 8 3600000000"}}) {
        sdk.clearCalls();
        ASSERT_EQ(expose(row.first, 0, 0, 64, 48), 0);
        EXPECT_EQ(sdk.count(row.second), 1u) << row.first;
    }
}

TEST_F(Exposure, SpeedIndexComesWithTheExtendedStart) {
    for (bool hasSpeed : {true, false}) {
        SCOPED_TRACE(hasSpeed);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera();
        if (!hasSpeed) fake.controls.erase(CONTROL_SPEED);
        link(fake);
        int count = -1;
        camera->CCGetExtendedValueCount(0, 0, count);
        EXPECT_EQ(count, hasSpeed ? 2 : 0);
        camera->CCSetBinnedSubFrame3(0, 0, 0, 0, 64, 48);
        const struct {
            int index;
            const char* sent;  // null: nothing
        } steps[] = {{1, "SetZORVEXParam 9 1"}, {1, nullptr}, {2, nullptr}, {0, "SetZORVEXParam 9 0"}, {0, nullptr}};
        for (const auto& step : steps) {
            sdk.clearCalls();
            EXPECT_EQ(camera->CCStartExposureAdditionalArgInterface(0, 0, 1.0, 1, 0, false, step.index), 0);
            EXPECT_EQ(sdk.matching("SetZORVEXParam 9"),
                      step.sent != nullptr && hasSpeed ? std::vector<std::string>{step.sent}
                                                       : std::vector<std::string>{});
        }
        EXPECT_TRUE(sdk.logged("X2Camera::CCStartExposureAdditionalArgInterface() retVal: 0 end... "));
    }
    test::FakeHostString name;
    camera->CCGetExtendedValueName(0, 0, 0, name);
    EXPECT_EQ(name.value, "Higher Quality");
    camera->CCGetExtendedValueName(0, 0, 1, name);
    EXPECT_EQ(name.value, "Faster Download");
    camera->CCGetExtendedValueName(0, 0, 7, name);
    EXPECT_EQ(name.value, "Faster Download");
}

TEST_F(Exposure, RefusesWhatItCannotTake) {
    link();
    int width = 0, height = 0;
    camera->CCGetChipSize(0, 0, 2, 2, false, width, height);  // 32 x 24
    const struct {
        const char* name;
        int type, left, top, subWidth, subHeight;
        int result;
    } cases[] = {
        {"whole binned chip", 1, 0, 0, 32, 24, 0},
        {"corner pixel", 5, 31, 23, 1, 1, 0},
        {"picture type 0", 0, 0, 0, 32, 24, x2::ERR_CMDFAILED},
        {"picture type 6", 6, 0, 0, 32, 24, x2::ERR_CMDFAILED},
        {"empty width", 1, 0, 0, 0, 24, x2::ERR_CMDFAILED},
        {"negative height", 1, 0, 0, 32, -1, x2::ERR_CMDFAILED},
        {"negative left", 1, -1, 0, 32, 24, x2::ERR_CMDFAILED},
        {"one column too wide", 1, 1, 0, 32, 24, x2::ERR_CMDFAILED},
        {"one row too tall", 1, 0, 0, 32, 25, x2::ERR_CMDFAILED},
        {"unbinned size", 1, 0, 0, 64, 48, x2::ERR_CMDFAILED},
        {"sum past the int range", 1, INT_MAX, 0, INT_MAX, 24, x2::ERR_CMDFAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk.clearCalls();
        EXPECT_EQ(expose(1.0, c.left, c.top, c.subWidth, c.subHeight, c.type), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(sdk.calls().empty());
        }
    }
    sdk.camera(0).exposeResult = 0xFFFFFFFFu;
    EXPECT_EQ(expose(1.0, 0, 0, 32, 24), x2::ERR_CMDFAILED);
    EXPECT_TRUE(sdk.logged("X2Camera::CCStartExposure() ExpZORVEXSingleFrame() error "));
    sdk.camera(0).exposeResult = ZORVEX_READ_DIRECTLY;
    EXPECT_EQ(expose(1.0, 0, 0, 32, 24), 0);
}

TEST_F(Exposure, RotatedCameraReadsTheTransposedRegion) {
    FakeCamera fake = fullCamera("ZRVK64-01");
    fake.width = 40;
    fake.height = 30;
    sdk.add(fake);
    create();
    record.settings["ZRVK64-01"] = {{"Selected Device", "ZRVK64-01"}, {"Rotate", "1"}};
    camera->LoadAllOptions("ZRVK64-01");
    ASSERT_EQ(camera->CCEstablishLink(0), 0);
    int width = 0, height = 0;
    camera->CCGetChipSize(0, 0, 1, 1, false, width, height);
    ASSERT_EQ(width, 30);  // the host sees the chip turned
    sdk.clearCalls();
    EXPECT_EQ(expose(1.0, 2, 3, 28, 37), 0);
    EXPECT_EQ(sdk.matching("SetZORVEXResolution"), std::vector<std::string>{"SetZORVEXResolution 3 2 37 28"});
    // The check uses the turned chip too.
    EXPECT_EQ(expose(1.0, 0, 0, 40, 30), x2::ERR_CMDFAILED);
}

TEST_F(Exposure, FinishedOnlyOnceTheExposureTimeHasPassed) {
    x2::setPerformanceCounter(&kCounter);
    g_ticks = 1000000;
    link();
    bool complete = true;
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), 0);
    EXPECT_FALSE(complete);  // nothing exposed yet
    g_ticks = 5000000;
    ASSERT_EQ(expose(0.5, 0, 0, 64, 48), 0);
    const struct {
        int64_t after;
        bool complete;
    } cases[] = {{0, false}, {499, false}, {500, false}, {501, true}, {100000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        g_ticks = 5000000 + c.after;
        EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), 0);
        EXPECT_EQ(complete, c.complete);
    }
    // A failed start leaves the clock where it was.
    sdk.camera(0).exposeResult = 0xFFFFFFFFu;
    EXPECT_EQ(expose(0.5, 0, 0, 64, 48), x2::ERR_CMDFAILED);
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), 0);
    EXPECT_TRUE(complete);
}

// The clock could never pass an exposure that is not a number or infinite,
// and a negative one is none: each is refused with nothing sent, and the
// exposure before it still finishes on time.
TEST_F(Exposure, RefusesAnExposureTheClockCannotPass) {
    x2::setPerformanceCounter(&kCounter);
    g_ticks = 1000000;
    link();
    ASSERT_EQ(expose(0.5, 0, 0, 64, 48), 0);
    constexpr double INF = std::numeric_limits<double>::infinity();
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), -1.0, -1e-9, INF, -INF}) {
        SCOPED_TRACE(seconds);
        sdk.clearCalls();
        EXPECT_EQ(expose(seconds, 0, 0, 64, 48), x2::ERR_CMDFAILED);
        EXPECT_EQ(camera->CCStartExposureAdditionalArgInterface(0, 0, seconds, 1, 0, false, 0), x2::ERR_CMDFAILED);
        EXPECT_TRUE(sdk.calls().empty());
    }
    g_ticks = 1000000 + 501;
    bool complete = false;
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), 0);
    EXPECT_TRUE(complete);
}

TEST_F(Exposure, UnlinkedAnswersNoLink) {
    create();
    bool complete = false;
    int count = -1;
    EXPECT_EQ(expose(1.0, 0, 0, 64, 48), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCEndExposure(0, 0, true, false), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCStartExposureAdditionalArgInterface(0, 0, 1.0, 1, 0, false, 1), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCGetNumBins(0, 0, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sdk.count("Cancel"), 0u);
}

}  // namespace
}  // namespace x2test
