// A night's session on the cameras whose live video shows less than their
// single frames, through the C API alone: initialised for single frames, the
// program frames its target live, focuses on a centred region while live
// runs, stops, sets the whole image GetZORVEXChipInfo reported and takes a
// single frame, goes back to live and takes a single frame again. The region
// stays in the image's pixels throughout; each live frame is the part of it
// on the live image. Every frame's size is checked, and its pixels where the
// all-types table reads them.
#include <algorithm>
#include <string>

#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace wholeafterlive {

using test::Picture;
using test::Region;

struct Camera {
    const char* name;  // each opens a large sensor
    uint32_t type;
    const char* prefix;
    uint32_t width, height;  // the image after a plain init
    Region live;             // the live image on it, unbinned
    uint32_t significant;    // bits of a 16-bit sample
    test::LeadArea lead;     // zero columns and rows that lead every readout
    double liveScale, singleScale;
    // False for a second type code of a class whose whole readouts the
    // all-types table does not read again: their size is checked only.
    bool singlePixels = true;
};

void PrintTo(const Camera& c, std::ostream* os) { *os << c.type; }

constexpr test::LeadArea FULL_FRAME_LEAD{4, 48, true};

const Camera CAMERAS[] = {
    {"K44CLargeSensor", 4041, "ZRVK44C-", 4968, 3378, {4, 82, 4936, 3286}, 12, {}, 1, 1},
    {"K67CLargeSensor", 4048, "ZRVK67C-", 6088, 4052, {56, 28, 6024, 4024}, 14, {}, 20, 4},
    {"K45CLargeSensor", 4043, "ZRVK45C-", 7400, 4956, {4, 48, 7380, 4908}, 14, FULL_FRAME_LEAD, 1, 20},
    {"K45PROCLargeSensor", 4068, "ZRVK45PROC-", 7400, 4956, {4, 48, 7380, 4908}, 14, FULL_FRAME_LEAD, 1, 20, false},
    {"K76CLargeSensor", 4053, "ZRVK76C-", 6056, 4084, {4, 48, 6036, 4036}, 14, FULL_FRAME_LEAD, 1, 20},
    {"K76PROCLargeSensor", 4074, "ZRVK76PROC-", 6056, 4084, {4, 48, 6036, 4036}, 14, FULL_FRAME_LEAD, 1, 20, false},
};

constexpr uint32_t FOCUS = 256;
constexpr uint32_t BITS = 16;

class WholeImageAfterLive : public sensorcapture::SensorCapture, public ::testing::WithParamInterface<Camera> {
protected:
    const Camera& row() const { return GetParam(); }

    void openAt(uint32_t bin) {
        ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
        significantBits = row().significant;
        SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, BITS), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
    }

    // GetZORVEXChipInfo's image, unbinned.
    Region image() const {
        uint32_t w = 0, ht = 0, bpp = 0;
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        EXPECT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &ht, &pixelw, &pixelh, &bpp), 0u);
        return {0, 0, w, ht};
    }

    // The live image at this binning: the binned pixels that lie whole on it.
    Region liveImage(uint32_t bin) const {
        const Region& l = row().live;
        const uint32_t x = (l.x + bin - 1) / bin, y = (l.y + bin - 1) / bin;
        return {x, y, (l.x + l.xsize) / bin - x, (l.y + l.ysize) / bin - y};
    }

    // The picture shows binned region r of the image (`live` or single).
    bool shows(const Picture& p, uint32_t bin, const Region& r, bool live) const {
        const test::SampleRule rule =
            test::binnedSensorAfterLead(BITS, row().significant, bin, r.x * bin, r.y * bin, row().lead, live);
        return test::frameOf(p, simcam->framesMade(), rule) >= 0;
    }

    // The next live frame shows region r (binned) at its size: none of the
    // settings before is delivered after a change.
    void expectLive(uint32_t bin, const Region& r, bool pixels) {
        SCOPED_TRACE(testing::Message() << "live " << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize);
        platform::clock::setScale(row().liveScale);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_EQ(p.bpp, BITS);
        if (pixels) {
            EXPECT_TRUE(shows(p, bin, r, true)) << "no frame of the camera matches the picture";
        }
    }

    // One single frame of binned region r.
    void expectSingle(uint32_t bin, const Region& r) {
        SCOPED_TRACE(testing::Message() << "single " << r.xsize << " x " << r.ysize);
        platform::clock::setScale(row().singleScale);
        const uint32_t begins = exposeSingle();
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_EQ(p.bpp, BITS);
        if (row().singlePixels) {
            EXPECT_TRUE(shows(p, bin, r, false)) << "no frame of the camera matches the picture";
        }
    }

    // Framing live, a centred region set while live runs, stop, the whole
    // image, single, live, the whole image again, single.
    void session(uint32_t bin) {
        ASSERT_NO_FATAL_FAILURE(openAt(bin));
        const Region chip = image();
        ASSERT_EQ(chip.xsize, row().width);
        ASSERT_EQ(chip.ysize, row().height);
        const Region whole{0, 0, chip.xsize / bin, chip.ysize / bin};
        ASSERT_EQ(SetZORVEXResolution(h, whole.x, whole.y, whole.xsize, whole.ysize), 0u);

        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(expectLive(bin, liveImage(bin), true));
        const Region focus{(whole.xsize - FOCUS) / 2, (whole.ysize - FOCUS) / 2, FOCUS, FOCUS};
        ASSERT_EQ(SetZORVEXResolution(h, focus.x, focus.y, focus.xsize, focus.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(expectLive(bin, focus, true));
        ASSERT_EQ(StopZORVEXLive(h), 0u);

        const Region after = image();
        EXPECT_EQ(std::vector<uint32_t>({after.xsize, after.ysize}), std::vector<uint32_t>({chip.xsize, chip.ysize}));
        ASSERT_EQ(SetZORVEXResolution(h, whole.x, whole.y, whole.xsize, whole.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(expectSingle(bin, whole));

        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_NO_FATAL_FAILURE(expectLive(bin, liveImage(bin), true));
        ASSERT_EQ(StopZORVEXLive(h), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, whole.x, whole.y, whole.xsize, whole.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(expectSingle(bin, whole));
    }
};

TEST_P(WholeImageAfterLive, FocusLiveThenTheWholeImageSingle) { session(1); }

TEST_P(WholeImageAfterLive, FocusLiveThenTheWholeImageSingleBinned) { session(2); }

INSTANTIATE_TEST_SUITE_P(Types, WholeImageAfterLive, ::testing::ValuesIn(CAMERAS),
                         [](const ::testing::TestParamInfo<Camera>& info) { return std::string(info.param.name); });

}  // namespace wholeafterlive
