// Every large cooled type, over USB and behind the PCIe card, through the C
// API: GetZORVEXChipInfo, CONTROL_BITSMODE and CONTROL_OUTPUTBITS read
// before a frame describe that frame across the inits and the switches of
// stream mode (SetZORVEXStreamMode, and those an exposure and a live start
// make). A plain init prepares single frames of the whole image at 16 bits;
// an init in live mode reports the live image, in whose pixels regions are
// then given in both modes, at 8 bits; until the program sets a depth each
// mode gives its own init's, and a depth it set holds through every switch
// and init.
#include "CooledTypes.h"

namespace largecooled {
namespace {

constexpr Region READINGS_REGION{300, 300, 64, 48};

struct Readings {
    uint32_t width, height, bpp;
    double bitsMode, outputBits;
};

// Bits of a 16-bit sample that carry data: those above the lowest one set
// in any sample (a frame of the coordinate pattern sets every bit it has).
uint32_t dataBits(const Picture& p) {
    uint32_t any = 0;
    for (size_t i = 0; i + 1 < p.data.size(); i += 2) any |= uint32_t(p.data[i]) | uint32_t(p.data[i + 1]) << 8;
    uint32_t low = 0;
    while (low < 16 && (any >> low & 1) == 0) ++low;
    return 16 - low;
}

class ModeReadingsLargeSensor : public CooledTypeCapture {
protected:
    Readings readings() {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        Readings r{};
        EXPECT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &r.width, &r.height, &pixelw, &pixelh, &r.bpp), 0u);
        r.bitsMode = GetZORVEXParam(h, CONTROL_BITSMODE);
        r.outputBits = GetZORVEXParam(h, CONTROL_OUTPUTBITS);
        return r;
    }

    // The depth readings, taken before the frame, are the frame's.
    static void expectDepthOf(const Readings& r, const Picture& p) {
        EXPECT_EQ(r.bpp, p.bpp) << "GetZORVEXChipInfo";
        EXPECT_EQ(r.bitsMode, p.bpp) << "CONTROL_BITSMODE";
        EXPECT_EQ(r.outputBits, p.bpp == 8 ? 8 : dataBits(p)) << "CONTROL_OUTPUTBITS";
    }

    // One frame of region r: live video started, read and stopped, or a
    // single exposure; the stream mode follows. It shows the region's
    // pixels at the depth expected, but in its last row and four columns,
    // where some cameras end their stream's frame with a marker or clear the
    // sensor's edge.
    void frame(bool live, uint32_t bits, const Region& r, bool liveInit, Picture* p) {
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            const uint32_t read = readLive(p);
            EXPECT_EQ(StopZORVEXLive(h), 0u);
            ASSERT_EQ(read, 0u);
        } else {
            ASSERT_EQ(exposeAndRead(p), 0u);
        }
        ASSERT_EQ(p->bpp, bits) << (live ? "live" : "single");
        ASSERT_EQ(p->width, r.xsize);
        ASSERT_EQ(p->height, r.ysize);
        const uint32_t lastRow = r.ysize - 1, edge = r.xsize - 4;
        const auto marked = [lastRow, edge](uint32_t i, uint32_t j) { return j == lastRow || i >= edge; };
        EXPECT_GE(frameShown(*p, 1, r, liveInit, live, marked), 0) << "no frame of the camera matches the picture";
    }

    // The readings in the mode in force, then a frame in it.
    void framedAsRead(bool live, uint32_t bits, const Region& r, bool liveInit) {
        const Readings before = readings();
        Picture p;
        ASSERT_NO_FATAL_FAILURE(frame(live, bits, r, liveInit, &p));
        expectDepthOf(before, p);
    }
};

// No stream-mode call: single frames, their whole image and 16 bits; a
// depth set is what the next single frame has.
TEST_P(ModeReadingsLargeSensor, PlainInitPreparesSingleFrames) {
    ASSERT_NO_FATAL_FAILURE(openType(-1));
    platform::clock::setScale(50);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(1);
    const Readings r = readings();
    EXPECT_EQ(std::vector<uint32_t>({r.width, r.height, r.bpp}),
              std::vector<uint32_t>({row().singleImage.width, row().singleImage.height, 16}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, READINGS_REGION.x, READINGS_REGION.y, READINGS_REGION.xsize,
                                  READINGS_REGION.ysize),
              0u);
    for (uint32_t bits : {16u, 8u, 16u}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(false, bits, READINGS_REGION, false));
    }
}

// The live image and 8 bits: the corner region of that image is taken and
// delivered from its corner, live and single; one a column or a row past
// it is refused.
TEST_P(ModeReadingsLargeSensor, LiveInitReportsTheLiveImage) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    const Readings r = readings();
    const Size live = row().liveImage;
    EXPECT_EQ(std::vector<uint32_t>({r.width, r.height, r.bpp}), std::vector<uint32_t>({live.width, live.height, 8}));
    EXPECT_EQ(r.bitsMode, 8);
    EXPECT_EQ(r.outputBits, 8);
    EXPECT_EQ(SetZORVEXResolution(h, live.width - 36, 0, 37, 23), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0, live.height - 22, 37, 23), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, live.width, live.height), 0u);
    const Region corner{live.width - 37, live.height - 23, 37, 23};
    ASSERT_EQ(SetZORVEXResolution(h, corner.x, corner.y, corner.xsize, corner.ysize), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    Picture p;
    ASSERT_NO_FATAL_FAILURE(frame(true, 8, corner, true, &p));
    ASSERT_NO_FATAL_FAILURE(frame(false, 16, corner, true, &p));
    const Readings after = readings();
    EXPECT_EQ(std::vector<uint32_t>({after.width, after.height}), std::vector<uint32_t>({live.width, live.height}))
        << "the image of the last init, whatever the stream mode";
}

// Each switch of stream mode gives that mode's own depth until the program
// sets one, which then holds through every switch and init; the readings
// in the mode in force are the next frame's.
TEST_P(ModeReadingsLargeSensor, DepthAcrossModeSwitches) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    const Region& r = READINGS_REGION;
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    Picture p;
    {
        SCOPED_TRACE("live init, no depth set");
        ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 8, r, true));
    }
    {
        SCOPED_TRACE("an exposure's switch");
        ASSERT_NO_FATAL_FAILURE(frame(false, 16, r, true, &p));
        ASSERT_NO_FATAL_FAILURE(framedAsRead(false, 16, r, true));
    }
    {
        SCOPED_TRACE("SetZORVEXStreamMode live");
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 8, r, true));
    }
    {
        SCOPED_TRACE("16 bits set live, SetZORVEXStreamMode single");
        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 16, r, true));
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(false, 16, r, true));
    }
    {
        SCOPED_TRACE("8 bits set, a live start's switch and an exposure's");
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        ASSERT_NO_FATAL_FAILURE(frame(true, 8, r, true, &p));
        ASSERT_NO_FATAL_FAILURE(frame(false, 8, r, true, &p));
    }
    {
        SCOPED_TRACE("16 bits set, SetZORVEXStreamMode live, then a live init");
        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 16, r, true));
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 16, r, true));
    }
}

// 16-bit live frames carry the bits CONTROL_OUTPUTBITS reads.
TEST_P(ModeReadingsLargeSensor, SixteenBitLiveFramesAsRead) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    const Region& r = READINGS_REGION;
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_NO_FATAL_FAILURE(framedAsRead(true, 16, r, true));
}

INSTANTIATE_TEST_SUITE_P(Types, ModeReadingsLargeSensor, ::testing::ValuesIn(COOLED_TYPES), cooledTypeName);

}  // namespace
}  // namespace largecooled
