// What an init keeps, and what a close and reopen keep, on every type, as
// the header says (InitZORVEX): the readings that hold before the first
// init, the exposure, gain and offset, the bin mode and the region. Each
// claim is checked here, so that the header cannot drift from what the
// cameras do.
#include <algorithm>
#include <set>
#include <string>

#include "tests/alltypes/RegionTable.h"

namespace {

enum class AfterInit {
    SizeAtOrigin,   // the bin, and the size of the region last set at 0, 0
    UnbinnedSize,   // the same, that size taken in unbinned pixels as binned ones
    WholeAtBin,     // the bin, and the whole image at it
    WholeAtBinOne,  // the whole image, bin 1
};

// The header's lists.
AfterInit afterInit(uint32_t type) {
    static const std::set<uint32_t> binOne = {3001, 3002, 3003, 3008, 3009, 3010, 3011,
                                              3012, 3013, 3014, 3015, 3016, 4036};
    static const std::set<uint32_t> wholeAtBin = {4041, 4043, 4048, 4051, 4053, 4068, 4074};
    static const std::set<uint32_t> sizeKeepers = {4076, 4056, 4073, 1712865347, 890, 899,
                                                   900, 901, 902, 903, 906, 907, 916, 930};
    if (binOne.count(type) != 0) return AfterInit::WholeAtBinOne;
    if (wholeAtBin.count(type) != 0) return AfterInit::WholeAtBin;
    if (type == 4046) return AfterInit::UnbinnedSize;
    if ((type >= 4001 && type <= 4053) || sizeKeepers.count(type) != 0) return AfterInit::SizeAtOrigin;
    return AfterInit::WholeAtBin;
}

// An init for single frames sets these cameras' exposure to 5 s.
bool presetsFiveSeconds(uint32_t type) {
    static const std::set<uint32_t> types = {4062, 4063, 4069, 4070, 4078, 4079, 1712899587};
    return types.count(type) != 0;
}
constexpr double PRESET_EXPOSURE_US = 5e6;

// These cameras' set-up sets their gain and offset anew.
bool setsGainAndOffsetAnew(uint32_t type) {
    static const std::set<uint32_t> types = {3010, 4041, 4043, 4048, 4051, 4053, 4068, 4074};
    return types.count(type) != 0;
}

// ZRVK27's close sets a 2 ms exposure.
double exposureAfterClose(uint32_t type, double kept) { return type == 361 ? 2000 : kept; }

// The exposure the frames take, and the one set to be kept.
constexpr double FRAME_EXPOSURE_US = 12300;
constexpr double KEPT_EXPOSURE_US = 13300;
// A region at an odd origin that every type takes, in sizes no camera rounds.
constexpr Region KEPT_REGION{7, 5, 64, 48};
// Whole images up to this many pixels are read (the 7400 x 4956 cameras'
// at bin 2 among them); a larger one is told by its bin alone (a small
// region set after the init shows it).
constexpr uint64_t WHOLE_IMAGE_PIXELS = 10u << 20;

struct Controls {
    double exposure = 0, gain = 0, offset = 0;
};

class InitKeeps : public RegionTable {
protected:
    void initAgain() {
        platform::clock::setScale(50);
        const uint32_t init = InitZORVEX(h);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(init, 0u);
    }

    // 2 where the row's table lists it, else its highest.
    uint32_t binKept() const {
        const std::vector<uint32_t>& b = row().bins;
        return std::find(b.begin(), b.end(), 2u) != b.end() ? 2 : *std::max_element(b.begin(), b.end());
    }

    Controls controls() const {
        return {GetZORVEXParam(h, CONTROL_EXPOSETIME), GetZORVEXParam(h, CONTROL_GAIN),
                GetZORVEXParam(h, CONTROL_OFFSET)};
    }

    // Gain and offset halfway up their ranges (where offered), and the
    // exposure to keep; what the camera took, which is what it keeps.
    Controls setControls() {
        for (uint32_t control : {uint32_t(CONTROL_GAIN), uint32_t(CONTROL_OFFSET)}) {
            double low = 0, high = 0;
            if (GetZORVEXParamMinMaxStep(h, control, &low, &high, nullptr) == 0) {
                SetZORVEXParam(h, control, std::floor((low + high) / 2));
            }
        }
        SetZORVEXParam(h, CONTROL_EXPOSETIME, KEPT_EXPOSURE_US);
        return controls();
    }

    // After an init: the exposure expected, and gain and offset as set,
    // or, on the cameras that set them anew, not both as set.
    void expectControls(const char* step, const Controls& expected) const {
        const Controls c = controls();
        EXPECT_EQ(c.exposure, expected.exposure) << step << ": exposure";
        if (setsGainAndOffsetAnew(row().type)) {
            EXPECT_FALSE(c.gain == expected.gain && c.offset == expected.offset) << step << ": gain and offset kept";
            return;
        }
        EXPECT_EQ(c.gain, expected.gain) << step << ": gain";
        EXPECT_EQ(c.offset, expected.offset) << step << ": offset";
    }

    uint64_t pixels(uint32_t bin) const { return uint64_t(row().width / bin) * (row().height / bin); }

    // One single frame, expected to be region r at the bin: its size, and
    // its pixels where the row reads them.
    void frameShows(const char* step, uint32_t bin, const Region& r) {
        SCOPED_TRACE(step);
        if (row().noFrameSource) return;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, FRAME_EXPOSURE_US), 0u);
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t w = 0, hgt = 0, depth = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &depth), 0u);
        // The single frames some cameras widen to 16 bits carry their 8.
        const uint32_t bits = row().widenedSingle ? 8 : depth;
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, bin, r));
        // Guide mode, on after an init, widens 8-bit samples into 16 bits (the family's tests read them).
        if (!framesRead() || (row().guideModeOff && depth == 16)) {
            Picture p;
            ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
            ASSERT_NO_FATAL_FAILURE(expectShape(p, depth, picture(bin, r, false)));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(sessionSingle(step, bits, bin, r, r.xsize == w / bin && r.ysize == hgt / bin));
    }

    // The frame after the `inits`-th init since the region and the bin
    // were set. Where the image is the whole one at a bin, a large one, or
    // one read before (`again`), is told by its bin: a small region set
    // after the init.
    void frameAfterInit(const char* step, uint32_t bin, uint32_t inits, bool again) {
        const uint32_t w = row().width, hgt = row().height;
        const Region k = KEPT_REGION;
        uint32_t grown = 1;
        for (uint32_t i = 0; i < inits; ++i) grown *= bin;
        switch (afterInit(row().type)) {
            case AfterInit::SizeAtOrigin: return frameShows(step, bin, {0, 0, k.xsize, k.ysize});
            case AfterInit::UnbinnedSize:
                return frameShows(step, bin, {0, 0, k.xsize * grown, k.ysize * grown});
            case AfterInit::WholeAtBin: break;
            case AfterInit::WholeAtBinOne: bin = 1; break;
        }
        if ((again || pixels(bin) > WHOLE_IMAGE_PIXELS) && framesRead() && !row().wholePictureOnly) {
            ASSERT_EQ(SetZORVEXResolution(h, k.x, k.y, k.xsize, k.ysize), 0u);
            if (row().restartOnRegion) CancelZORVEXExposingAndReadout(h);
            return frameShows(step, bin, k);
        }
        frameShows(step, bin, {0, 0, w / bin, hgt / bin});
    }
};

TEST_P(InitKeeps, BinRegionAndControlsThroughAnInitAndAReopen) {
    const uint32_t type = row().type;
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(type, "0123"));
    ASSERT_EQ(std::string(id).rfind(row().prefix, 0), 0u) << id;

    // Before the first init the pixel size and the cooler hold.
    double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0, initPixelw = 0, initPixelh = 0;
    uint32_t w = 0, hgt = 0, bits = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &bits), 0u);
    const uint32_t cooler = IsZORVEXControlAvailable(h, CONTROL_COOLER);
    ASSERT_NO_FATAL_FAILURE(initAgain());
    ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &initPixelw, &initPixelh, &bits), 0u);
    EXPECT_EQ(initPixelw, pixelw);
    EXPECT_EQ(initPixelh, pixelh);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), cooler);

    const uint32_t bin = binKept();
    ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
    if (!row().wholePictureOnly) {
        ASSERT_EQ(SetZORVEXResolution(h, KEPT_REGION.x, KEPT_REGION.y, KEPT_REGION.xsize, KEPT_REGION.ysize), 0u);
    }
    Controls kept = setControls();
    if (presetsFiveSeconds(type)) kept.exposure = PRESET_EXPOSURE_US;

    ASSERT_NO_FATAL_FAILURE(initAgain());
    expectControls("an init", kept);
    ASSERT_NO_FATAL_FAILURE(frameAfterInit("an init", bin, 1, false));

    // A close keeps them (ZRVK27's exposure aside), and so does the init after it.
    const Controls beforeClose = setControls();
    ASSERT_EQ(CloseZORVEX(h), 0u);
    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    const double exposure = exposureAfterClose(type, beforeClose.exposure);
    const Controls reopened = controls();
    EXPECT_EQ(reopened.exposure, exposure) << "a close and reopen: exposure";
    EXPECT_EQ(reopened.gain, beforeClose.gain) << "a close and reopen: gain";
    EXPECT_EQ(reopened.offset, beforeClose.offset) << "a close and reopen: offset";
    ASSERT_NO_FATAL_FAILURE(initAgain());
    expectControls("a close, reopen and init", {presetsFiveSeconds(type) ? PRESET_EXPOSURE_US : exposure,
                                                beforeClose.gain, beforeClose.offset});
    ASSERT_NO_FATAL_FAILURE(frameAfterInit("a close, reopen and init", bin, 2, true));
}

INSTANTIATE_TEST_SUITE_P(Types, InitKeeps, ::testing::ValuesIn(TYPES),
                         [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

}  // namespace
