// A capture program that ends without closing a camera that still streams
// (tests/exit/child): ZORVEXQuit, or else the library's exit, stops and
// joins its readers before the static destructors free what they write.
// The end races with the transfers in flight, so each row runs the program
// several times, its clock fast enough that the camera keeps the transfer
// ring busy. What it checks is the sanitizers' verdict on the program's
// end; the threads that end there are checked in-process, under the thread
// sanitizer too, by QuitThreaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

constexpr int CHILD_DEADLINE_MS = 120000;  // real time, for a loaded machine under the sanitizers
constexpr const char* TIME_SCALE = "100";

struct Ending {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    std::vector<std::string> steps;  // the program's mode and options
    int runs;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.type; }

void expectCleanEnds(const Ending& e) {
    std::vector<std::string> argv = {ZORVEX_EXIT_CHILD_PATH, std::to_string(e.type)};
    argv.insert(argv.end(), e.steps.begin(), e.steps.end());
    for (int run = 0; run < e.runs; ++run) {
        const test::ChildRun r = test::runChild(argv, {{"ZORVEX_TIME_SCALE", TIME_SCALE}},
                                                {"ZORVEX_SIM", "ZORVEX_LOG_STDERR"}, CHILD_DEADLINE_MS);
        SCOPED_TRACE("run " + std::to_string(run) + ", stderr:\n" + r.err);
        ASSERT_FALSE(r.endedAtDeadline) << "the program did not end";
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos);
        ASSERT_EQ(r.err.find("runtime error"), std::string::npos);
    }
}

std::string rowName(const testing::TestParamInfo<Ending>& info) { return info.param.name; }

class ExitWithoutClose : public testing::TestWithParam<Ending> {};

TEST_P(ExitWithoutClose, EveryRunEndsCleanly) { expectCleanEnds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cameras, ExitWithoutClose,
                         testing::Values(Ending{"K48LiveLargeSensor", 4071, {"live"}, 3},
                                         Ending{"G2TCSingle", 3015, {"single"}, 3},
                                         Ending{"G2LMLiveWithoutQuit", 3002, {"live", "no-quit"}, 3}),
                         rowName);

// exit while the library works for the program, from whichever thread: the
// main thread while another waits in a single-frame read (the read looks
// controls up in the model's tables, static objects), or the library's own
// thread inside the callback of an asynchronous frame, while the stream
// reader still fills its transfers. The exit step ends the reads and the
// library's threads first, and what they use outlives them.
class ExitWhileTheLibraryWorks : public testing::TestWithParam<Ending> {};

TEST_P(ExitWhileTheLibraryWorks, EveryRunEndsCleanly) { expectCleanEnds(GetParam()); }

const std::vector<std::string> DURING_READ = {"exit-during-read"};
const std::vector<std::string> IN_LIVE_CALLBACK = {"exit-in-callback", "live"};
const std::vector<std::string> IN_SINGLE_CALLBACK = {"exit-in-callback", "single"};

INSTANTIATE_TEST_SUITE_P(
    Cameras, ExitWhileTheLibraryWorks,
    testing::Values(Ending{"K28MDuringRead", 4001, DURING_READ, 2}, Ending{"K28MInCallback", 4001, IN_LIVE_CALLBACK, 2},
                    Ending{"K65DuringRead", 4054, DURING_READ, 2}, Ending{"K65InCallback", 4054, IN_LIVE_CALLBACK, 3},
                    Ending{"K93PDuringRead", 1712865347, DURING_READ, 3},
                    Ending{"K93PInCallback", 1712865347, IN_LIVE_CALLBACK, 2},
                    Ending{"G2TCDuringRead", 3015, DURING_READ, 2}, Ending{"G2TCInCallback", 3015, IN_LIVE_CALLBACK, 3},
                    Ending{"DXK40DuringRead", 890, DURING_READ, 2},
                    Ending{"DXK40InCallback", 890, IN_SINGLE_CALLBACK, 2}),
    rowName);

}  // namespace
