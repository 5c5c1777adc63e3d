// What a capture program asks of every CCD-family camera before it captures:
// each depth the camera delivers is offered and taken, and its frames then
// come in it; a depth it cannot deliver is refused and changes nothing; a
// camera without live video refuses to begin it and every live read,
// writing nothing, and still takes single frames.
#include <string>
#include <vector>

#include "tests/support/CameraApiFixture.h"

namespace {

using test::Picture;

struct AnswerRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    std::vector<uint32_t> depths;  // delivered, the last one kept
    uint32_t refused;              // a depth it cannot deliver (0: none checked)
    bool live;
};

void PrintTo(const AnswerRow& r, std::ostream* os) { *os << r.type; }

const AnswerRow ROWS[] = {
    {"K18", 70, {16}, 8, false},
    {"K73PRO", 221, {16}, 8, false},
    // Its family's base takes any other depth as 16.
    {"K15L", 891, {16, 8}, 0, false},
    {"V74H", 1001, {16}, 8, true},
    {"G1", 2001, {8}, 16, false},
    {"K27LargeSensor", 361, {16, 8}, 12, false},
    {"K47ADLargeSensor", 9009, {8}, 16, false},
};

uint32_t bitsControl(uint32_t bits) { return bits == 8 ? CAM_BITS8 : CAM_BITS16; }

class CaptureAnswers : public test::CameraApiFixture, public ::testing::WithParamInterface<AnswerRow> {
protected:
    // One exposure of the whole image at 1 ms; its frame.
    void shoot(Picture* p) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        const uint32_t begun = ExpZORVEXSingleFrame(h);
        ASSERT_TRUE(begun == 0 || begun == ZORVEX_READ_DIRECTLY) << begun;
        ASSERT_EQ(readSingle(p), 0u);
        EXPECT_NE(p->width, 0u);
        EXPECT_NE(p->height, 0u);
    }
};

TEST_P(CaptureAnswers, DepthsDeliveredAreTakenOthersRefused) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    Picture p;
    for (uint32_t bits : GetParam().depths) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(IsZORVEXControlAvailable(h, bitsControl(bits)), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_NO_FATAL_FAILURE(shoot(&p));
        EXPECT_EQ(p.bpp, bits);
    }
    const uint32_t kept = GetParam().depths.back();
    const uint32_t refused = GetParam().refused;
    if (refused == 0) return;
    EXPECT_EQ(SetZORVEXBitsMode(h, refused), ZORVEX_ERROR);
    if (refused == 8 || refused == 16) {
        EXPECT_NE(IsZORVEXControlAvailable(h, bitsControl(refused)), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(shoot(&p));
    EXPECT_EQ(p.bpp, kept);
}

TEST_P(CaptureAnswers, LiveVideoOnlyWhereOffered) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    const bool live = GetParam().live;
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_LIVEFRAME) == 0, live);
    if (live) return;  // its family's tests read its live frames
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    constexpr uint32_t UNWRITTEN = 0xA5A5A5A5u;
    Picture p{};
    p.width = p.height = p.bpp = p.channels = UNWRITTEN;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer()), ZORVEX_ERROR);
    }
    EXPECT_EQ(p.width, UNWRITTEN);
    EXPECT_EQ(p.height, UNWRITTEN);
    ASSERT_NO_FATAL_FAILURE(shoot(&p));
}

// Exposures past the camera's 16 bits of milliseconds are refused, leaving
// its longest, 65.5 s, in effect; the read waits for that one, not for the
// 600 s asked. (The guide camera starts its exposure when the read begins:
// twice that.)
class ClampedExposure : public test::CameraApiFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ClampedExposure, LongExposureReadEndsWithTheExposureSent) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 65535e3), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), ZORVEX_ERROR);
    platform::clock::setScale(50);
    const double start = platform::clock::nowMs();
    const uint32_t begun = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(begun == 0 || begun == ZORVEX_READ_DIRECTLY) << begun;
    Picture p;
    const uint32_t read = readSingle(&p);
    const double took = platform::clock::nowMs() - start;
    platform::clock::setScale(1);
    ASSERT_EQ(read, 0u);
    EXPECT_EQ(p.width, 64u);
    EXPECT_LT(took, 600e3);
}

INSTANTIATE_TEST_SUITE_P(Types, ClampedExposure, ::testing::Values(361u, 2001u));

INSTANTIATE_TEST_SUITE_P(Types, CaptureAnswers, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

}  // namespace
