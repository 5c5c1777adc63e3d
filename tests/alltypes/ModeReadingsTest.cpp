// The readings across stream modes, every type through the C API:
// GetZORVEXChipInfo's image and depth, CONTROL_BITSMODE and
// CONTROL_OUTPUTBITS, read before a frame of the mode in force, describe
// that frame after a plain init, an init in live mode, SetZORVEXStreamMode
// after a stop, and the switches an exposure and a live start make. The
// image is the last init's; each live frame is the part of the region on
// the live image an init in live mode reports. Until the program sets a
// depth each mode has its own init's; a depth it sets holds through every
// change of mode and every init.
#include <string>
#include <vector>

#include "tests/alltypes/RegionTable.h"

namespace {

// Whole frames up to this many pixels are read to compare their size with
// the image; larger images are read through a small region, depth only.
constexpr uint64_t WHOLE_FRAME_PIXELS = 32u << 20;

// A small region on every type's images, single and live.
constexpr Region SMALL{53, 91, 33, 21};

// Bits at the top of a 16-bit sample that carry data: down to the lowest
// bit any sample sets (the pattern sets every bit a sample carries). The
// first and last rows are left out, where cameras write a frame counter or
// an end marker; a few million samples tell.
uint32_t bitsCarried(const Picture& p) {
    if (p.bpp == 8) return 8;
    const size_t rowBytes = size_t(p.width) * p.channels * 2;
    const size_t first = p.height > 2 ? rowBytes : 0;
    const size_t last = p.height > 2 ? p.data.size() - rowBytes : p.data.size();
    const size_t end = std::min(last, first + (size_t(8) << 20));
    uint32_t any = 0;
    for (size_t i = first; i + 1 < end; i += 2) any |= uint32_t(p.data[i]) | uint32_t(p.data[i + 1]) << 8;
    uint32_t low = 0;
    while (low < 16 && (any >> low & 1) == 0) ++low;
    return 16 - low;
}

struct ImageSize {
    uint32_t width = 0, height = 0;  // 0 x 0: not compared
    bool operator==(const ImageSize& o) const { return width == o.width && height == o.height; }
};

std::ostream& operator<<(std::ostream& os, const ImageSize& s) { return os << s.width << " x " << s.height; }

// The image an init left, as GetZORVEXChipInfo reports it; where frames of
// it are too large to read, a small region is set and the size is left out.
ImageSize initImage(zorvex_handle* h, bool wholePictureOnly) {
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
    uint32_t w = 0, hgt = 0, bpp = 0;
    EXPECT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &bpp), 0u);
    if (uint64_t(w) * hgt <= WHOLE_FRAME_PIXELS || wholePictureOnly) return {w, hgt};
    EXPECT_EQ(SetZORVEXResolution(h, SMALL.x, SMALL.y, SMALL.xsize, SMALL.ysize), 0u);
    return {};
}

// The readings taken before the frame describe it: its depth, the bits of
// its samples that carry data, the image of the last init (`image`) and,
// where given, its size (`frame`), and the depth the mode should have.
void expectDescribed(const char* step, zorvex_handle* h, const Readings& r, const Picture& p,
                     const ImageSize& image, const ImageSize& frame, uint32_t depth) {
    SCOPED_TRACE(step);
    EXPECT_EQ(r.bpp, p.bpp) << "GetZORVEXChipInfo's depth";
    if (IsZORVEXControlAvailable(h, CONTROL_BITSMODE) == 0) {
        EXPECT_EQ(r.bitsMode, p.bpp) << "CONTROL_BITSMODE";
    }
    EXPECT_EQ(r.outputBits, bitsCarried(p)) << "CONTROL_OUTPUTBITS";
    if (image.width != 0) {
        EXPECT_EQ((ImageSize{r.width, r.height}), image) << "GetZORVEXChipInfo's image is the last init's";
    }
    if (frame.width != 0) {
        EXPECT_EQ((ImageSize{p.width, p.height}), frame) << "the frame's size";
    }
    if (depth != 0) {
        EXPECT_EQ(p.bpp, depth) << "the depth of the mode";
    }
}

TEST_P(RegionTable, ReadingsDescribeTheNextFrameInEveryMode) {
    if (row().noFrameSource || row().frames == Frames::Generic) {
        GTEST_SKIP() << "the camera sends no frames of the settings it is given";
    }
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    platform::clock::setScale(row().clockScale);
    const bool liveVideo = offered(CAM_LIVEFRAME);
    const bool whole = row().wholePictureOnly;
    Readings r;
    Picture p;

    const ImageSize single = initImage(h, whole);
    r = readings();
    ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
    expectDescribed("a plain init", h, r, p, single, single, 0);
    const uint32_t singleDepth = p.bpp;
    uint32_t liveDepth = 0;

    if (liveVideo) {
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
        const ImageSize live = initImage(h, whole);
        r = readings();
        ASSERT_NO_FATAL_FAILURE(liveFrame(&p));
        expectDescribed("an init in live mode", h, r, p, live, live, 0);
        liveDepth = p.bpp;
        ASSERT_EQ(StopZORVEXLive(h), 0u);

        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        r = readings();
        ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        expectDescribed("single mode set after live video stopped", h, r, p, live, live, singleDepth);

        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
        ASSERT_EQ(initImage(h, whole), single);
        ASSERT_NO_FATAL_FAILURE(liveFrame(&p, &r));
        expectDescribed("the switch a live start makes", h, r, p, single,
                        single.width != 0 ? live : ImageSize{}, liveDepth);
        ASSERT_EQ(StopZORVEXLive(h), 0u);

        ASSERT_NO_FATAL_FAILURE(singleFrame(&p, &r));
        expectDescribed("the switch an exposure makes", h, r, p, single, single, singleDepth);
    }

    // A depth the program sets holds through every change of mode and init.
    for (uint32_t bits : {8u, 16u}) {
        if (!offered(bits == 8 ? CAM_BITS8 : CAM_BITS16)) continue;
        SCOPED_TRACE(testing::Message() << bits << " bits set");
        // The single frames some cameras widen to 16 bits whatever is set.
        const uint32_t singleBits = row().widenedSingle ? 16 : bits;
        const auto small = [&] {
            if (!whole) {
                EXPECT_EQ(SetZORVEXResolution(h, SMALL.x, SMALL.y, SMALL.xsize, SMALL.ysize), 0u);
            }
        };
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
        small();
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        r = readings();
        ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        expectDescribed("set in single mode", h, r, p, {}, {}, singleBits);
        if (!liveVideo) {
            ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
            small();
            r = readings();
            ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
            expectDescribed("a plain init after it was set", h, r, p, {}, {}, singleBits);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(liveFrame(&p, &r));
        expectDescribed("the switch a live start makes", h, r, p, {}, {}, bits);
        ASSERT_EQ(StopZORVEXLive(h), 0u);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        r = readings();
        ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        expectDescribed("single mode set after live video stopped", h, r, p, {}, {}, singleBits);
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
        small();
        r = readings();
        ASSERT_NO_FATAL_FAILURE(liveFrame(&p));
        expectDescribed("an init in live mode", h, r, p, {}, {}, bits);
        ASSERT_EQ(StopZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(singleFrame(&p, &r));
        expectDescribed("the switch an exposure makes", h, r, p, {}, {}, singleBits);
    }
}

}  // namespace
