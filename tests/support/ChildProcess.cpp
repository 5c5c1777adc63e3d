#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test {

namespace {

constexpr std::chrono::milliseconds EXIT_POLL{10};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the child; past the deadline it is killed. Answers its status.
int waitForChild(pid_t pid, int deadlineMs, bool* killed) {
    int status = 0;
    if (deadlineMs <= 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return status;
        if (std::chrono::steady_clock::now() >= until) {
            *killed = true;
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        std::this_thread::sleep_for(EXIT_POLL);
    }
}

}  // namespace

std::string scratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvex_run_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

ChildRun runChild(std::vector<std::string> argv, const std::map<std::string, std::string>& added,
                  const std::vector<std::string>& removed, int deadlineMs) {
    ChildRun run;
    const std::string dir = scratchDirectory();
    if (dir.empty() || argv.empty()) return run;
    const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (added.count(name) == 0 && std::find(removed.begin(), removed.end(), name) == removed.end())
            environment.push_back(entry);
    }
    for (const auto& [name, value] : added) environment.push_back(name + "=" + value);

    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs in the scratch directory, so that what it writes under
    // a default name (the demo's frame file) is its own, not another run's.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        const int status = waitForChild(pid, deadlineMs, &run.endedAtDeadline);
        run.exitCode = WIFEXITED(status) && !run.endedAtDeadline ? WEXITSTATUS(status) : -1;
        run.out = readFile(outPath);
        run.err = readFile(errPath);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return run;
}

}  // namespace test
