// The DDR cooled base through a class of the tests only: the FPGA run
// sequence of its live and single starts, its stop and cancels, and frames
// from the stream it runs.
#include "DdrFixture.h"
#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

namespace {

using namespace ddrtest;

using DdrCoolCamera = WindowCamera<ZRVG3DDRCOOLBASE>;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

// vmax 200 lines of hmax 750 counts (1/75 us): a frame every 2 ms.
constexpr uint32_t VMAX = 200;
constexpr uint32_t COOL_HMAX = 750;

class DdrCoolBase : public DdrTest {
protected:
    DdrCoolCamera* open(uint32_t width = 256, uint32_t height = 64) {
        DdrCoolCamera* cam = plug(std::make_unique<DdrCoolCamera>(1280, 960));
        cam->vmax = VMAX;
        cam->hmax = COOL_HMAX;
        EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, width, height), 0u);
        driver->log().clear();
        return cam;
    }

    bool streaming() const { return cydev[RECORD].Live.load() == 1; }
};

// 31..33 hold the full image (1280 x 960) in 512-pixel units; then the run.
const Writes FRAME_SIZE = {{31, 0}, {32, 0x09}, {33, 0x60}};
const Writes RUN = {{35, 0}, {1, 1},  {1, 0},  {43, 0x1F}, {44, 0x40}, {37, 0},   {38, 2},  {36, 0}, {40, 2},
                    {22, 0}, {23, 0}, {24, 0}, {25, 200},  {26, 0},    {27, 0},   {28, 2},  {29, 238}, {35, 1}};

Writes join(const Writes& a, const Writes& b) {
    Writes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST_F(DdrCoolBase, ConstructionSetsTheDDRDefaults) {
    test::LogCapture capture;
    DdrCoolCamera cam(1280, 960);
    EXPECT_EQ(cam.fpgareg4344, 8000u);
    EXPECT_EQ(cam.skipframes.load(), 1);
    EXPECT_EQ(cam.isautotemp.load(), 0);
    EXPECT_EQ(cam.bulkinep, 0x81);
    EXPECT_EQ(cam.intinlen, 64u);
    EXPECT_TRUE(capture.hasLine("ZORVEX|ZRVG3DDRCOOLBASE|ZRVG3DDRCOOLBASE|ZRVG3DDRCOOLBASE"));
}

TEST_F(DdrCoolBase, LiveStartProgramsFrameSizeAndRun) {
    DdrCoolCamera* cam = open();
    EXPECT_EQ(cam->BeginLiveExposure(handle()), 0u);
    EXPECT_EQ(fpgaWrites(), join(FRAME_SIZE, RUN));
    EXPECT_TRUE(driver->log().controls(0xD0).empty()) << "no start request";
    EXPECT_EQ(cam->skipframes.load(), 0);
    EXPECT_EQ(cam->flagquit.load(), 0);
    EXPECT_EQ(cam->isasylive.load(), 1);
    EXPECT_TRUE(streaming());

    // The stop leaves the reader running; the next start sends it all again.
    EXPECT_EQ(cam->StopLiveExposure(handle()), 0u);
    EXPECT_TRUE(streaming());
    EXPECT_EQ(cam->flagquit.load(), 1);
    EXPECT_EQ(cam->isasylive.load(), 1);
    EXPECT_EQ(cam->lastxsize, 0u) << "the last geometry is cleared";
    driver->log().clear();
    EXPECT_EQ(cam->BeginLiveExposure(handle()), 0u);
    EXPECT_EQ(fpgaWrites(), join(FRAME_SIZE, RUN));
}

TEST_F(DdrCoolBase, SingleStartsAnswerReadInitThenDirectly) {
    DdrCoolCamera* cam = open();
    EXPECT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|ZORVEX_READ_INIT"));
    EXPECT_EQ(fpgaWrites(), join(FRAME_SIZE, RUN));
    EXPECT_TRUE(streaming());
    EXPECT_EQ(cam->skipframes.load(), 1);
    EXPECT_EQ(cam->isexposureupdate.load(), 1);

    driver->log().clear();
    EXPECT_EQ(cam->BeginSingleExposure(handle()), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3DDRCOOLBASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY"));
    EXPECT_EQ(fpgaWrites(), RUN) << "the frame size only when the stream starts";
    // Register 1 is pulsed with a 10 ms pause in a single start.
    const std::vector<sim::LogEntry> writes = driver->log().controls(0xB9);
    ASSERT_GE(writes.size(), 3u);
    EXPECT_GE(writes[2].timeMs - writes[1].timeMs, 10.0);
}

TEST_F(DdrCoolBase, CancelsAndDisconnect) {
    DdrCoolCamera* cam = open();
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    EXPECT_EQ(cam->CancelExposing(handle()), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3DDRCOOLBASE|CancelExposing|CancelExposingAndReadout"));
    EXPECT_TRUE(streaming()) << "the plain cancel leaves the reader running";
    EXPECT_EQ(cam->flagquit.load(), 1);

    EXPECT_EQ(cam->CancelExposingAndReadout(handle()), 0u);
    EXPECT_FALSE(streaming());
    EXPECT_EQ(cam->isasylive.load(), 0);
    EXPECT_EQ(cam->flagquit.load(), 1);

    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    ASSERT_TRUE(streaming());
    EXPECT_EQ(cam->DisConnectCamera(handle()), 0u);
    EXPECT_FALSE(streaming());
    EXPECT_EQ(cam->isasylive.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3DDRCOOLBASE|DisConnectCamera|DisConnectCamera"));
}

TEST_F(DdrCoolBase, LiveAndSingleFramesFromTheStream) {
    DdrCoolCamera* cam = open();
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture live;
    ASSERT_EQ(readLive(&live), 0u);
    EXPECT_EQ(live.width, 256u);
    EXPECT_EQ(live.height, 64u);
    EXPECT_GE(frameOf(live), 0);

    // A single exposure discards one frame after the start. Its start
    // empties the queue from the consumer's side: the consumer's count moves
    // up to the producer's, which the running reader keeps using, and
    // neither is set back.
    const UnlockImageQueue& queue = cydev[RECORD].imagequeue;
    const uint32_t put = queue.m_nIn.load();
    ASSERT_GT(put, 0u);
    ASSERT_EQ(cam->BeginSingleExposure(handle()), 0u);
    EXPECT_GE(queue.m_nOut.load(), put);
    EXPECT_GE(queue.m_nIn.load(), queue.m_nOut.load());
    Picture single;
    ASSERT_EQ(readSingle(&single), 0u);
    const int64_t n = frameOf(single);
    EXPECT_GT(n, frameOf(live));
}

// A new region between two live starts: the running reader is set up again
// and the next frame has the new geometry.
TEST_F(DdrCoolBase, RegionChangeBetweenLiveStarts) {
    DdrCoolCamera* cam = open();
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture before;
    ASSERT_EQ(readLive(&before), 0u);
    ASSERT_EQ(cam->StopLiveExposure(handle()), 0u);
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 128, 32), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture after;
    ASSERT_EQ(readLive(&after), 0u);
    EXPECT_EQ(after.width, 128u);
    EXPECT_EQ(after.height, 32u);
    EXPECT_GT(frameOf(after), frameOf(before));
}

}  // namespace
