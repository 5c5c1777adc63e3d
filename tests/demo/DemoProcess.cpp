#include "tests/demo/DemoProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace demotest {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string scratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvex_demo_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

namespace {

// Runs `argv` with the test's environment less `removed`, plus `added`.
DemoRun run(std::vector<std::string> argv, const std::map<std::string, std::string>& added,
            const std::vector<std::string>& removed) {
    DemoRun run;
    const std::string dir = scratchDirectory();
    if (dir.empty()) return run;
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
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    rmdir(dir.c_str());
    return run;
}

}  // namespace

DemoRun runDemo(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> added;
    std::vector<std::string> removed;
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            removed.push_back(name);
        } else {
            added[name] = value;
        }
    }
    std::vector<std::string> argv = {ZORVEX_DEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, added, removed);
}

DemoRun runDemoScript(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& unset) {
    std::map<std::string, std::string> added = env;
    added["ZORVEX_DEMO"] = ZORVEX_DEMO_PATH;
    std::vector<std::string> argv = {"/bin/sh", ZORVEX_DEMO_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, added, unset);
}

}  // namespace demotest
