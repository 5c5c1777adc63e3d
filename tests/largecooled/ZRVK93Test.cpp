// The 4096 x 4118 camera through the C API: its gain and offset blocks,
// the window it refuses, single frames at 1 x 1 and 2 x 2 and live frames
// put back from 8 lanes (row 0 carries the frame counter and is left out),
// a depth and a window change during live video.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

constexpr double K93_LIVE_US = 100000;

using ZRVK93LargeSensor = LargeCooled;

// Analog up to 32, then the digital factor: 32 -> (32, 8), 33 -> (32, 9),
// 279 -> (32, 255); windows past the sensor are refused.
TEST_F(ZRVK93LargeSensor, GainBlocksAndRefusedWindow) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93, ZORVEX_STREAM_SINGLE));
    const std::pair<double, std::vector<uint16_t>> rows[] = {
        {32, {32, 8, 0, 0, 0, 0}}, {33, {32, 9, 0, 0, 0, 0}}, {279, {32, 255, 0, 0, 0, 0}}, {7.5, {7, 8, 0, 0, 0, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), row.second);
    }
    EXPECT_EQ(SetZORVEXResolution(h, 0, 4000, 4096, 200), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 1, 0, 4096, 20), ZORVEX_ERROR);
    uint8_t version[4] = {};
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 2, version), ZORVEX_ERROR);
}

TEST_F(ZRVK93LargeSensor, SingleFramesWithRegions) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const std::pair<uint32_t, Region> rows[] = {{1, {4000, 4000, 96, 118}}, {2, {255, 1, 64, 40}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_NO_FATAL_FAILURE(setUp(16, row.first, row.second));
        Picture p;
        ASSERT_EQ(exposeAndRead(&p), 0u);
        EXPECT_EQ(p.width, row.second.xsize);
        expectSensor(p, row.first, row.second.x * row.first, row.second.y * row.first);
    }
}

// Its 16-bit live output carries 12 bits of data.
TEST_F(ZRVK93LargeSensor, LiveRegionGainDepthAndWindow) {
    significantBits = 12;
    liveRegionGainDepthAndWindow(K93, K93_LIVE_US, {511, 7, 40, 20}, {3000, 4000, 24, 16});
}

}  // namespace

namespace {

using namespace largecooled;

constexpr uint32_t K93PRO_GPS_HEAD = 4096;  // bytes of the live head copied over the picture

// Three read modes with their names, "NON-EXIST" past them; the HDR mode's
// gain is digital only: 10 -> (32, 18).
TEST_F(ZRVK93LargeSensor, ProReadModesAndHdrGain) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93PRO, ZORVEX_STREAM_SINGLE));
    uint32_t count = 0;
    ASSERT_EQ(GetZORVEXNumberOfReadModes(h, &count), 0u);
    EXPECT_EQ(count, 3u);
    char name[64] = {};
    ASSERT_EQ(GetZORVEXReadModeName(h, 1, name), 0u);
    EXPECT_STREQ(name, "Low Gain Channel 12bit");
    EXPECT_EQ(GetZORVEXReadModeName(h, 3, name), 0xFFFF);
    EXPECT_STREQ(name, "NON-EXIST");
    EXPECT_EQ(SetZORVEXReadMode(h, 3), 0xFFFF);
    ASSERT_EQ(SetZORVEXReadMode(h, 2), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 10), 0u);
    EXPECT_EQ(lastBlock(0xA4), (std::vector<uint16_t>{32, 18, 0, 0, 0, 0}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 9), 0u);
}

// The init's A0 blocks carry the read mode in their last byte: two for
// single frames (first value 1), one for live (0).
TEST_F(ZRVK93LargeSensor, ProInitSendsTheReadModeInA0) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93PRO, ZORVEX_STREAM_SINGLE));
    for (uint8_t stream : {uint8_t(ZORVEX_STREAM_SINGLE), uint8_t(ZORVEX_STREAM_LIVE)}) {
        for (uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "stream " << int(stream) << ", read mode " << int(mode));
            ASSERT_EQ(SetZORVEXReadMode(h, mode), 0u);
            ASSERT_EQ(SetZORVEXStreamMode(h, stream), 0u);
            device->log().clear();
            platform::clock::setScale(50);
            ASSERT_EQ(InitZORVEX(h), 0u);
            platform::clock::setScale(1);
            const uint8_t first = stream == ZORVEX_STREAM_SINGLE ? 1 : 0;
            std::vector<std::vector<uint8_t>> a0;
            for (const sim::LogEntry& e : controls(0xD1)) {
                if (!e.data.empty() && e.data[0] == 0xA0) a0.push_back({e.data.begin(), e.data.begin() + 7});
            }
            EXPECT_EQ(a0, std::vector<std::vector<uint8_t>>(first == 1 ? 2 : 1, {0xA0, first, 0, 0, 0, 0, mode}));
        }
    }
}

// A 16-bit single frame over USB (the level in the 4-byte code).
TEST_F(ZRVK93LargeSensor, ProSingleFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93PRO, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const Region r{1000, 2000, 80, 30};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    platform::clock::setScale(10);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    const uint32_t read = readSingle(&p);
    platform::clock::setScale(1);
    ASSERT_EQ(read, 0u);
    expectSensor(p, 1, r.x, r.y);
}

// With GPS on, a live picture starts with the header the camera sent at raw
// byte 4 (the GPS unit's number of the frame, not the counter); the rest is
// the sensor's.
TEST_F(ZRVK93LargeSensor, ProGpsHeaderAtTheLiveFrameStart) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93PRO, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    const Region r{0, 0, 4096, 4};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 100000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const int64_t n = expectSensor(p, 1, 0, 0, test::leadingBytes(p, K93PRO_GPS_HEAD));
    ASSERT_GE(n, 0);
    const uint8_t* b = p.data.data();
    EXPECT_EQ(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3], sim::GpsHeader::kUnitFirstSequence + uint32_t(n));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

namespace {

using namespace largecooled;

class K93SingleToneLargeSensor : public LargeCooled, public ::testing::WithParamInterface<const Model*> {};

// A single frame starts with the 1000 Hz tone and, once read, ends with the
// 2000 Hz one (100 ms each).
TEST_P(K93SingleToneLargeSensor, SingleFrameEndsWithTheHighTone) {
    ASSERT_NO_FATAL_FAILURE(openIn(*GetParam(), ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 200, 64, 16}));
    platform::recorder::clearAll();
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    std::vector<std::pair<uint32_t, uint32_t>> tones;
    for (const auto& b : platform::recorder::beeps()) tones.emplace_back(b.frequency, b.duration);
    EXPECT_EQ(tones, (std::vector<std::pair<uint32_t, uint32_t>>{{1000, 100}, {2000, 100}}));
}

INSTANTIATE_TEST_SUITE_P(Models, K93SingleToneLargeSensor, ::testing::Values(&K93, &K93PRO),
                         [](const ::testing::TestParamInfo<const Model*>& info) {
                             return std::string(info.param->type == K93.type ? "K93" : "K93PRO");
                         });

// A cancel while the read still polls the DDR level (which stays 0 here)
// starts no bulk transfer: with the camera never answering one, the read
// still ends well before the USB time-out (10 s).
TEST_F(ZRVK93LargeSensor, CancelDuringTheLevelPollStartsNoTransfer) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 200, 64, 16}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0;
    simcam->setDdrFaults(faults);
    device->faults().holdBulk(0x81);
    test::LogCapture logs;
    platform::clock::setScale(5);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    std::atomic<double> cancelled{0};
    std::thread cancel([&] {
        test::waitFor([&] { return logs.count("Data In DDR") >= 3; }, 60000);
        cancelled = platform::clock::nowMs();
        CancelZORVEXExposing(h);
    });
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    const double ended = platform::clock::nowMs();
    cancel.join();
    platform::clock::setScale(1);
    EXPECT_LT(ended - cancelled.load(), 5000);
}

}  // namespace
