// ZRVG3K96BASE and its models: exposure targets (the
// setters send nothing), UpdateParameters sending only the groups that
// changed, the depth switch, and UpdateParameters from two threads.
#include <thread>

#include "SensorFixture.h"

namespace {

using namespace sensortest;

constexpr double T = 0.005798361962745525;
constexpr double T_SLOW = 0.11596723925491048;

class K96Setup : public SensorTest<ZRVG3K96BASE> {
protected:
    // The library's control requests (OUT) since the log was last cleared.
    size_t sent() const { return requests().size(); }
};

// Targets only: nothing goes to the camera until UpdateParameters.
TEST_F(K96Setup, ExposureTargets) {
    ASSERT_NO_FATAL_FAILURE(plug(4026));
    struct Row {
        const char* name;
        bool superspeed;
        uint32_t bits, traffic;
        double exposure;
        uint32_t hmax, vmax;
        int32_t shs;
        double clock;
        bool longExposure;
    };
    const Row rows[] = {
        {"20 ms fits the frame", true, 16, 40, 20000, 5696, 1144, 538, T, false},
        {"1 s stretches the frame", false, 16, 40, 1e6, 19720, 8745, 0, T, false},
        {"200 s stretches the line", false, 16, 40, 200e6, 32894, 0xFFFFF, 0, T, true},
        {"1000 s on the slow clock", false, 16, 40, 1000e6, 8223, 0xFFFFF, 0, T_SLOW, true},
        {"1 us computed as 8 us", true, 8, 0, 1, 1120, 1144, 1142, T, false},
        {"8 us", true, 8, 0, 8, 1120, 1144, 1142, T, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam->is_superspeed = r.superspeed ? 1 : 0;
        cam->cambits = r.bits;
        cam->usbtraffic = r.traffic;
        ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1080), 0u);
        EXPECT_EQ(cam->vmax_ref, 1144u);
        EXPECT_EQ(cam->SetChipExposeTime(handle(), r.exposure), 0u);
        EXPECT_EQ(cam->hmax, r.hmax);
        EXPECT_EQ(cam->vmax, r.vmax);
        EXPECT_EQ(cam->shs, r.shs);
        EXPECT_EQ(cam->clockperiod, r.clock);
        if (r.longExposure) {
            EXPECT_EQ(cam->longexpcount, 4096u);
            EXPECT_EQ(cam->longexpvmax, 0xFFFFFu);
        }
    }
    EXPECT_EQ(cam->camtime, 8.0) << "below 8 us the exposure is stored as 8 us";
    EXPECT_EQ(sent(), 0u);
}

// Each group goes out only when its target differs from what was sent; a
// second call right after the first sends nothing.
TEST_F(K96Setup, UpdateParametersSendsWhatChanged) {
    ASSERT_NO_FATAL_FAILURE(open(4025));
    ASSERT_EQ(cam->isasylive.load(), 1) << "the first set-up started the reader";
    cam->UpdateParameters(handle());
    driver->log().clear();
    cam->UpdateParameters(handle());
    EXPECT_EQ(sent(), 0u);

    // 200 s: the long-exposure block, the amplifier, frame and line length
    // each inside a hold/release pair; the firmware requests carry the last
    // sensor register written before them.
    cam->SetChipExposeTime(handle(), 200e6);
    cam->UpdateParameters(handle());
    std::vector<std::pair<uint8_t, uint16_t>> expected = {{0xF0, 0}, {0xF1, 0}, {0xD0, 0}};
    for (uint16_t r : {0x3018, 0x3019, 0x301A}) expected.emplace_back(0xB8, r);
    expected.insert(expected.end(), {{0xD0, 0x301A}, {0xD0, 0x301A}, {0xB8, 0x301C}, {0xB8, 0x301D}, {0xD0, 0x301D}});
    for (uint16_t r : {0x3020, 0x3021, 0x3022}) expected.emplace_back(0xB8, r);
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(controls(0xF0).at(0).data, (Bytes{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
    EXPECT_EQ(controls(0xF1).at(0).data, Bytes{1});
    EXPECT_EQ(reg(0x3018, 3), 0xFFFFFu);
    EXPECT_EQ(reg(0x301C, 2), 32894u);

    // 1000 s: the slow clock; the block is the same and is not sent again.
    driver->log().clear();
    cam->SetChipExposeTime(handle(), 1000e6);
    cam->UpdateParameters(handle());
    expected = {{0xC8, 0}, {0xB8, 0x305E}, {0xB8, 0x305F}, {0xD0, 0x305F}, {0xB8, 0x301C}, {0xB8, 0x301D}, {0xD0, 0x301D}};
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(controls(0xC8).at(0).data, Bytes{0});
    EXPECT_EQ(reg(0x305E), 0x25u);
    EXPECT_EQ(reg(0x305F), 0x05u);
    EXPECT_EQ(reg(0x301C, 2), 8223u);
    EXPECT_EQ(simcam->registers().clockByte, 0);
    EXPECT_NEAR(simcam->framePeriodUs(), 1e9, 1e6);

    driver->log().clear();
    cam->UpdateParameters(handle());
    EXPECT_EQ(sent(), 0u);
}

// Gain in steps of 3; above 32 steps the sensor's high range; the black
// level goes through the standby path (wValue 0x81).
TEST_F(K96Setup, GainAndBlackLevel) {
    ASSERT_NO_FATAL_FAILURE(open(4025));
    ASSERT_EQ(cam->chipoutputbits, 12u);
    struct Row {
        uint32_t bits;
        double gain;
        uint32_t range, value;
    };
    const Row rows[] = {{16, 96, 1, 32}, {16, 99, 0x11, 15}, {16, 729, 0x11, 225}, {8, 96, 0, 32}, {8, 99, 0x10, 15}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, gain " << r.gain);
        cam->SetChipBitsMode(handle(), r.bits);
        EXPECT_EQ(cam->SetChipGain(handle(), r.gain), 0u);
        EXPECT_EQ(reg(0x3009), r.range);
        EXPECT_EQ(reg(0x3014), r.value);
    }
    cam->UpdateParameters(handle());
    driver->log().clear();
    EXPECT_EQ(cam->SetChipOffset(handle(), 300), 0u);
    EXPECT_EQ(writes(), (std::vector<Write>{{0x81, 0x300A, 0x2C}, {0x81, 0x300B, 0x01}}));
    driver->log().clear();
    cam->SetChipOffset(handle(), 300);
    EXPECT_EQ(sent(), 0u);
}

// The depth setter sends nothing; the next frame read restarts the reader
// at the new depth and switches the sensor's output.
TEST_F(K96Setup, DepthSwitchRestartsTheReaderAtTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(plug(4025));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    ASSERT_EQ(cam->chipoutputbits, 8u);
    ASSERT_EQ(cam->SetChipResolution(handle(), 40, 30, 96, 64), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 8, 12, 1, 40, 30);
    EXPECT_EQ(simcam->registers().fpga[2], 0);
    EXPECT_EQ(reg(0x3046), 0xF0u);

    driver->log().clear();
    EXPECT_EQ(cam->SetChipBitsMode(handle(), 16), 0u);
    EXPECT_EQ(sent(), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(record().liveDepth.load(), 16);
    EXPECT_EQ(reg(0x3005), 1u);
    EXPECT_EQ(reg(0x3046), 0xF1u);
    EXPECT_EQ(simcam->registers().fpga[2], 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K96BASE|UpdateParameters|12bits mode"));
    expectSensor(p, 16, 12, 1, 40, 30);
}

// UpdateParameters runs on the frame-reading thread and on a setter's at
// once. Without the camera's lock a group could go out twice, or an older
// value reach the camera after a newer one while the "last" member holds the
// newer (never to be sent again).
TEST_F(K96Setup, UpdatesFromTwoThreadsKeepTheCameraAtTheTargets) {
    ASSERT_NO_FATAL_FAILURE(open(4026));
    constexpr int CHANGES = 400;
    std::atomic<bool> done{false};
    std::thread frames([&] {
        while (!done.load()) cam->UpdateParameters(handle());
    });
    for (int i = 0; i < CHANGES; ++i) {
        cam->SetChipGain(handle(), 3.0 * (i % 30));
        cam->usbtraffic = 40 + i % 7;
        cam->SetChipExposeTime(handle(), 1e5 + 100 * i);
    }
    done = true;
    frames.join();
    cam->UpdateParameters(handle());
    EXPECT_EQ(reg(0x3014), uint32_t((CHANGES - 1) % 30));
    EXPECT_EQ(reg(0x301C, 2), cam->hmax);
    EXPECT_EQ(reg(0x3018, 3), cam->vmax);
    EXPECT_EQ(reg(0x3020, 3), uint32_t(cam->shs));
    EXPECT_EQ(cam->lastgain, cam->camgain);

    // Each changed group goes out once, whoever runs the update.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        cam->usbtraffic = 41 - round % 2;
        cam->SetChipExposeTime(handle(), 1e6 + 1000 * round);
        driver->log().clear();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < 4) {
                }
                cam->UpdateParameters(handle());
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(controls(0xD0).size(), 4u) << "frame and line length, once each";
    }
}

}  // namespace
