// Frames of the 5544 x 3684 cameras beyond the all-types rows: a live
// window moved without changing its size, the whole image after a mode set
// before the first init, a single shot right after live frames, setters
// beside live reads, the frame paths' log lines, the DDR level in
// single-frame mode, and the colour model's cooler and filter wheel.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "K97Fixture.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

constexpr double PATIENCE_MS = 120000;

class K97FramesLargeSensor : public K97Test {
protected:
    // The captured lines of one class word and operation, in order.
    std::vector<std::string> linesOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : log.lines()) {
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }

    // The lines of the single-frame read of a 64 x 40 region at (100, 200)
    // of an 8-bit shot, debayered or not.
    void expectSingleFrameLines(uint32_t type, uint8_t debayer, const std::string& prefix,
                                const std::vector<std::string>& expected) {
        ASSERT_NO_FATAL_FAILURE(openIn(type, ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 200, 64, 40}));
        ASSERT_EQ(SetZORVEXDebayerOnOff(h, debayer), 0u);
        platform::clock::setScale(10);
        ASSERT_EQ(exposeSingle(), 0u);
        log.clear();
        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(linesOf(prefix), expected);
        EXPECT_EQ(p.width, 64u);
    }
};

using K97Lines = std::vector<std::string>;

const std::string K97_SINGLE_BYTES = "GetSingleFrameFrame chipoutputsizex * chipoutputsizey * chipoutputbits_t / 8=20924400";

// The mono model's single frame logs its own lines around the shared ones.
TEST_F(K97FramesLargeSensor, MonoSingleFrameLogLines) {
    const std::string l = "ZORVEX|ZRVK97|GetSingleFrame|";
    expectSingleFrameLines(MONO, 0, l,
                           {l + "-------------------GetSingleFrame-------------------", l + "  ++++++++++++++ 5640 3710 8",
                            l + "GetSingleFrame ReadAsyQCamLiveFrame success", l + K97_SINGLE_BYTES,
                            l + "GetSingleFrame Success",
                            l + "GetSingleFrame  SOFTROI  chipoutputsizex chipoutputsize y 5640 3710",
                            l + "GetSingleFrame  SOFTROI  roixstart roiystart  196 218",
                            l + "GetSingleFrame  SOFTROI  roixsize roiysize  64 40", l + "no debayer",
                            l + "end of GetSingleFrame 0"});
}

// The colour model's read logs only the shared lines, under the base's word.
TEST_F(K97FramesLargeSensor, ColourSingleFrameLogLines) {
    const std::string l = "ZORVEX|ZRVG3K97BASE|GetSingleFrame|";
    expectSingleFrameLines(COLOUR, 1, l, {l + K97_SINGLE_BYTES, l + "GetSingleFrame Success", l + "debayer"});
}

// A live frame logs only the byte order and the region's copy: none of the
// entry, read, frame-count or closing lines of the shared path.
TEST_F(K97FramesLargeSensor, LiveFrameLogLines) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 200, 64, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    log.clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 100, 200), 0);
    const std::string live = "ZORVEX|ZRVG3K97BASE|GetLiveFrame|";
    EXPECT_EQ(linesOf(live), (K97Lines{live + "SWIFT_MSBLSB12BITS", live + "no debayer",
                                   live + "roixsize 64 roiysize 40 camxbin 1 camybin 1"}));
    EXPECT_EQ(log.count("ZRVG3K97BASE|GetLiveFrame|readnum"), 0u);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Setting CONTROL_DDR switches the DDR; it reads the DDR fill level: 0 for
// single frames without asking the camera, the camera's level in live video.
TEST_F(K97FramesLargeSensor, DDRReadsItsFillLevel) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    constexpr uint8_t DDR_LEVEL = 0xBC;
    constexpr int64_t LEVEL = 0x345;
    platform::clock::setScale(50);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 1), 0u);
    EXPECT_EQ(camera().camddr, 1);
    sim::Usb3Camera::DdrFaults held;
    held.levelFixed = LEVEL;
    simcam->setDdrFaults(held);
    device->log().clear();
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0.0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVK97|GetDDRBufferValue|GetDDRBufferValue 0"));
    EXPECT_TRUE(controls(DDR_LEVEL).empty());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), double(LEVEL));
    EXPECT_FALSE(controls(DDR_LEVEL).empty());
}

// The frame keeps its size when the window only moves: the camera's unsent
// frames and the reader's queue of the old rows never pass for the new ones.
TEST_F(K97FramesLargeSensor, LiveWindowMovedKeepsNoOldRows) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 200, 64, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 100, 200), 0);
    for (uint32_t y : {900u, 1300u}) {
        ASSERT_EQ(SetZORVEXResolution(h, 100, y, 64, 40), 0u);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(readLive(&p), 0u);
            EXPECT_GE(expectSensor(p, 1, 100, y), 0) << y;
        }
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Depth, bin and region are optional: single-frame mode set before the
// first init, and none of them, gives the whole image (setting the mode
// once left a region of 0 x 0, and no single frame came).
TEST_F(K97FramesLargeSensor, SingleModeBeforeTheFirstInitDeliversTheWholeImage) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t width = 0, height = 0, bpp = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bpp), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    platform::clock::setScale(10);
    ASSERT_EQ(exposeSingle(), 0u);
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    EXPECT_GE(expectSensor(p, 1, 0, 0), 0);
}

// The stream reader still runs after live frames; it is stopped before the
// DDR is read on the same endpoint, so the shot arrives whole.
TEST_F(K97FramesLargeSensor, SingleFrameAfterLiveFramesIsWhole) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {120, 64, 96, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 120, 64), 0);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 2, {500, 450, 100, 60}));
    platform::clock::setScale(10);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.width, 100u);
    EXPECT_GE(expectSensor(p, 2, 1000, 900), 0);
    EXPECT_EQ(record().Live.load(), 0) << "the reader was stopped";
}

// Gain and offset change beside the live reads, between frames, each read
// running its own update under the same lock.
TEST_F(K97FramesLargeSensor, SettersWhileLiveFramesAreReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 32, 128, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    constexpr int FRAMES = 4;
    const int read = readLiveBesideSetters(
        FRAMES,
        [&](size_t i) {
            SetZORVEXParam(h, CONTROL_GAIN, double(i % 55));
            SetZORVEXParam(h, CONTROL_OFFSET, double(i % 50));
        },
        [&](const test::Picture& p) { return expectSensor(p, 1, 64, 32) >= 0; });
    EXPECT_EQ(read, FRAMES);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The camera regulates by itself once it has a target; a fixed power of 0
// lets it drift back toward ambient.
TEST_F(K97FramesLargeSensor, CoolerRegulatesTowardTheSetPoint) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    const double ambient = GetZORVEXParam(h, CONTROL_COOLTEMP);
    platform::clock::setScale(1000);
    ASSERT_EQ(ControlZORVEXTemp(h, -15.0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -15.0);
    Sleep(300000);
    EXPECT_NEAR(GetZORVEXParam(h, CONTROL_COOLTEMP), -15.0, 0.3);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLPWM), 100.0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    Sleep(300000);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLTEMP), ambient - 5);
}

// The wheel on the camera's port moves when told and reports its position
// once it stands.
TEST_F(K97FramesLargeSensor, FilterWheelMove) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    platform::clock::setScale(20);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    char order[] = {'4', 0};
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(controls(0xC1).back().data, std::vector<uint8_t>{'4'});
    ASSERT_TRUE(test::waitFor([&] { return !simcam->wheelMoving(); }, PATIENCE_MS));
    char status = 0;
    ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
    EXPECT_EQ(status, '4');
}

}  // namespace
