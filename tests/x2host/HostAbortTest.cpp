// The host aborts an exposure 30 ms after its start while its readout
// already waits for the frame, on each kind of simulated camera the plug-in
// drives (the large cooled ones in HostSessionTest.cpp): the readout answers
// an error and leaves the host's buffer alone, each of a few times, and the
// next exposure delivers. The exposure is under 3 s, so that the readout
// waits for it inside the camera's frame read.
#include "tests/x2host/HostSession.h"

namespace {

using namespace x2host;

// Each kind, and the older CCD cameras with four channels or large packets
// and the folded byte-register one.
std::vector<CameraRow> abortRows() {
    std::vector<CameraRow> rows = cameraKinds();
    rows.insert(rows.end(), {{"OlderCcdFourChannel", {"613,4001:0A01", "ZRVK64-C-", 0, 0, 0, nullptr}},
                             {"OlderCcdLargePackets", {"221,4001:0A01", "ZRVK73PRO-M-", 0, 0, 0, nullptr}},
                             {"FoldedByteRegisterCcd", {"9009,4001:0A01", "ZRVK47AD-M-", 0, 0, 0, nullptr}}});
    return rows;
}

constexpr int ABORTS = 3;
constexpr double EXPOSURE_S = 2.9;  // of the library's clock
// An abort later than this after the start (a starved test) may come after
// the frame: that round is not checked.
constexpr auto ABORT_IN_TIME = std::chrono::duration<double>(EXPOSURE_S / TIME_SCALE / 2);
constexpr int WIDTH = 32, HEIGHT = 16;
constexpr uint16_t UNTOUCHED = 0xBEEF;

class HostAbort : public HostSessionPerCamera {};

TEST_P(HostAbort, AbortWhileTheReadoutWaitsAnswersAnErrorThreaded) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    int width = 0, height = 0;
    ASSERT_EQ(camera->CCGetChipSize(0, 0, 1, 1, false, width, height), 0);
    auto* subframe = view<x2::SubframeInterface>(x2::SUBFRAME_ID);
    ASSERT_NE(subframe, nullptr);
    ASSERT_EQ(subframe->CCSetBinnedSubFrame3(0, 0, 0, 0, WIDTH, HEIGHT), 0);
    for (int abort = 0; abort < ABORTS; ++abort) {
        SCOPED_TRACE(testing::Message() << "abort " << abort);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(camera->CCStartExposure(0, 0, EXPOSURE_S, 1, 0, false), 0);
        std::vector<uint16_t> buffer(size_t(WIDTH) * HEIGHT, UNTOUCHED);
        auto reading = std::async(std::launch::async, [&] {
            return camera->CCReadoutImage(0, 0, WIDTH, HEIGHT, WIDTH * 2, buffer.data());
        });
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(30 / TIME_SCALE));
        const bool inTime = std::chrono::steady_clock::now() - started < ABORT_IN_TIME;
        EXPECT_EQ(camera->CCEndExposure(0, 0, true, false), 0);
        ASSERT_EQ(reading.wait_for(PATIENCE), std::future_status::ready) << "the readout did not end";
        const int readout = reading.get();
        if (!inTime) continue;
        EXPECT_EQ(readout, x2::ERR_CMDFAILED) << "the aborted exposure delivered";
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), UNTOUCHED), WIDTH * HEIGHT);
    }
    ASSERT_NO_FATAL_FAILURE(expose(1, 0, 0, WIDTH, HEIGHT, 0.2));
    readout(WIDTH, HEIGHT);
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

INSTANTIATE_TEST_SUITE_P(Cameras, HostAbort, ::testing::ValuesIn(abortRows()), rowName);

}  // namespace
