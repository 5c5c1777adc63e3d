// The WinUSB colour camera that programs its sensor and reads no frames:
// found by its interface class, opened and initialised; its register, window
// and colour bytes; frame exports that fail without touching the buffer.
#include <cstring>

#include "cameras/usb2/VISK14E.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class Visk14e : public Usb2Fixture {
protected:
    // (register, value) of each 0xB8 request since the log was cleared.
    std::vector<std::pair<uint8_t, uint8_t>> registers() const {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (const sim::LogEntry& e : controls(VISK14E::REQ_REGISTER)) {
            EXPECT_EQ(e.data.size(), VISK14E::REGISTER_BYTES);
            if (e.data.size() >= 3) out.emplace_back(e.data[1], e.data[2]);
        }
        return out;
    }
    std::vector<uint8_t> bulk() const {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            out.insert(out.end(), e.data.begin(), e.data.end());
        }
        return out;
    }
};

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

TEST_F(Visk14e, OpensAndProgramsItsSensor) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(1006));
    EXPECT_EQ(std::string(id).rfind("VISK14E-C-", 0), 0u) << id;
    ASSERT_EQ(InitZORVEX(h), 0u);
    // 20 ms in the 40 ms frame: no whole frame, line 531; gain 30: 4096 - 2151.
    const Writes init = registers();
    ASSERT_GE(init.size(), 9u);
    EXPECT_EQ(Writes(init.begin(), init.begin() + 9),
              (Writes{{6, 0}, {7, 0}, {5, 1}, {5, 0}, {8, 0x13}, {9, 0x02}, {28, 0x99}, {29, 0x07}, {30, 0}}));
    const auto window = controls(VISK14E::REQ_WINDOW);
    ASSERT_EQ(window.size(), 1u);
    ASSERT_EQ(window[0].data.size(), VISK14E::WINDOW_BYTES);
    EXPECT_EQ(std::vector<uint8_t>(window[0].data.begin(), window[0].data.begin() + 9),
              (std::vector<uint8_t>{0, 0, 201, 0x05, 0xC9, 0, 26, 0x04, 0x1A}));  // 201, 1481, 26, 1050
    EXPECT_EQ(bulk(), (std::vector<uint8_t>{0, 4, 10, 0xC9, 0x05, 0xC9, 3, 64, 64, 64, 64}));
}

TEST_F(Visk14e, RegionsTakeMultiplesOfFourAndChooseTheOutput) {
    ASSERT_NO_FATAL_FAILURE(open(1006));
    struct Row {
        test::Region asked, held;
        uint32_t outputWidth;
    };
    const Row rows[] = {
        {{1, 1, 638, 478}, {4, 4, 640, 480}, 1280},  // 644 > 640: the large output
        {{0, 0, 640, 480}, {0, 0, 640, 480}, 640},
    };
    for (const Row& r : rows) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXResolution(h, r.asked.x, r.asked.y, r.asked.xsize, r.asked.ysize), 0u);
        ZRVBASE& camera = *record().qcam.load();
        EXPECT_EQ(std::vector<uint32_t>({camera.roixstart, camera.roiystart, camera.roixsize, camera.roiysize}),
                  std::vector<uint32_t>({r.held.x, r.held.y, r.held.xsize, r.held.ysize}));
        EXPECT_EQ(camera.chipoutputsizex, r.outputWidth);
        // Every pixel of the region held is light-sensitive: the effective area is all of it.
        test::Region e{9, 9, 0, 0};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}),
                  std::vector<uint32_t>({0, 0, r.held.xsize, r.held.ysize}));
    }
    EXPECT_EQ(bulk(), (std::vector<uint8_t>{0, 4, 10, 0xC9, 0x03, 0x49, 3, 64, 64, 64, 64}));
    EXPECT_EQ(SetZORVEXResolution(h, 1277, 0, 4, 4), ZORVEX_ERROR);  // 1280 + 4
}

// The small output's 11 ms frames: 100 ms is 9 frames and a line of 464.
TEST_F(Visk14e, ExposureInBothOutputs) {
    ASSERT_NO_FATAL_FAILURE(open(1006));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 320, 240), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 100000), 0u);
    EXPECT_EQ(registers(), (Writes{{6, 9}, {7, 0}, {8, 0xD0}, {9, 0x01}}));
}

TEST_F(Visk14e, GainAndColourBytes) {
    ASSERT_NO_FATAL_FAILURE(open(1006));
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 20), 0u);
    EXPECT_EQ(registers(), (Writes{{28, 0x66}, {29, 0x0A}, {30, 0}}));
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(registers(), (Writes{{28, 0x00}, {29, 0x10}, {30, 63}}));
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    EXPECT_TRUE(registers().empty());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 100), 0u);
    EXPECT_EQ(bulk(), (std::vector<uint8_t>{3, 255, 121, 121, 121}));  // 30 -> 121, 100 -> 255
}

TEST_F(Visk14e, FrameExportsFailWithoutTouchingTheBuffer) {
    ASSERT_NO_FATAL_FAILURE(open(1006));
    uint8_t* buffer = frameBuffer();
    std::memset(buffer, 0x5A, 64);
    uint32_t w = 0, hgt = 0, bpp = 0, ch = 0;
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 200), 0u);
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &hgt, &bpp, &ch, buffer), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    device->log().clear();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_EQ(controls(0xB3).size(), 1u);
    EXPECT_EQ(controls(0xB3)[0].data, std::vector<uint8_t>{100});
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &hgt, &bpp, &ch, buffer), ZORVEX_ERROR);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(buffer[i], 0x5A);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST(Visk14eImage, AllZeroScan) {
    VISK14E camera;
    std::vector<uint8_t> image(12, 0);
    EXPECT_EQ(camera.IsImageAllZero(4, 3, image.data()), 1u);
    image[0] = 1;
    EXPECT_EQ(camera.IsImageAllZero(4, 3, image.data()), 0u);
    EXPECT_EQ(camera.IsImageAllZero(0, 3, image.data()), 1u);
}

}  // namespace
