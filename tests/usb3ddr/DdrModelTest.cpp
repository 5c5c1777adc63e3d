// The simulated camera's DDR and run model as the library's register writes
// drive it: what the DDR readers of every DDR-buffered class rely on.
#include "DdrFixture.h"

namespace {

using namespace ddrtest;

using Camera = WindowCamera<ZRVG3COOLBASE>;

// A 256 x 100 frame of 16-bit samples: its record is two 80 KiB blocks.
constexpr uint32_t RECORD_BYTES = 2 * 81920;

class DdrModel : public DdrTest {
protected:
    Camera* open(const sim::FpgaWindowSettings& settings = {}) {
        Camera* cam = plug(std::make_unique<Camera>(1024, 1024), settings);
        void* h = handle();
        cam->EnableFPGADDR(h);
        cam->SetFPGASingleMode(h);
        EXPECT_EQ(cam->SetChipResolution(h, 0, 0, 256, 100), 0u);
        cam->SetFPGAVMAX(h, 100);
        cam->SetFPGAHMAX(h, 75);  // 100 us
        return cam;
    }

    // Starts a run and waits until the shot has been taken (and, with the
    // DDR on, has landed there).
    void shoot(Camera* cam, bool buffered = true) {
        const uint32_t shots = simcam->shotsTaken();
        cam->StopFPGARun(handle());
        cam->StartFPGARun(handle());
        ASSERT_TRUE(eventually([&] { return simcam->shotsTaken() > shots && (!buffered || simcam->ddrLevel() > 0); }));
    }

    // One bulk read of up to `length` bytes; the bytes it brought.
    Bytes bulkRead(uint32_t length) {
        Bytes data(length);
        LONG got = static_cast<LONG>(length);
        EXPECT_TRUE(device->BulkInEndPt->XferData(data.data(), got));
        data.resize(static_cast<size_t>(std::max<LONG>(got, 0)));
        return data;
    }
};

TEST_F(DdrModel, LevelFallsAsTheHostReads) {
    Camera* cam = open();
    void* h = handle();
    EXPECT_EQ(cam->readDDRNum(h), 0u);
    ASSERT_NO_FATAL_FAILURE(shoot(cam));
    EXPECT_EQ(cam->readDDRNum(h), RECORD_BYTES / 2048);
    const Bytes marker = bulkRead(81920);
    ASSERT_EQ(marker.size(), 81920u);
    EXPECT_EQ(Bytes(marker.end() - 4, marker.end()), (Bytes{0xEE, 0x11, 0xDD, 0x22}));
    EXPECT_EQ(cam->readDDRNum(h), 40u);
    const Bytes frame = bulkRead(2048);
    EXPECT_TRUE(holdsFrame(frame.data(), 256, 4, simcam->framesMade() - 1));
    EXPECT_EQ(cam->readDDRNum(h), 39u);
    EXPECT_EQ(bulkRead(0x80000).size(), 39u * 2048);
    EXPECT_EQ(cam->readDDRNum(h), 0u);
    EXPECT_TRUE(bulkRead(81920).empty()) << "an empty DDR answers at once with nothing";
}

TEST_F(DdrModel, FramesPerShotAndUnitAreFamilySettings) {
    sim::FpgaWindowSettings settings;
    settings.ddr.framesPerShot = 2;
    settings.ddr.unit = 1024;
    Camera* cam = open(settings);
    ASSERT_NO_FATAL_FAILURE(shoot(cam));
    EXPECT_EQ(cam->readDDRNum(handle()), 2 * RECORD_BYTES / 1024);
    EXPECT_EQ(simcam->framesMade(), 2u);
}

// A rising edge of register 1 empties the DDR, as does the reset (0 then 1).
TEST_F(DdrModel, PulsesEmptyTheDDR) {
    Camera* cam = open();
    void* h = handle();
    ASSERT_NO_FATAL_FAILURE(shoot(cam));
    ASSERT_GT(cam->readDDRNum(h), 0u);
    cam->PulseFPGAReg1(h);
    EXPECT_EQ(cam->readDDRNum(h), 0u);
    ASSERT_NO_FATAL_FAILURE(shoot(cam));
    ASSERT_GT(cam->readDDRNum(h), 0u);
    cam->PulseFPGAReg0(h);
    EXPECT_EQ(cam->readDDRNum(h), 0u);
    EXPECT_TRUE(bulkRead(81920).empty());
}

// Without DDR buffering a shot goes out as one run (frame, then the ending);
// in live mode the camera streams while it runs.
TEST_F(DdrModel, RunsWithoutTheDDRAndInLiveMode) {
    Camera* cam = open();
    void* h = handle();
    cam->DisableFPGADDR(h);
    ASSERT_NO_FATAL_FAILURE(shoot(cam, false));
    EXPECT_EQ(cam->readDDRNum(h), 0u);
    const Bytes run = bulkRead(0x80000);
    ASSERT_EQ(run.size(), 256u * 100 * 2 + 4);
    EXPECT_TRUE(holdsFrame(run.data(), 256, 100, 0));
    EXPECT_EQ(simcam->shotsTaken(), 1u);

    cam->SetFPGALiveMode(h);
    cam->StopFPGARun(h);
    cam->StartFPGARun(h);
    ASSERT_TRUE(eventually([&] { return simcam->framesMade() >= 4; }));
    cam->StopFPGARun(h);
    const uint32_t made = simcam->framesMade();
    Sleep(50);  // 500 frame periods
    EXPECT_EQ(simcam->framesMade(), made) << "no frame once the run stopped";
}

}  // namespace
