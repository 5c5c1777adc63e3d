// A night at the telescope on the cameras whose live image is smaller than
// their single frames, through the C API: frame in live video, focus on a
// centred region set while live runs, stop, the whole image that
// GetZORVEXChipInfo reports, a single frame, live again (set up as the demo
// does) and a single frame again, at bin 1 and bin 2. A region is in pixels
// of the image of the last init in either mode (the single-frame image, or
// after an init in live mode the live image); live frames show its part on
// the live image, the same sensor pixels a single frame of it shows, and a
// region with none there gets no live frame.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

struct SessionRow {
    const char* name;
    uint32_t type;
    const char* prefix;
    uint32_t width, height;  // the single-frame image: the chip's, the plain frame's
    Region live;             // where the live image lies on it (unbinned)
    // The sensor row a picture shows first for a region from image row y.
    uint32_t (*firstRow)(uint32_t y);
    // Image pixels a single frame carries cleared.
    bool (*cleared)(uint32_t x, uint32_t y);
};

void PrintTo(const SessionRow& r, std::ostream* os) { *os << r.name; }

uint32_t sameRow(uint32_t y) { return y; }
uint32_t k82cRow(uint32_t y) { return y + 1 + 40; }
uint32_t k99Row(uint32_t y) { return y + 1 + 20; }
bool noneCleared(uint32_t, uint32_t) { return false; }
// The column fix.
bool k35Cleared(uint32_t x, uint32_t) { return x >= 2472 && x < 2480; }
// The edge repair, the row pairs put back.
bool k65Cleared(uint32_t x, uint32_t y) { return x >= 4208 || y == 2823 || y >= 2825; }

const SessionRow ROWS[] = {
    {"K35", 4057, "ZRVK35-", 2496, 2080, {8, 12, 2456, 2068}, sameRow, k35Cleared},
    {"K65", 4054, "ZRVK65-", 4212, 2850, {48, 28, 4164, 2796}, sameRow, k65Cleared},
    {"K82C", 4070, "ZRVK82C-", 6104, 4120, {4, 60, 6072, 4040}, k82cRow, noneCleared},
    {"K99M", 4079, "ZRVK99M-", 3008, 3028, {0, 14, 3008, 3008}, k99Row, noneCleared},
    {"K54C", 4078, "ZRVK54C-", 3008, 3028, {0, 14, 3008, 3008}, k99Row, noneCleared},
};

constexpr uint32_t FOCUS = 256;

class SessionAcrossModesLargeSensor : public LargeCooled,
                                      public ::testing::WithParamInterface<std::tuple<SessionRow, uint32_t>> {
protected:
    const SessionRow& row() const { return std::get<0>(GetParam()); }
    uint32_t bin() const { return std::get<1>(GetParam()); }

    Region whole() const { return {0, 0, image_.xsize / bin(), image_.ysize / bin()}; }

    // An init (some set-ups preset a 5 s exposure), then the chip's image
    // is the init's: the single-frame image, or in live mode the live image,
    // whose pixels regions are then given in.
    void initAndExpectTheImage(bool live) {
        platform::clock::setScale(50);
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(1);
        image_ = live ? row().live : Region{0, 0, row().width, row().height};
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t width = 0, height = 0, bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &width, &height, &pixelw, &pixelh, &bpp), 0u);
        ASSERT_EQ(width, image_.xsize);
        ASSERT_EQ(height, image_.ysize);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    }

    // Binned region r of the image in force on the single-frame image.
    Region onSingleImage(const Region& r) const {
        return {r.x + image_.x / bin(), r.y + image_.y / bin(), r.xsize, r.ysize};
    }

    void setWholeImage() {
        ASSERT_EQ(SetZORVEXBinMode(h, bin(), bin()), 0u);
        const Region w = whole();
        ASSERT_EQ(SetZORVEXResolution(h, w.x, w.y, w.xsize, w.ysize), 0u);
    }

    // The picture of the binned region r shows the sensor from r's corner.
    void expectShows(const Picture& p, const Region& r, bool single) {
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        const Region s = onSingleImage(r);
        const uint32_t b = bin(), x0 = s.x * b, y0 = s.y * b;
        const auto cleared = row().cleared;
        const auto marked = [=](uint32_t i, uint32_t j) {
            for (uint32_t k = 0; k < b * b; ++k) {
                if (single && cleared(x0 + i * b + k % b, y0 + j * b + k / b)) return true;
            }
            return false;
        };
        expectSensor(p, b, x0, row().firstRow(y0), marked);
    }

    void expectSingleOfTheWholeImage() {
        SCOPED_TRACE("single");
        platform::clock::setScale(10);
        ASSERT_EQ(exposeSingle(), 0u);
        Picture p;
        const uint32_t read = readSingle(&p);
        platform::clock::setScale(1);
        ASSERT_EQ(read, 0u);
        expectShows(p, whole(), true);
    }

    // The first live frame that comes after the region was set or live
    // video started is of binned region r: its part on the live image.
    void expectLiveOf(const Region& given) {
        const uint32_t b = bin();
        const Region r = onSingleImage(given);
        const Region& l = row().live;
        const uint32_t left = std::max(r.x, l.x / b), top = std::max(r.y, l.y / b);
        const Region part{left, top, std::min(r.x + r.xsize, (l.x + l.xsize) / b) - left,
                          std::min(r.y + r.ysize, (l.y + l.ysize) / b) - top};
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, part.xsize);
        ASSERT_EQ(p.height, part.ysize);
        EXPECT_GE(expectSensor(p, b, part.x * b, row().firstRow(part.y * b)), 0);
    }

    Region image_{};  // the image of the last init on the single-frame image
};

TEST_P(SessionAcrossModesLargeSensor, WholeImageAfterAFocusWindowWhileLive) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(row().type, "0123"));
    ASSERT_EQ(std::string(id).rfind(row().prefix, 0), 0u) << id;
    ASSERT_NO_FATAL_FAILURE(initAndExpectTheImage(false));

    // Framing, then focusing on a region round the centre while live runs.
    ASSERT_NO_FATAL_FAILURE(setWholeImage());
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveOf(whole()));
    const Region focus{(whole().xsize - FOCUS) / 2, (whole().ysize - FOCUS) / 2, FOCUS, FOCUS};
    ASSERT_EQ(SetZORVEXResolution(h, focus.x, focus.y, focus.xsize, focus.ysize), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveOf(focus));
    // The rows above the live image have no live frame: refused while live
    // runs; stopped, taken, and a live start answers failure at once.
    const Region above{0, 0, whole().xsize, row().live.y / bin()};
    EXPECT_EQ(SetZORVEXResolution(h, above.x, above.y, above.xsize, above.ysize), ZORVEX_ERROR);
    ASSERT_NO_FATAL_FAILURE(expectLiveOf(focus));
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(SetZORVEXResolution(h, above.x, above.y, above.xsize, above.ysize), 0u);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    uint32_t w = 0, hgt = 0, bpp = 0, channels = 0;
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &hgt, &bpp, &channels, frameBuffer()), ZORVEX_ERROR);

    // The whole image again, for single frames.
    ASSERT_NO_FATAL_FAILURE(setWholeImage());
    ASSERT_NO_FATAL_FAILURE(expectSingleOfTheWholeImage());

    // Live again, set up as the demo does: the mode, an init, the whole
    // (live) image, then a single frame of it.
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(initAndExpectTheImage(true));
    ASSERT_NO_FATAL_FAILURE(setWholeImage());
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveOf(whole()));
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectSingleOfTheWholeImage());
}

INSTANTIATE_TEST_SUITE_P(Types, SessionAcrossModesLargeSensor,
                         ::testing::Combine(::testing::ValuesIn(ROWS), ::testing::Values(1u, 2u)),
                         [](const ::testing::TestParamInfo<std::tuple<SessionRow, uint32_t>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_Bin" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
