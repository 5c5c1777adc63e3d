// ZORVEXQuit says the program is ending: when it returns, no thread of the
// library reads from a camera or writes into the library's buffers any more
// (the workers, the stream reader's I/O thread, the exposure threads), and a
// camera left open is closed, so its frames fail and release goes through.
// What runs when the program quits: live video, a USB2 camera's reader that
// keeps running after a single frame, a long exposure's thread.
#include <string>

#include "tests/support/CameraApiFixture.h"

namespace {

constexpr double SHORT_EXPOSURE_US = 1000;
constexpr double LONG_EXPOSURE_US = 60e6;  // the cooled cameras' exposure thread waits it out
constexpr double CLOCK_SCALE = 20;         // the frames come sooner

enum class Running { Live, AfterSingle, LongExposure };

struct QuitRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    Running running;
};

void PrintTo(const QuitRow& r, std::ostream* os) { *os << r.type; }

class QuitThreaded : public test::CameraApiFixture, public testing::WithParamInterface<QuitRow> {
protected:
    void takeSingle(test::Picture* p) {
        const uint32_t started = exposeSingle();
        ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        ASSERT_EQ(readSingle(p), 0u);
    }
};

TEST_P(QuitThreaded, StopsAndJoinsEveryReaderAndClosesTheCamera) {
    const Running running = GetParam().running;
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    platform::clock::setScale(CLOCK_SCALE);
    test::Picture p;
    ASSERT_NO_FATAL_FAILURE(takeSingle(&p));
    if (running == Running::Live) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_EQ(readLive(&p), 0u);
    } else if (running == Running::LongExposure) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_EXPOSURE_US), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(record().expThreadRunning.load(), 1) << "no exposure thread runs";
    }

    uint8_t* buffer = frameBuffer();
    ZORVEXQuit();
    EXPECT_EQ(LibraryThreadsRunning(), 0u);
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "the stream reader still runs";
    EXPECT_EQ(record().pcieThreadRunning.load(), 0);
    EXPECT_EQ(record().expThreadRunning.load(), 0) << "the exposure thread still runs";
    EXPECT_EQ(GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer), ZORVEX_ERROR);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 0u) << "release refused: the camera is still open";
    h = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cameras, QuitThreaded,
                         testing::Values(QuitRow{"K48LiveLargeSensor", 4071, Running::Live},
                                         QuitRow{"K48LongExposureLargeSensor", 4071, Running::LongExposure},
                                         QuitRow{"G2TCAfterSingle", 3015, Running::AfterSingle},
                                         QuitRow{"G2LMLive", 3002, Running::Live}),
                         [](const testing::TestParamInfo<QuitRow>& info) { return std::string(info.param.name); });

}  // namespace
