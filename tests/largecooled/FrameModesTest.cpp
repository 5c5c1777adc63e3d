// The settings a live frame read looks at (exposure time, GPS header,
// overlay, read mode) set by the application while another thread reads
// live frames: no race (a case of the thread sanitizer's run), and the
// frames come once the settings stop (each answered setter starts the
// frames again, so a loop that never stops would starve the reader).
#include <atomic>
#include <thread>

#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

using CooledFrameModesLargeSensor = LargeCooled;

TEST_F(CooledFrameModesLargeSensor, SettingsWhileLiveFramesAreReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {513, 1000, 40, 20}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    // Log lines would order the two threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    std::atomic<bool> done{false};
    std::atomic<int> delivered{0};
    std::thread reader([&] {
        Picture p;
        for (int i = 0; i < 4 && readLive(&p) == 0; ++i) ++delivered;
        done = true;
    });
    for (int i = 0; i < 5 && !done; ++i) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        EXPECT_EQ(SetZORVEXParam(h, CAM_GPSON, 0), 0u);
        EXPECT_EQ(EnableZORVEXImageOSD(h, 0), 0u);
        EXPECT_EQ(SetZORVEXReadMode(h, 0), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    EXPECT_EQ(delivered.load(), 4);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace
