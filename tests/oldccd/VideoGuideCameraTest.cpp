// The guide camera with live video on the older base: its exposure split and
// gain commands, the register block, the picture window and region of single
// frames, live frames of the whole window, the focus strip and guide pulses.
#include "sim/ccd/VitaCamera.h"
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t V74H = 1001;
constexpr uint8_t V74H_GUIDE = 0x10;
constexpr uint32_t WINDOW_X = 32, WINDOW_Y = 12;

using Bytes = std::vector<uint8_t>;

class VideoGuideOnOldBase : public OldCcdFixture {
protected:
    void openV74H() {
        ASSERT_NO_FATAL_FAILURE(open(V74H));
        auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
        ASSERT_NE(driver, nullptr);
        vita = dynamic_cast<sim::VitaCamera*>(&driver->function());
        ASSERT_NE(vita, nullptr);
    }

    // Every pixel is the raw frame's sample at the window's origin plus (x0, y0).
    static void expectWindow(const Picture& p, uint32_t x0, uint32_t y0) {
        ASSERT_EQ(p.bpp, 16u);
        ASSERT_EQ(p.data.size(), size_t(p.width) * p.height * 2);
        int misses = 0;
        for (uint32_t r = 0; r < p.height && misses < 5; ++r) {
            for (uint32_t c = 0; c < p.width && misses < 5; ++c) {
                if (p.sample(c, r) == sim::VitaCamera::code(WINDOW_X + x0 + c, WINDOW_Y + y0 + r)) continue;
                ++misses;
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") of the picture at (" << x0 << ", " << y0 << ")";
            }
        }
    }

    sim::VitaCamera* vita = nullptr;
};

TEST_F(VideoGuideOnOldBase, ExposureSplitAndGainCommands) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    platform::clock::setScale(20);
    struct Exposure {
        double us;
        Bytes count, line;
    };
    for (const Exposure& e : {Exposure{1000, {4, 0, 0, 0}, {5, 0x01, 0xEB}}, Exposure{10000, {4, 0, 0, 0}, {5, 0x01, 0x62}},
                              Exposure{35000, {4, 0, 0, 1}, {5, 0, 36}}, Exposure{100000, {4, 0, 0, 64}, {5, 0, 6}}}) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, e.us), 0u);
        EXPECT_EQ(commands(), (std::vector<Bytes>{e.count, e.line})) << e.us;
    }
    // 68 is beyond the range (0 to 67): refused, nothing sent.
    struct Gain {
        double gain;
        uint32_t answer;
        std::vector<Bytes> sent;
    };
    for (const Gain& g : {Gain{10, 0, {{6, 0}, {2, 0x00, 0xA0}}}, Gain{66, 0, {{6, 2}, {2, 0x03, 0xFF}}},
                          Gain{63.9, 0, {{6, 0}, {2, 0x03, 0xFE}}}, Gain{64.5, 0, {}}, Gain{68, ZORVEX_ERROR, {}}}) {
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, g.gain), g.answer);
        EXPECT_EQ(commands(), g.sent) << g.gain;
    }
    platform::clock::setScale(1);
}

// The block carries the raw width, the pad words and the sensor mode; a
// single frame is the region of the picture window.
TEST_F(VideoGuideOnOldBase, SingleFramesCutTheWindowThenTheRegion) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    for (const Region& r : {Region{0, 0, 640, 480}, Region{603, 457, 37, 23}, Region{7, 5, 33, 21}}) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize);
        device->log().clear();
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        const auto blocks = controls(REGISTER_BLOCK);
        ASSERT_EQ(blocks.size(), 1u);
        Bytes expected(64, 0);
        expected[7] = 0x02;
        expected[8] = 0xB4;
        expected[18] = 160;
        expected[58] = 32;
        EXPECT_EQ(blocks[0].data, expected);
        Picture p;
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_NO_FATAL_FAILURE(expectWindow(p, r.x, r.y));
        EXPECT_EQ(commands().front(), Bytes{0xFF});
    }
    // A region off the picture is refused, so the copy never leaves it.
    for (const Region& r : {Region{600, 0, 41, 10}, Region{0, 470, 10, 11}, Region{0, 0, 0, 10},
                            Region{0xFFFFFFFFu, 0, 2, 2}}) {
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR);
    }
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), ZORVEX_ERROR);
}

// Live frames are the whole window whatever the region; the stop ends the video.
TEST_F(VideoGuideOnOldBase, LiveFramesOfTheWholeWindowThreaded) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    ASSERT_EQ(SetZORVEXResolution(h, 10, 20, 100, 50), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_TRUE(vita->streaming());
    for (int i = 0; i < 2; ++i) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, 640u);
        ASSERT_EQ(p.height, 480u);
        ASSERT_NO_FATAL_FAILURE(expectWindow(p, 0, 0));
    }
    EXPECT_GE(vita->framesSent(), 2u);
    device->log().clear();
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(commands(), std::vector<Bytes>{Bytes{0xFF}});
    EXPECT_FALSE(vita->streaming());
}

// The strip is 200 rows around y, kept on the picture at both ends.
TEST_F(VideoGuideOnOldBase, FocusStripStaysOnThePicture) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    struct Row {
        uint32_t y, start;
    };
    for (const Row& r : {Row{450, 280}, Row{240, 140}, Row{50, 0}, Row{380, 280}}) {
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, r.y), 0u);
        Picture p;
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.height, 200u);
        ASSERT_NO_FATAL_FAILURE(expectWindow(p, 0, r.start)) << r.y;
    }
}

// A failed read is reported (by the camera; the export would try again)
// and leaves the reading flag down.
TEST_F(VideoGuideOnOldBase, FailedReadClearsTheReadingFlag) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    device->faults().failBulk(0x86);
    ZRVBASE* cam = record().qcam.load();
    uint32_t w = 0, hh = 0, bpp = 0, ch = 0;
    EXPECT_NE(cam->GetSingleFrame(record().handle.load(), &w, &hh, &bpp, &ch, frameBuffer()), 0u);
    device->faults().failBulk(0x86);
    EXPECT_NE(cam->GetLiveFrame(record().handle.load(), &w, &hh, &bpp, &ch, frameBuffer()), 0u);
    EXPECT_EQ(cam->isreadingout.load(), 0);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWindow(p, 0, 0));

    device->log().clear();
    EXPECT_EQ(record().qcam.load()->DisConnectCamera(record().handle.load()), 0u);
    EXPECT_EQ(commands(), std::vector<Bytes>{(Bytes{4, 0, 0, 0})});
}

TEST_F(VideoGuideOnOldBase, GuidePulseStartAndStop) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    platform::clock::setScale(50);
    struct Row {
        uint32_t direction;
        uint16_t ms;
        uint16_t start, stop;
    };
    for (const Row& r : {Row{1, 100, 0x20, 0x18}, Row{0, 10, 0x10, 0x18}, Row{2, 300, 0x40, 0x18}, Row{3, 1, 0x80, 0x18}}) {
        device->log().clear();
        EXPECT_EQ(ControlZORVEXGuide(h, r.direction, r.ms), 0u);
        const auto requests = controls(V74H_GUIDE);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].index, r.start);
        const uint8_t lo = static_cast<uint8_t>(r.ms), hi = static_cast<uint8_t>(r.ms >> 8);
        EXPECT_EQ(requests[0].data, (Bytes{lo, hi, 0, 0, lo, hi, 0, 0}));
        EXPECT_EQ(requests[1].index, r.stop);
        EXPECT_GE(requests[1].timeMs - requests[0].timeMs, r.ms);
    }
    device->log().clear();
    EXPECT_EQ(ControlZORVEXGuide(h, 4, 20), ZORVEX_ERROR) << "no such direction";
    EXPECT_TRUE(controls(V74H_GUIDE).empty());
    platform::clock::setScale(1);
}

}  // namespace
