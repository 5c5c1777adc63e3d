// Region, binning, bit depth, buffer size and stream mode through the C API.
#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

class SetupExports : public OpenedCamera {};

TEST_F(SetupExports, SettersReachTheCameraAndLog) {
    ScriptCamera& cam = camera();
    cam.availability = {{CAM_BIN2X2MODE, 0}, {CAM_BITS16, 0}};
    cam.results = {{"SetChipResolution", 11}, {"SetChipBinMode", 22}, {"SetChipBitsMode", 33},
                   {"GetChipMemoryLength", 4096}};
    EXPECT_EQ(SetZORVEXResolution(h, 1, 2, 300, 200), 11u);
    EXPECT_EQ(SetZORVEXBinMode(h, 2, 2), 22u);
    EXPECT_EQ(SetZORVEXBitsMode(h, 16), 33u);
    EXPECT_EQ(GetZORVEXMemLength(h), 4096u);
    EXPECT_EQ(cam.calls(), (std::vector<std::string>{"SetChipResolution 1 2 300 200", "SetChipBinMode 2 2",
                                                     "SetChipBitsMode 16", "GetChipMemoryLength"}));
    for (const char* line : {
             "ZORVEX|ZORVEX|SetZORVEXResolution|SetZORVEXResolution|x = 1 y = 2 xsize = 300 ysize = 200",
             "ZORVEX|ZORVEX|SetZORVEXResolution|END   ret = 11",
             "ZORVEX|ZORVEX|SetZORVEXBinMode|END   ret = 22",
             "ZORVEX|ZORVEX|SetZORVEXBitsMode|END return value=33,bits=16",
             "ZORVEX|ZORVEX|GetZORVEXMemLengt|length=4096",
         }) {
        EXPECT_TRUE(log.hasLine(line)) << line;
    }
}

TEST_F(SetupExports, GuardsAnswerByStateAndStillLog) {
    uint8_t other = 0;
    const struct {
        const char* name;
        zorvex_handle* handle;
        int32_t status;
        uint8_t isopen;
        uint32_t result;
        bool binLogged;
    } rows[] = {
        {"null", nullptr, CAMERA_ONLINE, 1, 0, true},
        {"unknown", reinterpret_cast<zorvex_handle*>(&other), CAMERA_ONLINE, 1, 0, true},
        {"lost", h, CAMERA_LOSE, 1, ZORVEX_ERROR, false},
        {"lost and closed", h, CAMERA_LOSE, 0, ZORVEX_ERROR, false},
        {"closed", h, CAMERA_ONLINE, 0, ZORVEX_ERROR, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        record().status = row.status;
        record().isopen = row.isopen;
        log.clear();
        EXPECT_EQ(SetZORVEXResolution(row.handle, 0, 0, 8, 8), row.result);
        EXPECT_EQ(SetZORVEXBinMode(row.handle, 1, 1), row.result);
        EXPECT_EQ(SetZORVEXBitsMode(row.handle, 8), row.result);
        EXPECT_EQ(GetZORVEXMemLength(row.handle), row.result);
        EXPECT_EQ(SetZORVEXStreamMode(row.handle, ZORVEX_STREAM_LIVE), row.result);
        EXPECT_EQ(log.contains("SetZORVEXBinMode|END"), row.binLogged);
        EXPECT_TRUE(log.contains("GetZORVEXMemLengt|length="));
        EXPECT_TRUE(log.contains("SetZORVEXResolution|END"));
        EXPECT_TRUE(camera().calls().empty());
    }
}

// Single frames stop live video first, live video cancels an exposure first;
// the record and the camera each keep their own encoding of the mode.
TEST_F(SetupExports, StreamModeEndsTheOtherMode) {
    ScriptCamera& cam = camera();
    record().isexposing = 1;
    EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    EXPECT_EQ(cam.calls(), (std::vector<std::string>{"StopLiveExposure", "SetStreamMode 0"}));
    EXPECT_EQ(record().streammode.load(), 1);
    EXPECT_EQ(record().isexposing.load(), 0);

    cam.clearCalls();
    cam.results["SetStreamMode"] = 4;
    record().isexposing = 1;
    EXPECT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 4u);
    EXPECT_EQ(cam.calls(), (std::vector<std::string>{"CancelExposingAndReadout", "SetStreamMode 1"}));
    EXPECT_EQ(record().streammode.load(), 2);
    EXPECT_EQ(record().isexposing.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXStreamMode|END return value=4"));

    cam.clearCalls();
    log.clear();
    EXPECT_EQ(SetZORVEXStreamMode(h, 2), ZORVEX_ERROR);
    EXPECT_TRUE(cam.calls().empty());
    EXPECT_EQ(record().streammode.load(), 2);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXStreamMode|mode=2"));
    EXPECT_FALSE(log.contains("SetZORVEXStreamMode|END"));
}

}  // namespace
