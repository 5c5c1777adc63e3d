// ZORVEXQuit says the program is ending: when it returns, no thread of the
// library reads from a camera or writes into the library's buffers any more
// (the workers, the stream reader's I/O thread, the exposure threads), and a
// camera left open is closed, so its frames fail and release goes through.
// A camera that streams when the program quits: live video, and a USB2
// camera whose reader keeps running after a single frame.
#include <string>

#include "tests/support/CameraApiFixture.h"

namespace {

constexpr double EXPOSURE_US = 1000;
constexpr double CLOCK_SCALE = 20;  // the frames come sooner

struct QuitRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    bool live;  // live video after the single frame
};

void PrintTo(const QuitRow& r, std::ostream* os) { *os << r.type; }

class QuitThreaded : public test::CameraApiFixture, public testing::WithParamInterface<QuitRow> {};

TEST_P(QuitThreaded, StopsAndJoinsEveryReaderAndClosesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US), 0u);
    platform::clock::setScale(CLOCK_SCALE);
    const uint32_t started = exposeSingle();
    ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    if (GetParam().live) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_EQ(readLive(&p), 0u);
    }

    uint8_t* buffer = frameBuffer();
    ZORVEXQuit();
    EXPECT_EQ(LibraryThreadsRunning(), 0u);
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "the stream reader still runs";
    EXPECT_EQ(record().pcieThreadRunning.load(), 0);
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer), ZORVEX_ERROR);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 0u) << "release refused: the camera is still open";
    h = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cameras, QuitThreaded,
                         testing::Values(QuitRow{"K48LiveLargeSensor", 4071, true}, QuitRow{"G2TCSingle", 3015, false},
                                         QuitRow{"G2LMLive", 3002, true}),
                         [](const testing::TestParamInfo<QuitRow>& info) { return std::string(info.param.name); });

}  // namespace
