// Two callers start the DDR-level thread of a camera at the same moment
// (the 4041 and the 4043 camera): one thread runs and the other start finds
// it running; a cancel ends it, and the next pair starts one again.
#include <atomic>
#include <string>
#include <thread>

#include "cameras/usb3/ZRVG3K44BASE.h"
#include "cameras/usb3/ZRVG3K45BASE.h"
#include "tests/support/CameraApiFixture.h"

namespace {

struct RaceRow {
    const char* name;
    uint32_t type;
    void (*start)(ZRVBASE& camera, void* handle);
};

void PrintTo(const RaceRow& r, std::ostream* os) { *os << r.name; }

const RaceRow ROWS[] = {
    {"K44", 4041, [](ZRVBASE& c, void* h) { dynamic_cast<ZRVG3K44BASE&>(c).ThreadCountExposureTimeStart(h); }},
    {"K45", 4043, [](ZRVBASE& c, void* h) { dynamic_cast<ZRVG3K45BASE&>(c).ThreadCountExposureTimeStart(h); }},
};

class DdrThreadStartRaceLargeSensor : public test::CameraApiFixture, public ::testing::WithParamInterface<RaceRow> {};

TEST_P(DdrThreadStartRaceLargeSensor, OneThreadPerSimultaneousPair) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(20);
    ZRVBASE& camera = *record().qcam.load();
    void* handle = record().handle.load();
    constexpr size_t ROUNDS = 10;
    for (size_t round = 1; round <= ROUNDS; ++round) {
        camera.flagquit = 0;
        std::atomic<int> ready{0};
        const auto starter = [&] {
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            GetParam().start(camera, handle);
        };
        std::thread first(starter), second(starter);
        first.join();
        second.join();
        EXPECT_EQ(log.count("Thread created successfully"), round);
        EXPECT_EQ(record().expThreadRunning.load(), 1);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        ASSERT_EQ(record().expThreadRunning.load(), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, DdrThreadStartRaceLargeSensor, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<RaceRow>& info) { return std::string(info.param.name); });

}  // namespace
