// A capture program that returns from main without closing a camera that
// still streams (tests/exit/child): ZORVEXQuit, or else the library's exit,
// stops and joins its readers before the static destructors free what they
// write. The end races with the transfers in flight, so each row runs the
// program several times, its clock fast enough that the camera keeps the
// transfer ring busy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

constexpr int RUNS = 4;
constexpr int CHILD_DEADLINE_MS = 120000;  // real time, for a loaded machine under the sanitizers
constexpr const char* TIME_SCALE = "100";

struct Ending {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    std::vector<std::string> steps;  // the program's mode and options
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.type; }

class ExitWithoutCloseThreaded : public testing::TestWithParam<Ending> {};

TEST_P(ExitWithoutCloseThreaded, EveryRunEndsCleanly) {
    const Ending& e = GetParam();
    std::vector<std::string> argv = {ZORVEX_EXIT_CHILD_PATH, std::to_string(e.type)};
    argv.insert(argv.end(), e.steps.begin(), e.steps.end());
    for (int run = 0; run < RUNS; ++run) {
        const test::ChildRun r = test::runChild(argv, {{"ZORVEX_TIME_SCALE", TIME_SCALE}},
                                                {"ZORVEX_SIM", "ZORVEX_LOG_STDERR"}, CHILD_DEADLINE_MS);
        SCOPED_TRACE("run " + std::to_string(run) + ", stderr:\n" + r.err);
        ASSERT_FALSE(r.endedAtDeadline) << "the program did not end";
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos);
        ASSERT_EQ(r.err.find("runtime error"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, ExitWithoutCloseThreaded,
    testing::Values(Ending{"K48LiveLargeSensor", 4071, {"live"}}, Ending{"G2TCSingle", 3015, {"single"}},
                    Ending{"G2LMLiveWithoutQuit", 3002, {"live", "no-quit"}}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
