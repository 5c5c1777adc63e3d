// The older CCD cameras as an imaging program drives them: the plain flow
// (open, init, a 1 ms exposure, expose, read) delivers the whole image, a
// bin change leaves the region on the new image (the effective area is the
// new bin row's light-sensitive area before the frame), reads end at their
// limit or soon after a cancel, and no answer claims a frame that was not
// written.
#include <algorithm>

#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

struct PlainRow {
    const char* name;
    uint32_t type;
    uint32_t width, height;  // the whole image
    int32_t skip;            // samples ahead of the image, where the picture is checked; -1: not checked
    Region effective;        // the 1x1 row's (the whole image where the model's rows give none)
};

void PrintTo(const PlainRow& r, std::ostream* os) { *os << r.name; }

class PlainFlow : public OldCcdFixture, public testing::WithParamInterface<PlainRow> {};

// No stream-mode, bin or region call: InitZORVEX leaves the whole image at bin 1.
TEST_P(PlainFlow, DeliversTheWholeImage) {
    const PlainRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    Region e{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}),
              std::vector<uint32_t>({row.effective.x, row.effective.y, row.effective.xsize, row.effective.ysize}));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, row.width);
    EXPECT_EQ(p.height, row.height);
    EXPECT_EQ(p.bpp, 16u);
    EXPECT_EQ(camera->framesMade(), 1u);
    if (row.skip < 0) return;
    ASSERT_NO_FATAL_FAILURE(
        expectPixels(p, [&](uint32_t c, uint32_t r) { return f(uint64_t(row.skip) + uint64_t(r) * row.width + c); }));
}

INSTANTIATE_TEST_SUITE_P(Models, PlainFlow,
                         testing::Values(PlainRow{"K12", 895, 2048, 1500, 0, {50, 18, 1940, 1460}},
                                         PlainRow{"K21", 896, 2856, 2240, 0, {50, 19, 2758, 2208}},
                                         PlainRow{"K55", 897, 3584, 2728, 1045, {50, 25, 3388, 2702}},
                                         PlainRow{"K16S", 892, 3584, 2574, 0, {34, 28, 3364, 2542}},
                                         PlainRow{"K15L", 891, 3328, 2030, -1, {60, 4, 3040, 2024}},
                                         PlainRow{"K24", 893, 2816, 3940, -1, {36, 28, 2616, 3900}},
                                         PlainRow{"K64", 613, 3328, 4640, -1, {54, 8, 3072, 4608}},
                                         PlainRow{"V73P", 220, 1436, 1050, 0, {10, 10, 1280, 1024}},
                                         PlainRow{"K15PRO", 453, 3328, 2030, -1, {28, 12, 3040, 2016}},
                                         PlainRow{"K15", 400, 3328, 2030, -1, {28, 12, 3040, 2016}},
                                         PlainRow{"K77", 894, 4096, 2720, 0, {34, 17, 4032, 2688}},
                                         PlainRow{"K13", 898, 3108, 3086, 0, {44, 22, 3056, 3056}},
                                         PlainRow{"K16T", 905, 3584, 2574, 0, {40, 40, 3336, 2496}},
                                         PlainRow{"K50", 60, 800, 596, -1, {0, 0, 800, 596}},
                                         PlainRow{"K73PRO", 221, 1440, 1050, -1, {0, 0, 1440, 1050}}),
                         [](const testing::TestParamInfo<PlainRow>& i) { return std::string(i.param.name); });

struct BinChangeRow {
    const char* name;
    uint32_t type;
    uint32_t width, height;  // at bin 1
    uint32_t bin;
    uint32_t binnedWidth, binnedHeight;
    Region effective;  // the binned row's
};

void PrintTo(const BinChangeRow& r, std::ostream* os) { *os << r.name; }

class RegionAfterBinChange : public OldCcdFixture, public testing::WithParamInterface<BinChangeRow> {};

// A region at the far corner of the 1x1 image does not lie on the binned
// one: the bin change leaves the binned image's whole frame.
TEST_P(RegionAfterBinChange, IsTheBinnedImage) {
    const BinChangeRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, row.width - 64, row.height - 64, 64, 64), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
    Region e{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}),
              std::vector<uint32_t>({row.effective.x, row.effective.y, row.effective.xsize, row.effective.ysize}));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, row.binnedWidth);
    EXPECT_EQ(p.height, row.binnedHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Models, RegionAfterBinChange,
    testing::Values(BinChangeRow{"K12", 895, 2048, 1500, 4, 512, 375, {14, 6, 480, 360}},
                    BinChangeRow{"K21", 896, 2856, 2240, 4, 768, 560, {14, 5, 690, 552}},
                    BinChangeRow{"K55", 897, 3584, 2728, 4, 896, 682, {14, 7, 848, 675}},
                    BinChangeRow{"K15L", 891, 3328, 2030, 4, 832, 508, {17, 1, 760, 506}},
                    BinChangeRow{"K24", 893, 2816, 3940, 4, 704, 985, {9, 4, 654, 975}},
                    BinChangeRow{"K64", 613, 3328, 4640, 4, 832, 1160, {13, 6, 768, 1152}},
                    BinChangeRow{"K16S", 892, 3584, 2574, 4, 896, 644, {16, 7, 842, 636}},
                    BinChangeRow{"V73P", 220, 1436, 1050, 4, 359, 262, {10, 10, 320, 240}},
                    BinChangeRow{"K50", 60, 800, 596, 2, 400, 298, {0, 0, 400, 298}}),
    [](const testing::TestParamInfo<BinChangeRow>& i) { return std::string(i.param.name); });

class ReadsThatEnd : public OldCcdFixture, public testing::WithParamInterface<bool> {
protected:
    void openK12() {
        if (GetParam()) {
            ASSERT_NO_FATAL_FAILURE(openOnCyUsb(895));
        } else {
            ASSERT_NO_FATAL_FAILURE(openModel(895));
        }
    }
};

// The camera keeps its frame: the read fails at its limit; a cancel from
// another thread returns and ends the read long before the limit. The camera
// drops the frame and leaves the pending packet read waiting, so the bulk
// read's own cancel check must end it.
TEST_P(ReadsThatEnd, AtTheLimitOrAfterACancelThreaded) {
    ASSERT_NO_FATAL_FAILURE(openK12());
    camera->holdFrames(true);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 2000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    EXPECT_TRUE(readEnds(2000 + READ_ROOM_MS)) << "still reading past the limit";
    EXPECT_EQ(readResult, ZORVEX_ERROR);

    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 600000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    platform::clock::sleepMs(1000);  // past the 1 ms exposure, the read waits for the held frame
    EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_TRUE(readEnds(READ_ROOM_MS)) << "still reading after the cancel";
    EXPECT_EQ(readResult, ZORVEX_ERROR);
}

// Exposed at 4x4 and read at 1x1: the frame sent cannot be the picture
// asked for, and the read fails at once rather than wait for another.
TEST_P(ReadsThatEnd, FrameOfAnotherModeFailsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openK12());
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 600000), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    startRead();
    EXPECT_TRUE(readEnds(READ_ROOM_MS));
    EXPECT_EQ(readResult, ZORVEX_ERROR);
    // The next exposure is read as set.
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, 2048u);
    EXPECT_EQ(p.height, 1500u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReadsThatEnd, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "CyUsb" : "WinUsb"; });

class NoFrameAnswered : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

// The family has no live video: every model says so, and no live read
// answers a frame it did not write.
TEST_P(NoFrameAnswered, LiveSlotsRefuse) {
    ASSERT_NO_FATAL_FAILURE(openModel(GetParam()));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_LIVEFRAME), ZORVEX_ERROR);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    Picture p;
    EXPECT_EQ(GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer()), ZORVEX_ERROR);
    EXPECT_EQ(camera->framesMade(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, NoFrameAnswered,
                         testing::Values(895u, 896u, 897u, 891u, 613u, 892u, 894u, 898u, 16u, 905u, 221u, 893u, 220u,
                                         453u, 400u, 60u, 70u));

// Stopping live video: the models that refuse live video outright answer
// the error to the stop too; the others keep the base camera's stop, which
// answers 0 (the live start and getter refuse all the same).
struct StopAnswer {
    uint32_t type;
    uint32_t answer;
};
void PrintTo(const StopAnswer& s, std::ostream* os) { *os << s.type; }

class LiveStop : public OldCcdFixture, public testing::WithParamInterface<StopAnswer> {};

TEST_P(LiveStop, AnswersAsTheModelSays) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(StopZORVEXLive(h), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Models, LiveStop,
                         testing::Values(StopAnswer{891, 0}, StopAnswer{2001, 0}, StopAnswer{221, 0},
                                         StopAnswer{895, 0}, StopAnswer{893, ZORVEX_ERROR},
                                         StopAnswer{453, ZORVEX_ERROR}, StopAnswer{400, ZORVEX_ERROR},
                                         StopAnswer{220, ZORVEX_ERROR}, StopAnswer{60, ZORVEX_ERROR},
                                         StopAnswer{70, ZORVEX_ERROR}));

// The controls each model reports, and no others: the cooled 2112 x 2072
// camera and the immediate-register camera leave their temperature and
// power readings (and the former its manual drive) unreported.
struct ReportedControls {
    uint32_t type;
    std::vector<uint32_t> ids;
};
void PrintTo(const ReportedControls& r, std::ostream* os) { *os << r.type; }

class ControlsReported : public OldCcdFixture, public testing::WithParamInterface<ReportedControls> {};

TEST_P(ControlsReported, ExactlyTheModelsList) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    const std::vector<uint32_t>& ids = GetParam().ids;
    for (uint32_t id = 0; id < 64; ++id) {
        const bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
        EXPECT_EQ(IsZORVEXControlAvailable(h, id), listed ? 0u : ZORVEX_ERROR) << "control " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, ControlsReported,
    testing::Values(ReportedControls{70, {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED,
                                          CONTROL_CFWORDER, CONTROL_COOLER, CAM_BIN1X1MODE, CAM_BIN2X2MODE,
                                          CAM_BIN4X4MODE, CAM_BITS16, CONTROL_CFWSLOTSNUM, CAM_SINGLEFRAME,
                                          CONTROL_OUTPUTBITS}},
                    ReportedControls{220, {6, 7, 8, 9, 10, 18, 21, 22, 24, 34, 35, 55, 57}}));

class GoneBeforeOpen : public OldCcdFixture {};

// Unplugged between the scan and the open: no step answers a frame.
TEST_F(GoneBeforeOpen, NoFrameIsDelivered) {
    ASSERT_NO_FATAL_FAILURE(plugAndScan(895));
    device->unplug();
    h = OpenZORVEX(id);
    if (h == nullptr) return;
    InitZORVEX(h);
    ExpZORVEXSingleFrame(h);
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
}

class RefusedStart : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

// A start whose register block or start request the camera did not take
// answers an error and delivers nothing; the next start sends the block of
// the settings in force. On WinUSB (K12) and on the CyUSB driver (K50).
TEST_P(RefusedStart, TheNextStartSendsTheExposureSet) {
    ASSERT_NO_FATAL_FAILURE(openModel(GetParam()));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 3000), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    ASSERT_EQ(camera->block().exptimeMs, 3u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    device->faults().failControl(sim::FaultPlan::kAny, 1 << 30);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR) << "a start the camera took none of";
    device->faults().clear();
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR) << "a frame of a start the camera did not take";
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().exptimeMs, 5u);
}

INSTANTIATE_TEST_SUITE_P(Models, RefusedStart, testing::Values(895u, 60u));

class ReadLimit : public OldCcdFixture {};

// The single-frame limit counts from the exposure's end: an exposure of 20 s
// under a limit of 10 s still delivers its frame. On the small guide-port
// camera, so the read itself stays well inside the limit on a busy machine.
TEST_F(ReadLimit, CountsFromTheEndOfALongExposure) {
    ASSERT_NO_FATAL_FAILURE(openModel(60));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {0, 0, 400, 298}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20e6), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 10000), 0u);
    platform::clock::setScale(10);
    const double start = platform::clock::nowMs();
    Picture p;
    const uint32_t read = takeSingle(&p);
    const double took = platform::clock::nowMs() - start;
    platform::clock::setScale(1);
    ASSERT_EQ(read, 0u);
    EXPECT_GE(took, 20000.0);
    EXPECT_EQ(camera->framesMade(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 400 + c); }));
}

}  // namespace
