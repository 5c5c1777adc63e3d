// The CMOS guide camera on the older base: its sensor block and gain words,
// the frame cut from the wide 8-bit raster, the focus strip, the exposure
// request and its 16-bit limit, and the guide pulses.
#include "cameras/ccd/ZRVG1.h"
#include "sim/ccd/G1Camera.h"
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t G1 = 2001;
constexpr uint8_t G1_EXPOSE = 0x12, G1_BLOCK = 0x13, G1_TIMING = 0x14, G1_APPLY = 0x16, G1_GUIDE = 0x10;

uint16_t be16At(const std::vector<uint8_t>& d, size_t i) { return static_cast<uint16_t>(d[i] << 8 | d[i + 1]); }

class CmosGuideOnOldBase : public test::CameraApiFixture {
protected:
    void openG1() {
        ASSERT_NO_FATAL_FAILURE(open(G1));
        auto* winUsb = dynamic_cast<sim::WinUsbDevice*>(device.get());
        ASSERT_NE(winUsb, nullptr);
        g1 = dynamic_cast<sim::G1Camera*>(&winUsb->function());
        ASSERT_NE(g1, nullptr);
    }

    // One exposure (the camera answers "read directly") and its frame.
    uint32_t shoot(Picture* p) {
        EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        return readSingle(p);
    }

    static void expectRaster(const Picture& p, uint32_t x0, uint32_t y0) {
        ASSERT_EQ(p.bpp, 8u);
        ASSERT_EQ(p.data.size(), size_t(p.width) * p.height);
        int misses = 0;
        for (uint32_t r = 0; r < p.height && misses < 5; ++r) {
            for (uint32_t c = 0; c < p.width && misses < 5; ++c) {
                if (p.sample(c, r) == sim::G1Camera::code(x0 + c, y0 + r)) continue;
                ++misses;
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") of the picture at (" << x0 << ", " << y0 << ")";
            }
        }
    }

    sim::G1Camera* g1 = nullptr;
};

// The gain goes out as a table word (the highest gain keeps to the table),
// with the sensor window and the transfer's byte count around it.
TEST_F(CmosGuideOnOldBase, SensorBlockAndGainWords) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    struct Row {
        double gain;
        uint16_t word;
    };
    for (const Row& r : {Row{0, 0}, Row{10, 10}, Row{50, 89}, Row{99, 1791}, Row{100, 1791}, Row{37.9, 30}}) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        const auto blocks = controls(G1_BLOCK);
        ASSERT_EQ(blocks.size(), 1u) << r.gain;
        const std::vector<uint8_t>& d = blocks[0].data;
        ASSERT_EQ(d.size(), 18u);
        for (size_t i = 0; i < 8; i += 2) EXPECT_EQ(be16At(d, i), r.word) << r.gain;
        EXPECT_EQ(std::vector<uint16_t>({be16At(d, 8), be16At(d, 10), be16At(d, 12), be16At(d, 14), be16At(d, 16)}),
                  std::vector<uint16_t>({12, 20, 1023, 1279, 1049}));
        EXPECT_EQ(uint32_t(blocks[0].index) << 16 | blocks[0].value, 1600200u);
        ASSERT_EQ(controls(G1_TIMING).size(), 1u);
        EXPECT_EQ(controls(G1_TIMING)[0].value, 12440);
        EXPECT_EQ(controls(G1_APPLY).size(), 1u);
    }
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 101), ZORVEX_ERROR);

    // A window's rows go in whole fours; a failed block sends nothing more.
    auto* g1cam = dynamic_cast<ZRVG1*>(record().qcam.load());
    ASSERT_NE(g1cam, nullptr);
    device->log().clear();
    g1cam->setParameters(record().handle.load(), 1280, 1022, 10);
    ASSERT_EQ(controls(G1_BLOCK).size(), 1u);
    EXPECT_EQ(be16At(controls(G1_BLOCK)[0].data, 12), 1019);
    EXPECT_EQ(g1cam->transferbytes, 1524u * 1046);
    device->log().clear();
    device->faults().failControl(G1_BLOCK);
    g1cam->setParameters(record().handle.load(), 1280, 1024, 10);
    EXPECT_TRUE(controls(G1_TIMING).empty());
    EXPECT_TRUE(controls(G1_APPLY).empty());
}

TEST_F(CmosGuideOnOldBase, RegionsCutFromTheWideRaster) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    for (const Region& r : {Region{0, 0, 1280, 1024}, Region{1243, 1001, 37, 23}, Region{7, 5, 333, 77}}) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize);
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        // Every pixel of the region is light-sensitive: the effective area is all of it.
        Region e{9, 9, 0, 0};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({0, 0, r.xsize, r.ysize}));
        device->log().clear();
        Picture p;
        ASSERT_EQ(shoot(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_NO_FATAL_FAILURE(expectRaster(p, r.x, r.y));
        ASSERT_EQ(controls(G1_EXPOSE).size(), 1u);
        EXPECT_EQ(controls(G1_EXPOSE)[0].value, 5);
    }
    EXPECT_EQ(SetZORVEXBitsMode(h, 16), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 1, 0, 1280, 1024), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0xFFFFFFFFu, 0, 2, 2), ZORVEX_ERROR);

    // A failed read is the frame's failure, not an old picture (the export
    // would try again: the camera's own answer is asked).
    device->faults().failBulk(0x82);
    uint32_t w = 0, hh = 0, bpp = 0, ch = 0;
    EXPECT_NE(record().qcam.load()->GetSingleFrame(record().handle.load(), &w, &hh, &bpp, &ch, frameBuffer()), 0u);
}

// The strip is 200 rows around y, kept on the sensor at both ends.
TEST_F(CmosGuideOnOldBase, FocusStripStaysOnTheSensor) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    struct Row {
        uint32_t y, start;
    };
    for (const Row& r : {Row{980, 824}, Row{500, 400}, Row{50, 0}, Row{0, 0}, Row{924, 824}}) {
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, r.y), 0u);
        Picture p;
        ASSERT_EQ(shoot(&p), 0u);
        ASSERT_EQ(p.width, 1280u);
        ASSERT_EQ(p.height, 200u);
        ASSERT_NO_FATAL_FAILURE(expectRaster(p, 0, r.start)) << r.y;
    }
}

// The range ends at the 16 bits of milliseconds: the longest goes out as
// 65535 ms, a longer one is refused.
TEST_F(CmosGuideOnOldBase, ExposureRangeEndsAtSixteenBitsOfMilliseconds) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &lo, &hi, &step), 0u);
    EXPECT_EQ(hi, 65535000.0);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, hi), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 70e6), ZORVEX_ERROR);
    platform::clock::setScale(2000);
    Picture p;
    ASSERT_EQ(shoot(&p), 0u);
    platform::clock::setScale(1);
    ASSERT_EQ(controls(G1_EXPOSE).size(), 1u);
    EXPECT_EQ(controls(G1_EXPOSE)[0].value, 65535);
}

TEST_F(CmosGuideOnOldBase, GuidePulsesAndControls) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    platform::clock::setScale(500);
    struct Row {
        uint32_t direction;
        uint16_t ms;
        uint16_t port;
    };
    for (const Row& r : {Row{2, 250, 0x40}, Row{0, 10, 0x10}, Row{3, 65535, 0x80}}) {
        device->log().clear();
        EXPECT_EQ(ControlZORVEXGuide(h, r.direction, r.ms), 0u);
        const auto pulses = controls(G1_GUIDE);
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0].index, r.port);
        const uint8_t lo = static_cast<uint8_t>(r.ms), hi = static_cast<uint8_t>(r.ms >> 8);
        EXPECT_EQ(pulses[0].data, (std::vector<uint8_t>{lo, hi, 0, 0, lo, hi, 0, 0}));
    }
    device->log().clear();
    EXPECT_EQ(ControlZORVEXGuide(h, 9, 5), ZORVEX_ERROR) << "no such direction";
    EXPECT_TRUE(controls(G1_GUIDE).empty());
    platform::clock::setScale(1);
    for (uint32_t id : {CONTROL_GAIN, CONTROL_ST4PORT, CAM_BITS8, CONTROL_GAMMA}) EXPECT_EQ(IsZORVEXControlAvailable(h, id), 0u);
    for (uint32_t id : {CAM_BITS16, CONTROL_COOLER, CAM_BIN2X2MODE}) EXPECT_EQ(IsZORVEXControlAvailable(h, id), ZORVEX_ERROR);
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_BRIGHTNESS, &lo, &hi, &step), 0u);
    EXPECT_EQ(std::vector<double>({lo, hi, step}), std::vector<double>({-1, 1, 0.1}));
    EXPECT_EQ(IsZORVEXCFWPlugged(h), ZORVEX_ERROR);
}

// Its init begins with the stop command, a bulk write on WinUSB: an init
// whose stop the camera did not take answers an error and no exposure
// starts; the next init the camera takes lets it expose again.
TEST_F(CmosGuideOnOldBase, InitWhoseStopCommandFailedIsNotTaken) {
    ASSERT_NO_FATAL_FAILURE(openG1());
    device->faults().failBulk(COMMAND_PIPE, 1);
    EXPECT_EQ(InitZORVEX(h), ZORVEX_ERROR) << "the camera took no stop";
    size_t failed = 0;
    for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) failed += e.status != 0;
    EXPECT_EQ(failed, 1u) << "the stop was not tried";
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR) << "an exposure after an init the camera did not take";
    ASSERT_EQ(InitZORVEX(h), 0u);
    Picture p;
    EXPECT_EQ(shoot(&p), 0u);
}

}  // namespace
