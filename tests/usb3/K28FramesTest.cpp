// Frames of the 1920 x 1200 family through the USB3 frame paths, checked
// pixel by pixel against the coordinate-encoded samples the simulated
// camera made from the registers the library wrote.
#include <cstring>

#include "Usb3Fixture.h"
#include "cameras/usb3/GPSFrameHeader.h"
#include "sim/camera/GpsHeader.h"

namespace {

using namespace usb3test;

using test::Region;

class K28Frames : public Usb3Test {
protected:
    // Region, binning and depth as the capture exports set them.
    void setUp(uint32_t bits, uint32_t bin, const Region& r) {
        ASSERT_EQ(cam->SetChipBitsMode(handle(), bits), 0u);
        ASSERT_EQ(cam->SetChipBinMode(handle(), bin, bin), 0u);
        ASSERT_EQ(cam->SetChipResolution(handle(), r.x, r.y, r.xsize, r.ysize), 0u);
    }

    // Every sample of the picture is the binned block of the sensor from
    // (x0, y0) on; answers the frame number it came from.
    int64_t expectSensor(const Picture& p, uint32_t bits, uint32_t bin, uint32_t x0, uint32_t y0) {
        const int64_t n = frameOf(p, test::binnedSensor(bits, K28_SIGNIFICANT, bin, x0, y0));
        EXPECT_GE(n, 0) << "no frame of the camera matches the picture";
        return n;
    }
};

// ---- Single frames: the whole chip is read, the region cut on the host ----

class K28SingleFrames : public K28Frames, public testing::WithParamInterface<uint32_t> {};

TEST_P(K28SingleFrames, RegionDepthAndBinningPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    struct Row {
        uint32_t bits, bin;
        Region region;
    };
    const Row rows[] = {
        {16, 1, {37, 21, 64, 40}},
        {8, 1, {1000, 1150, 96, 50}},
        {8, 2, {19, 11, 32, 20}},
        {16, 2, {450, 280, 40, 24}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        EXPECT_EQ(p.channels, 1u);
        expectSensor(p, r.bits, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, K28SingleFrames, testing::Values(4001u, 4002u, 4004u, 4005u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

// The camera's product is outside the offset list: the frame's last four
// bytes make way for its counter and the stream's ending pattern. They lie
// in the columns the sensor reads past the image, so a region at the image's
// far corner is all picture.
TEST_F(K28Frames, FarCornerOfTheImageIsPictureNotTheStreamPattern) {
    ASSERT_NO_FATAL_FAILURE(open(4001));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {1912, 1190, 8, 10}));
    cam->BeginSingleExposure(handle());
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_GE(frameOf(p, [](uint32_t i, uint32_t j, uint32_t f) { return test::pixel8(1912 + i, 1190 + j, f); }), 0);
}

// Colour models debayer on request: three channels of the region.
TEST_F(K28Frames, ColourSingleFrameDebayered) {
    ASSERT_NO_FATAL_FAILURE(open(4002));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 100, 32, 16}));
    cam->SetDebayerOnOff(1);
    cam->BeginSingleExposure(handle());
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.channels, 3u);
    EXPECT_EQ(p.width, 32u);
    // Bayer code 4 (R G / G B): the red sites inside the border keep the
    // sensor's own sample (the border pixels are black).
    const uint32_t made = simcam->framesMade();
    bool found = false;
    for (uint32_t f = made; f-- > 0 && !found;) {
        bool all = true;
        for (uint32_t j = 2; j + 1 < p.height && all; j += 2)
            for (uint32_t i = 2; i + 1 < p.width && all; i += 2)
                all = p.data[3 * (size_t(j) * p.width + i) + 2] == test::pixel8(100 + i, 100 + j, f);
        found = all;
    }
    EXPECT_TRUE(found);
}

// ---- Live frames: a window around the region, starting on a multiple of 8 ----

TEST_F(K28Frames, LiveFramesSkipAfterASettingChange) {
    ASSERT_NO_FATAL_FAILURE(plug(4002));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    ASSERT_EQ(cam->cambits, 8u);
    ASSERT_EQ(cam->SetChipResolution(handle(), 10, 10, 100, 60), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);

    Picture p;
    int skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1) << "one frame dropped after the set-up's changes";
    EXPECT_TRUE(log.hasLine("ZORVEX|3A ZRVG3BASE|GetLiveFrame|SKIP one frame"));
    EXPECT_EQ(p.width, 100u);
    EXPECT_EQ(p.height, 60u);
    EXPECT_EQ(p.bpp, 8u);
    const int64_t first = expectSensor(p, 8, 1, 10, 10);

    for (int i = 0; i < 2; ++i) {
        skipped = 0;
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 0) << "no change, no drop";
        EXPECT_GT(expectSensor(p, 8, 1, 10, 10), first);
    }
    cam->SetChipGain(handle(), 20);
    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1);
    expectSensor(p, 8, 1, 10, 10);
}

// A new region or depth while the stream runs: the reader follows it and
// the next frame has the new geometry.
TEST_F(K28Frames, LiveFramesFollowRegionDepthAndBinningChanges) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    ASSERT_EQ(cam->SetChipResolution(handle(), 10, 10, 64, 32), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 8, 1, 10, 10);

    struct Row {
        const char* name;
        uint32_t bits, bin;
        Region region;
    };
    const Row rows[] = {
        {"moved", 8, 1, {33, 17, 48, 40}},
        {"16 bits", 16, 1, {33, 17, 48, 40}},
        {"binned 2x2", 16, 2, {8, 8, 50, 30}},
        {"binned 8 bits", 8, 2, {3, 100, 40, 20}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        expectSensor(p, r.bits, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
    EXPECT_EQ(record().frameLen.load(), int32_t(cam->chipoutputsizex * cam->chipoutputsizey));
}

// ---- Long exposure: the sensor's frame stretched to 100 s ----

TEST_F(K28Frames, LongExposureTakesItsTime) {
    ASSERT_NO_FATAL_FAILURE(open(4001));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {200, 100, 32, 16}));
    ASSERT_EQ(cam->SetChipExposeTime(handle(), 100e6), 0u);
    EXPECT_EQ(controls(0xF0).back().data, (Bytes{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
    const double periodMs = simcam->framePeriodUs() / 1000;
    EXPECT_NEAR(periodMs, 100000, 100);

    platform::clock::setScale(1000);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    Picture p;
    ASSERT_EQ(readSingle(&p, 100 * periodMs), 0u);
    EXPECT_GE(platform::clock::nowMs() - start, periodMs) << "no frame before the exposure ended";
    expectSensor(p, 16, 1, 200, 100);
}

// ---- GPS header of the cooled models ----

TEST_F(K28Frames, GpsHeaderOverlaysTheDeliveredFrame) {
    ASSERT_NO_FATAL_FAILURE(plug(4005));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    ASSERT_EQ(cam->IsChipHasFunction(CAM_GPSON), 0u);
    cam->SetGPSOn(handle(), 1);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {40, 40, 96, 64}));
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);

    // The first chipoutputsizex x 11 bytes are the raw header as it came.
    const size_t area = size_t(cam->chipoutputsizex) * 11;
    ASSERT_EQ(cam->chipoutputsizex, 112u);
    GPSFrameHeader h;
    ASSERT_TRUE(DecodeGPSFrameHeader(p.data.data(), area, &h));
    EXPECT_EQ(h.width, 112u);
    EXPECT_EQ(h.height, 64u + 11);
    EXPECT_EQ(h.latitude, sim::GpsHeader::kLatitude);
    EXPECT_EQ(h.start.flag, 1);
    EXPECT_LT(h.start.seconds * 1e6 + h.start.microseconds, h.end.seconds * 1e6 + h.end.microseconds);
    ASSERT_NE(h.rawBlock, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.rawBlock), h.rawBlockLength), sim::GpsHeader::kText);
    EXPECT_EQ(std::memcmp(p.data.data(), cam->gpsarray, area), 0);

    // The rest of the picture is the sensor's; its sequence number names the frame.
    const uint32_t n = h.seqNumber;
    size_t wrong = 0;
    for (uint32_t j = 0; j < p.height; ++j)
        for (uint32_t i = 0; i < p.width; ++i)
            if ((size_t(j) * p.width + i) * 2 >= area) wrong += p.sample(i, j) != test::pixelMsb(40 + i, 40 + j, n, 12);
    EXPECT_EQ(wrong, 0u);

    // The live path logs the decoded header.
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|seqNumber:" + std::to_string(n)));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|width:112"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|raw head position: 44"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|raw data length: " +
                            std::to_string(std::strlen(sim::GpsHeader::kText))));
    EXPECT_TRUE(log.hasLine(std::string("ZORVEX|ZRVG3BASE|GetLiveFrame|GPS|") + sim::GpsHeader::kText));

    // Single frames carry it too, without the log.
    cam->StopLiveExposure(handle());
    cam->SetStreamMode(handle(), 0);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {40, 40, 96, 64}));
    cam->BeginSingleExposure(handle());
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_TRUE(DecodeGPSFrameHeader(p.data.data(), size_t(cam->chipoutputsizex) * 11, &h));
    EXPECT_EQ(h.width, 1936u);
    EXPECT_EQ(h.height, 1211u);
}

}  // namespace
