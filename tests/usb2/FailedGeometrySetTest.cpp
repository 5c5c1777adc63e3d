// A region or depth set while the camera answers nothing fails, and leaves
// nothing the camera object skips later because it stored it: once the
// camera answers again, the same set reaches the camera (its window or
// depth and the exposure's rows worked out for it, by the request log), and
// the next single frame is of that region and lasts the exposure set (the
// simulated camera's record of the frame). The cameras on the 1280 x 960
// sensor's register shadow write nothing when set: their writes fail at the
// start of the camera's output, and the next frame read sends them again.
#include <string>

#include "sim/usb2/Usb2Wire.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

constexpr double REFUSED_EXPOSURE_US = 100000;
constexpr int REFUSED_ALWAYS = 1 << 30;
constexpr Region REFUSED_FIRST{16, 8, 400, 300};
constexpr Region REFUSED_NEXT{16, 12, 64, 48};
// Integration rows: the one-byte and the two-byte register maps.
constexpr uint16_t ROWS8 = 9, ROWS16 = 0x3012;

enum class Refused { Region, Depth };

struct RefusedSet {
    const char* name;
    ModelOrigin model;
    Refused change;
    uint16_t rows;
};

void PrintTo(const RefusedSet& s, std::ostream* os) { *os << s.name; }

class Usb2RefusedSet : public Usb2Fixture, public testing::WithParamInterface<RefusedSet> {
protected:
    // Single-frame mode, the first region, the exposure set after it (held
    // from then on), one frame.
    void openStreaming() {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().model.type));
        platform::clock::setScale(20);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, REFUSED_EXPOSURE_US), 0u);
        depth = static_cast<uint32_t>(GetZORVEXParam(h, CONTROL_BITSMODE));
        Picture p;
        ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
        ASSERT_EQ(readSingle(&p), 0u);
    }

    // The change of the row: the next region, or the other depth the camera
    // offers (the 1280 x 1024 camera's one depth again, the first it takes).
    uint32_t change() {
        if (GetParam().change == Refused::Region) {
            return SetZORVEXResolution(h, REFUSED_NEXT.x, REFUSED_NEXT.y, REFUSED_NEXT.xsize, REFUSED_NEXT.ysize);
        }
        return SetZORVEXBitsMode(h, offered(CAM_BITS16) && depth == 8 ? 16 : 8);
    }

    size_t writesTo(uint16_t reg) const {
        size_t n = 0;
        for (const RegWrite& w : writes()) n += w.reg == reg ? 1 : 0;
        return n;
    }

    // The change while every control transfer fails: answered as failed.
    void changeRefused() {
        device->faults().failControl(sim::FaultPlan::kAny, REFUSED_ALWAYS);
        const uint32_t refused = change();
        device->faults().clear();
        ASSERT_NE(refused, 0u) << "the set answered success while the camera answered nothing";
        if (GetParam().change == Refused::Region) region = REFUSED_NEXT;
    }

    // The next single frame is of the region in force and lasts the
    // exposure set; the camera began it after the frames counted before.
    void expectNextFrame(uint32_t begunBefore) {
        Picture p;
        ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        const ModelOrigin& m = GetParam().model;
        const int64_t n = anyFrameShown(p, 1, m.originX + region.x, m.originY + region.y);
        ASSERT_GE(n, int64_t(begunBefore)) << "the picture is no frame begun after the camera answered again";
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
        // A row's rounding at the longest line.
        EXPECT_NEAR(t.lengthMs, REFUSED_EXPOSURE_US / 1000, 3) << "frame " << n;
    }

    Region region = REFUSED_FIRST;
    uint32_t depth = 8;
};

TEST_P(Usb2RefusedSet, TheSameSetReachesTheCameraOnceItAnswers) {
    ASSERT_NO_FATAL_FAILURE(openStreaming());
    ASSERT_NO_FATAL_FAILURE(changeRefused());
    device->log().clear();
    const uint32_t answered = usb2cam->framesMade();
    ASSERT_EQ(change(), 0u);
    if (GetParam().change == Refused::Region) {
        EXPECT_GT(writes().size(), 0u) << "the region sent again did not reach the camera";
    } else {
        EXPECT_FALSE(controls(sim::usb2wire::kTransferBits).empty()) << "the depth sent again did not reach the camera";
    }
    EXPECT_GT(writesTo(GetParam().rows), 0u) << "the exposure was not worked out again for the set";
    ASSERT_NO_FATAL_FAILURE(expectNextFrame(answered));
}

// A failed set holds nothing: the exposure in force before it, which still
// reads as set, reaches the camera when it is sent again.
TEST_P(Usb2RefusedSet, TheSameExposureReachesTheCameraOnceItAnswers) {
    ASSERT_NO_FATAL_FAILURE(openStreaming());
    ASSERT_NO_FATAL_FAILURE(changeRefused());
    device->log().clear();
    const uint32_t answered = usb2cam->framesMade();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, REFUSED_EXPOSURE_US), 0u);
    EXPECT_GT(writesTo(GetParam().rows), 0u) << "the exposure sent again did not reach the camera";
    ASSERT_EQ(change(), 0u);
    ASSERT_NO_FATAL_FAILURE(expectNextFrame(answered));
}

// A model of each class whose region setter writes the sensor; the one
// whose depth setter answered only the region's re-apply.
constexpr ModelOrigin G2{3001, 16, 8}, G2H{3008, 4, 4}, G2PC{3011, 16, 54}, G2RC{3012, 0, 0}, G2TC{3015, 28, 20};

const RefusedSet REFUSED_SETS[] = {
    {"G2Region", G2, Refused::Region, ROWS8},      {"G2HRegion", G2H, Refused::Region, ROWS16},
    {"G2PCRegion", G2PC, Refused::Region, ROWS8},  {"G2RCRegion", G2RC, Refused::Region, ROWS16},
    {"G2RCDepth", G2RC, Refused::Depth, ROWS16},   {"G2TCRegion", G2TC, Refused::Region, ROWS8},
};

INSTANTIATE_TEST_SUITE_P(Models, Usb2RefusedSet, testing::ValuesIn(REFUSED_SETS),
                         [](const testing::TestParamInfo<RefusedSet>& info) { return info.param.name; });

// The shadow's cameras, live: a new region's window goes out as the next
// frame is read, and the camera answers nothing then. Once it answers, the
// next frame read sends the window and the exposure's rows again, and the
// frame is of the region and lasts the exposure set.
class Usb2RefusedShadow : public Usb2Fixture, public testing::WithParamInterface<uint32_t> {};

constexpr double SHADOW_PATIENCE_MS = 20000;

TEST_P(Usb2RefusedShadow, UnsentWritesGoAtTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam()));
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, REFUSED_EXPOSURE_US), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, REFUSED_FIRST.x, REFUSED_FIRST.y, REFUSED_FIRST.xsize, REFUSED_FIRST.ysize), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const Region r = REFUSED_NEXT;
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    device->faults().failControl(sim::FaultPlan::kAny, REFUSED_ALWAYS);
    Picture none;
    EXPECT_NE(GetZORVEXLiveFrame(h, &none.width, &none.height, &none.bpp, &none.channels, frameBuffer()), 0u);
    device->faults().clear();
    device->log().clear();
    const uint32_t answered = usb2cam->framesMade();
    uint32_t read = ZORVEX_ERROR;
    test::waitFor([&] { return (read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer())) == 0; },
                  SHADOW_PATIENCE_MS);
    keepPicture(&p, read);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    ASSERT_EQ(read, 0u) << "no frame once the camera answered again";
    EXPECT_NE(lastWrite(0x3002), -1) << "the window was not sent again";
    EXPECT_NE(lastWrite(ROWS16), -1) << "the exposure's rows were not sent again";
    const int64_t n = anyFrameShown(p, 1, 4 + r.x, 4 + r.y);
    ASSERT_GE(n, int64_t(answered)) << "the picture is no frame begun after the camera answered again";
    sim::FrameTime t;
    ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
    EXPECT_NEAR(t.lengthMs, REFUSED_EXPOSURE_US / 1000, 3) << "frame " << n;
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2RefusedShadow, testing::Values(3002u, 3003u, 3016u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

}  // namespace
