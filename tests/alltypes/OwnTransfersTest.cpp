// A call answers only for its own transfers. Another thread of the program
// reads a cooled camera's temperature, or pulses the guide port, and each
// request of it fails, with the recovery the camera's transport makes of
// it: a single read, live reads and setters beside it answer 0 and their
// frames come, as the camera's record of each frame shows. A request the
// call itself sends failing makes it answer the error, and the frames after
// it carry what was set.
#include <atomic>
#include <string>
#include <thread>

#include "sim/usb3/Usb3Wire.h"
#include "tests/alltypes/FailingCamera.h"

namespace {

// The exposure in force, and those set in turn.
constexpr double BESIDE_US = 200000, SET_ONE_US = 60000, SET_TWO_US = 70000, OWN_US = 90000;
// A single exposure the other thread's requests fail during, up to a second
// before its end: the recovery of a failed request resets the camera's
// port, which cuts a frame's transfer out of the camera's memory short.
constexpr double EXPOSED_US = 2e6, POLL_ENDS_BEFORE_MS = 1000;
constexpr double LIVE_US = 20000, LIVE_SET_US = 30000;
// Another program thread's call every 20 ms, or at once again beside sets
// (a set is over long before the next call otherwise); a short guide pulse,
// so that its requests come often.
constexpr double POLL_PAUSE_MS = 20, POLL_PAUSE_BESIDE_SETS_MS = 1;
constexpr uint16_t PULSE_MS = 1;
// Live frames read beside the failing calls, and how many the camera may
// make meanwhile: each frame a read loses is one more it makes.
constexpr int LIVE_FRAMES = 6;
constexpr uint32_t MOST_FRAMES_MADE = 40;
constexpr size_t POLL_FAILURES = 3;
// Setters beside the failing calls: until this many failures of the other
// thread came while a set ran, at most so many sets.
constexpr size_t FAILURES_DURING_SETS = 3;
constexpr int MOST_SETS = 2000;

// The other thread's calls: the row's name says which.
bool guidePulses(const TypeRow& r) { return std::string(r.name).find("GuidePulse") != std::string::npos; }

class OwnTransfers : public FailingCamera {
protected:
    // The request the other thread's call sends.
    int pollRequest() const { return guidePulses(row()) ? sim::usb3wire::kGuide : sim::usb3wire::kCoolerRead; }

    // Another thread of the program calls (the temperature reading or the
    // guide pulse), pausing `pauseMs` between calls, until stopPoll or for
    // `forMs` of the library's clock, and every request of it fails.
    // Returns once one has failed.
    void startPoll(double pauseMs = POLL_PAUSE_MS, double forMs = 1e300) {
        device->faults().failControl(pollRequest(), FAIL_ALWAYS);
        polling_ = true;
        const double until = platform::clock::nowMs() + forMs;
        poll_ = std::thread([this, pauseMs, until] {
            while (polling_ && platform::clock::nowMs() < until) {
                if (guidePulses(row())) {
                    ControlZORVEXGuide(h, 0, PULSE_MS);
                } else {
                    GetZORVEXParam(h, CONTROL_COOLTEMP);
                }
                platform::clock::sleepMs(pauseMs);
            }
        });
        ASSERT_TRUE(test::waitFor([&] { return failedControls(pollRequest()) > 0; }, test::CAMERA_PATIENCE_MS))
            << "the other thread's request never failed";
    }
    void stopPoll() {
        polling_ = false;
        if (poll_.joinable()) poll_.join();
        device->faults().clear();
    }
    void TearDown() override {
        stopPoll();
        FailingCamera::TearDown();
    }

    // Requests of the other thread so far, every one failed (the log's
    // count: a list of the entries would copy the stream's too).
    size_t pollRequests() const { return device->log().controlCount(uint8_t(pollRequest())); }

    // The next control transfer fails, whichever it is: the call made next
    // sends it. A request of the other thread meets its own fault first.
    void failNextOwnRequest() {
        device->log().clear();
        device->faults().failControl(sim::FaultPlan::kAny, 1);
    }
    // Control transfers other than the other thread's.
    size_t ownRequests(double fromMs, double toMs) const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request != pollRequest() && e.timeMs >= fromMs && e.timeMs <= toMs) ++n;
        }
        return n;
    }
    size_t ownFailures() const { return failedControls() - failedControls(pollRequest()); }

    // The single read polls the camera's DDR level (the row's single frames
    // take a fast clock for it): its own requests.
    bool singleReadSends() const { return row().singleClockScale != 1; }

    std::atomic<bool> polling_{false};
    std::thread poll_;
};

// A single read beside the failing calls delivers its frame, of the
// exposure set; one whose own request fails answers the error and delivers
// nothing, and the next exposure comes.
TEST_P(OwnTransfers, SingleReadBesideAnotherThreadsFailedRequests) {
    ASSERT_NO_FATAL_FAILURE(setUpCorner(false, EXPOSED_US));
    const uint32_t begins = exposeSingle();
    ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
    ASSERT_NO_FATAL_FAILURE(startPoll(POLL_PAUSE_MS, EXPOSED_US / 1000 - POLL_ENDS_BEFORE_MS));
    const size_t before = pollRequests();
    Picture p;
    const uint32_t read = readSingle(&p);
    const size_t failures = pollRequests() - before;
    stopPoll();
    EXPECT_GT(failures, 0u) << "no request of the other thread failed during the read";
    ASSERT_EQ(read, 0u) << "the read answered for " << failures << " failed requests of another thread";
    sim::FrameTime t;
    ASSERT_NO_FATAL_FAILURE(frameOf(p, false, &t));
    expectExposedFor(t, EXPOSED_US);

    if (!singleReadSends()) return;
    SCOPED_TRACE("the read's own request fails");
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, OWN_US), 0u);
    const uint32_t again = exposeSingle();
    ASSERT_TRUE(again == 0 || again == ZORVEX_READ_DIRECTLY) << again;
    failNextOwnRequest();
    const uint32_t failedRead = readSingle(&p);
    ASSERT_GT(ownFailures(), 0u) << "the read sent nothing";
    EXPECT_EQ(failedRead, ZORVEX_ERROR) << "a frame of a read whose request failed";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, OWN_US, "the next exposure"));
}

// Live frames keep coming beside the failing calls, each one a frame of the
// camera; a read whose own request fails (what a set left to it) answers
// the error, and the frames after it carry the set.
TEST_P(OwnTransfers, LiveReadsBesideAnotherThreadsFailedRequests) {
    ASSERT_NO_FATAL_FAILURE(setUpCorner(true, LIVE_US));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectExposed(true, LIVE_US, "live video"));
    ASSERT_NO_FATAL_FAILURE(startPoll());
    const uint32_t made = framesMade();
    const double from = platform::clock::nowMs();
    const size_t before = pollRequests();
    int delivered = 0;
    test::Patience patience(test::CAMERA_PATIENCE_MS);
    uint8_t* buffer = frameBuffer();
    const auto more = [&] { return delivered < LIVE_FRAMES || pollRequests() - before < POLL_FAILURES; };
    while (more() && framesMade() - made < MOST_FRAMES_MADE && !patience.over()) {
        Picture p;
        const uint32_t read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
        keepPicture(&p, read);
        if (read != 0) continue;
        ++delivered;
        sim::FrameTime t;
        ASSERT_NO_FATAL_FAILURE(frameOf(p, true, &t));
    }
    const double to = platform::clock::nowMs();
    const size_t failures = pollRequests() - before;
    const uint32_t madeMeanwhile = framesMade() - made;
    stopPoll();
    EXPECT_GE(failures, POLL_FAILURES) << "requests of the other thread failed during the reads";
    EXPECT_GE(delivered, LIVE_FRAMES) << "the camera made " << madeMeanwhile << " frames while " << failures
                                      << " requests of another thread failed";
    EXPECT_EQ(ownRequests(from, to), 0u) << "the reads sent the camera again what it held";

    SCOPED_TRACE("the read's own request fails");
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LIVE_SET_US), 0u);
    failNextOwnRequest();
    Picture p;
    const uint32_t failedRead = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
    ASSERT_GT(ownFailures(), 0u) << "the read sent nothing";
    EXPECT_EQ(failedRead, ZORVEX_ERROR);
    ASSERT_NO_FATAL_FAILURE(expectExposed(true, LIVE_SET_US, "after the failed read"));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Sets beside the failing calls answer 0, also those during which a request
// of the other thread failed, and the next frame carries the last; a set
// whose own request fails answers the error, and the same value set again
// reaches the frames.
TEST_P(OwnTransfers, SettersBesideAnotherThreadsFailedRequests) {
    ASSERT_NO_FATAL_FAILURE(setUpCorner(false, BESIDE_US));
    ASSERT_NO_FATAL_FAILURE(startPoll(POLL_PAUSE_BESIDE_SETS_MS));
    size_t during = 0;
    int sets = 0;
    uint32_t refused = 0;
    double last = BESIDE_US;
    while (during < FAILURES_DURING_SETS && sets < MOST_SETS) {
        last = sets % 2 == 0 ? SET_ONE_US : SET_TWO_US;
        const size_t before = pollRequests();
        if (SetZORVEXParam(h, CONTROL_EXPOSETIME, last) != 0) ++refused;
        during += pollRequests() - before;
        ++sets;
    }
    stopPoll();
    EXPECT_GE(during, FAILURES_DURING_SETS) << "in " << sets << " sets";
    EXPECT_EQ(refused, 0u) << "of " << sets << " sets, during which " << during
                           << " requests of another thread failed";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, last, "the last set"));

    SCOPED_TRACE("the set's own request fails");
    failNextOwnRequest();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, OWN_US), ZORVEX_ERROR);
    ASSERT_GT(ownFailures(), 0u) << "the set sent nothing";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, OWN_US), 0u);
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, OWN_US, "set again"));
}

// Cooled cameras beside a temperature reading, of the three kinds the
// readings fail on (a sensor read straight out, a DDR camera of each kind),
// and guide pulses beside an uncooled and a cooled DDR camera.
std::vector<TypeRow> ownTransferRows() {
    const struct {
        uint32_t type;
        const char* name;
    } rows[] = {{4005, "K28CooledCBesideTemperature"},
                {4028, "K96CooledMBesideTemperature"},
                {4010, "K80CooledMLargeSensorBesideTemperature"},
                {4001, "K28MBesideGuidePulse"},
                {4028, "K96CooledMBesideGuidePulse"}};
    std::vector<TypeRow> out;
    for (const auto& r : rows) {
        for (TypeRow t : tableRowsOf({r.type})) {
            t.name = r.name;
            out.push_back(t);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Threaded, OwnTransfers, ::testing::ValuesIn(ownTransferRows()), tableRowName);

}  // namespace
