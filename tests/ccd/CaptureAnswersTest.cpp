// What a capture program asks of every CCD-family camera before it captures:
// each depth the camera delivers is offered and taken, and its frames then
// come in it; a depth it cannot deliver is refused and changes nothing; a
// camera without live video refuses to begin it and every live read,
// writing nothing, and still takes single frames.
#include <string>
#include <vector>

#include "sim/bus/WinUsbDevice.h"
#include "sim/ccd/ByteRegisterCamera.h"
#include "sim/ccd/G1Camera.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/StallWatch.h"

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
    {"K27LargeSensor", 361, {16}, 8, false},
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
// its longest, 65.5 s, in effect; the frame is that exposure's: the camera
// was sent it and asked for no other, made that one frame, and the read
// ended after it. (The guide camera starts its exposure when the read
// begins: twice that, the first wait being the library's, which ends once
// less than one percent of the exposure remains: the remaining count is in
// whole percent.) Nor does the read linger once its frame came: it answers
// within three quarters of an exposure of the camera handing over the
// frame's last bytes (its request log), however long the host took to make
// and carry them, so that a read that waits out the exposure again is late
// by a quarter of one. The bound adds the longest pause the host made, and
// the clock runs slowly enough that the room outlasts a starved sanitized
// run.
struct ClampedRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    uint32_t exposures;  // the read takes this many of the exposure sent
};

void PrintTo(const ClampedRow& r, std::ostream* os) { *os << r.type; }

class ClampedExposure : public test::CameraApiFixture, public ::testing::WithParamInterface<ClampedRow> {
protected:
    // The milliseconds the camera was last sent: the byte registers 24 (high)
    // and 25 (low), or the guide camera's exposure request.
    uint32_t sentMs() const {
        uint32_t ms = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request == 0x12) ms = e.value;
            if (e.request != 0xB5 || e.data.size() < 2) continue;
            if (e.data[0] == 24) ms = (ms & 0xFFu) | uint32_t(e.data[1]) << 8;
            if (e.data[0] == 25) ms = (ms & 0xFF00u) | e.data[1];
        }
        return ms;
    }
    // Exposures the camera was asked for since the init: the byte-register
    // camera's start request, the guide camera's exposure request.
    size_t exposuresAsked() const { return controls(0xB3).size() + controls(0x12).size(); }
    // When the camera last handed over frame bytes (platform ms; -1: never).
    double lastFrameBytesMs() const {
        double at = -1;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkIn)) {
            if (e.status == 0 && e.bytes > 0) at = e.timeMs;
        }
        return at;
    }
    // The frames the camera made: the byte-register camera behind the CyUSB
    // driver, the guide camera behind WinUSB.
    uint32_t cameraFrames() const {
        if (auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get())) {
            if (auto* k27 = dynamic_cast<sim::ByteRegisterCamera*>(&driver->function())) return k27->framesMade();
        }
        if (auto* winusb = dynamic_cast<sim::WinUsbDevice*>(device.get())) {
            if (auto* g1 = dynamic_cast<sim::G1Camera*>(&winusb->function())) return g1->framesMade();
        }
        return 0;
    }
};

TEST_P(ClampedExposure, LongExposureReadEndsWithTheExposureSent) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 65535e3), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), ZORVEX_ERROR);
    constexpr double SENT_MS = 65535;
    constexpr double ROOM_MS = SENT_MS * 3 / 4;
    platform::clock::setScale(test::scaleKeeping(ROOM_MS, test::STARVED_SANITIZED_REAL_MS));
    const test::StallWatch stalls;
    const double start = platform::clock::nowMs();
    const uint32_t begun = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(begun == 0 || begun == ZORVEX_READ_DIRECTLY) << begun;
    uint32_t read;
    double answered;  // as the read returns, before the fixture copies any picture
    {
        const StretchedLimit stretched(*this);
        Picture p;
        read = GetZORVEXSingleFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
        answered = platform::clock::nowMs();
    }
    platform::clock::setScale(1);
    ASSERT_EQ(read, 0u);
    EXPECT_EQ(sentMs(), 65535u);
    EXPECT_EQ(exposuresAsked(), 1u) << "the read waited for another exposure";
    EXPECT_EQ(cameraFrames(), 1u);
    const double exposure = SENT_MS * GetParam().exposures;
    const double waitedShort = GetParam().exposures > 1 ? SENT_MS / 100 : 0;
    EXPECT_GE(answered - start, exposure - waitedShort);
    const double arrived = lastFrameBytesMs();
    ASSERT_GE(arrived, start) << "no frame bytes came";
    EXPECT_LT(answered - arrived, ROOM_MS + stalls.longestMs()) << "the read lingered after its frame came";
}

INSTANTIATE_TEST_SUITE_P(Types, ClampedExposure,
                         ::testing::Values(ClampedRow{"K27LargeSensor", 361, 1}, ClampedRow{"G1", 2001, 2}),
                         [](const ::testing::TestParamInfo<ClampedRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Types, CaptureAnswers, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

}  // namespace
