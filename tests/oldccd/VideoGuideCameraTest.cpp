// The guide camera with live video on the older base: its exposure split and
// gain commands, the register block, the picture window and region of single
// and live frames, the focus strip and guide pulses.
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

    // Every pixel is a sent frame's raw sample at the window's origin plus
    // (x0, y0); answers that frame's number (0: none).
    uint32_t expectWindow(const Picture& p, uint32_t x0, uint32_t y0) const {
        EXPECT_EQ(p.bpp, 16u);
        if (p.data.size() != size_t(p.width) * p.height * 2 || p.data.empty()) {
            ADD_FAILURE() << p.data.size() << " bytes for " << p.width << " x " << p.height;
            return 0;
        }
        const auto at = [&](uint32_t c, uint32_t r, uint32_t n) {
            return sim::VitaCamera::code(WINDOW_X + x0 + c, WINDOW_Y + y0 + r, n);
        };
        const uint32_t lastc = p.width - 1, lastr = p.height - 1;
        uint32_t n = vita->framesSent();
        while (n > 0 && (p.sample(0, 0) != at(0, 0, n) || p.sample(lastc, lastr) != at(lastc, lastr, n))) --n;
        int misses = 0;
        for (uint32_t r = 0; r < p.height && misses < 5; ++r) {
            for (uint32_t c = 0; c < p.width && misses < 5; ++c) {
                if (n != 0 && p.sample(c, r) == at(c, r, n)) continue;
                ++misses;
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") of the picture at (" << x0 << ", " << y0
                              << "), frame " << n;
            }
        }
        return misses == 0 ? n : 0;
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
    // Each differs from the one before (the first from the camera's own):
    // the exposure in force sent again sends nothing.
    for (const Exposure& e : {Exposure{10000, {4, 0, 0, 0}, {5, 0x01, 0x62}}, Exposure{35000, {4, 0, 0, 1}, {5, 0, 36}},
                              Exposure{100000, {4, 0, 0, 64}, {5, 0, 6}}, Exposure{1000, {4, 0, 0, 0}, {5, 0x01, 0xEB}}}) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, e.us), 0u);
        EXPECT_EQ(commands(), (std::vector<Bytes>{e.count, e.line})) << e.us;
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, e.us), 0u);
        EXPECT_TRUE(commands().empty()) << e.us << " sent again";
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
// single frame is the region of the picture window, whose every pixel is
// light-sensitive (the effective area, whatever the region).
TEST_F(VideoGuideOnOldBase, SingleFramesCutTheWindowThenTheRegion) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    for (const Region& r : {Region{0, 0, 640, 480}, Region{603, 457, 37, 23}, Region{7, 5, 33, 21}}) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize);
        device->log().clear();
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        Region e{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({0, 0, 640, 480}));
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

// Live frames are the region in force, as single frames are: the whole
// window after the init, a region set while live runs from the next frame
// on, the whole window again; the stop ends the video.
TEST_F(VideoGuideOnOldBase, LiveFramesOfTheRegionThreaded) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_TRUE(vita->streaming());
    uint32_t last = 0;
    for (const Region& r : {Region{0, 0, 640, 480}, Region{10, 20, 100, 50}, Region{0, 0, 640, 480}}) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        for (int i = 0; i < 2; ++i) {
            Picture p;
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_EQ(p.width, r.xsize);
            ASSERT_EQ(p.height, r.ysize);
            const uint32_t n = expectWindow(p, r.x, r.y);
            EXPECT_GT(n, last) << "a frame read again";
            last = n;
        }
    }
    EXPECT_GE(vita->framesSent(), 6u);
    device->log().clear();
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(commands(), std::vector<Bytes>{Bytes{0xFF}});
    EXPECT_FALSE(vita->streaming());
}

// The camera streams at the exposure the commands set: a single frame comes
// one exposure after its start, live frames one exposure apart, each a new
// frame. Platform time only bounds from below, so a busy machine passes.
TEST_F(VideoGuideOnOldBase, FramesFollowTheExposureSentThreaded) {
    ASSERT_NO_FATAL_FAILURE(openV74H());
    platform::clock::setScale(10);
    struct Row {
        double us;
        double sentMs;  // the exposure the count and line values make
    };
    // 100 ms: count 64, line 6; 1.5 s: count 1464, line 6.
    uint32_t last = 0;
    for (const Row& r : {Row{100000, 100.002}, Row{1500000, 1500.002}}) {
        SCOPED_TRACE(testing::Message() << r.us << " us");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_NEAR(vita->exposureMs(), r.sentMs, 1e-6);
        const double start = platform::clock::nowMs();
        Picture p;
        ASSERT_EQ(exposeSingle(), 0u);
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_GE(platform::clock::nowMs() - start, r.sentMs);
        const uint32_t n = expectWindow(p, 0, 0);
        EXPECT_GT(n, last) << "a frame read again";
        last = n;
    }
    // Live at real time, so that the reads' own work stays well inside an
    // exposure: 300 ms is count 264, line 6.
    platform::clock::setScale(1);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 300000), 0u);
    EXPECT_NEAR(vita->exposureMs(), 300.002, 1e-6);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    for (int i = 1; i <= 3; ++i) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_GE(platform::clock::nowMs() - start, i * 300.0) << "frame " << i;
        const uint32_t n = expectWindow(p, 0, 0);
        EXPECT_GT(n, last) << "frame " << i << " read again";
        last = n;
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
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
