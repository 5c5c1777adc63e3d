// Runs the capture demo as the user runs it: its own process, with the
// library's environment (simulated cameras, clock scale) given per run, in a
// scratch directory of the test's own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace demotest {

using DemoRun = test::ChildRun;
using test::scratchDirectory;

// Runs the demo with `args`; `env` adds to (or, with an empty value,
// removes from) the test's environment.
DemoRun runDemo(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

// Runs the demo as runDemo does on a clock `scale` times faster, with a
// frame limit (--timeout) of test::WAIT_REAL_FLOOR_MS of real time: the
// default 60 s of the camera's clock is 3 s of real time at 20 times, less
// than a busy host may take to open a camera and read a small frame. Only a
// camera that sends nothing waits the limit out.
DemoRun runDemoFaster(double scale, const std::vector<std::string>& args, std::map<std::string, std::string> env);

// Runs scripts/demo.sh on the built demo (no build of its own) with `args`;
// `env` sets variables as given, an empty value included; `unset` removes them.
DemoRun runDemoScript(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& unset);

}  // namespace demotest
