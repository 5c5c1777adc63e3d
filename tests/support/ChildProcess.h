// Runs a program in a process of its own, as a user runs it, with the test's
// environment changed per run, and collects its exit and its output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test {

struct ChildRun {
    int exitCode = -1;  // -1 when the program did not exit normally (or was ended at the deadline)
    bool endedAtDeadline = false;
    std::string out, err;
};

// Runs argv[0] with `argv`, the test's environment less `removed`, plus
// `added`, in a fresh scratch directory removed with what the program left
// there. A program still running after `deadlineMs` of real time (0: no
// deadline) is killed.
ChildRun runChild(std::vector<std::string> argv, const std::map<std::string, std::string>& added,
                  const std::vector<std::string>& removed, int deadlineMs = 0);

// A fresh directory under the system's temporary directory.
std::string scratchDirectory();

}  // namespace test
