// Two builds of the library measured side by side: the library keeps state
// for the whole process (it starts once and stays mapped), so each
// measurement runs in a child process, this program started again, that
// loads the build it is given by path and calls its exports through the C
// API, which every build shares. The child writes its figures as
// "name value" lines to a file the parent then reads.
#pragma once

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "zorvex_sim.h"

extern char** environ;

namespace bench {

// The exports the measurements call.
#define ZORVEX_BENCH_EXPORTS(X)                                                                                  \
    X(SetZORVEXLogLevel) X(ZSIM_PlugCamera) X(InitZORVEXResource) X(ScanZORVEX) X(GetZORVEXId) X(OpenZORVEX)    \
    X(CloseZORVEX) X(ReleaseZORVEXResource) X(SetZORVEXStreamMode) X(InitZORVEX) X(IsZORVEXControlAvailable)    \
    X(SetZORVEXParam) X(GetZORVEXParam) X(GetZORVEXParamMinMaxStep) X(GetZORVEXMemLength) X(SetZORVEXBitsMode) \
    X(ExpZORVEXSingleFrame) X(GetZORVEXSingleFrame) X(BeginZORVEXLive) X(GetZORVEXLiveFrame) X(StopZORVEXLive)

struct Library {
#define ZORVEX_BENCH_MEMBER(f) decltype(&::f) f = nullptr;
    ZORVEX_BENCH_EXPORTS(ZORVEX_BENCH_MEMBER)
#undef ZORVEX_BENCH_MEMBER

    // Loads the build at `path` for the rest of the process; false, with
    // the reason in `error`, when it or one of the exports is missing.
    bool load(const char* path, std::string* error) {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            *error = dlerror();
            return false;
        }
#define ZORVEX_BENCH_LOOK_UP(f)                                                  \
    f = reinterpret_cast<decltype(&::f)>(dlsym(library, #f));                    \
    if (f == nullptr) {                                                          \
        *error = std::string(path) + " has no " #f;                              \
        return false;                                                            \
    }
        ZORVEX_BENCH_EXPORTS(ZORVEX_BENCH_LOOK_UP)
#undef ZORVEX_BENCH_LOOK_UP
        return true;
    }
};

using Figures = std::map<std::string, double>;

// The first argument of a child: the library's path and the result file
// follow, then the measurement's own arguments.
constexpr const char* CHILD_FLAG = "--measure-in-child";

// Runs this program as a child on `library` with `args` and the extra
// environment `env` ("NAME=value"), waiting at most `limitSeconds`; the
// figures it wrote, or false with the reason.
inline bool runChild(const std::string& library, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, double limitSeconds, Figures* figures, std::string* error) {
    char resultPath[] = "/tmp/zorvex_bench_result_XXXXXX";
    const int fd = mkstemp(resultPath);
    if (fd < 0) {
        *error = "no temporary file";
        return false;
    }
    close(fd);
    std::vector<std::string> argv = {"/proc/self/exe", CHILD_FLAG, library, resultPath};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    // The variables given replace those of the same name.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string inherited = *e;
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; })) {
            environment.push_back(inherited);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0) {
        std::remove(resultPath);
        *error = "the child did not start";
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    int status = 0;
    bool ended = false;
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        std::remove(resultPath);
        *error = "the child ran past its time limit";
        return false;
    }
    std::ifstream in(resultPath);
    std::string line, failure;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        if (line.compare(0, space, "error") == 0) {
            failure = line.substr(space + 1);
        } else {
            (*figures)[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
        }
    }
    std::remove(resultPath);
    if (WIFSIGNALED(status)) {
        *error = "the child ended on signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    if (WEXITSTATUS(status) != 0 || !failure.empty()) {
        *error = failure.empty() ? "the child failed" : failure;
        return false;
    }
    return true;
}

// The child's side: the file its figures go to.
class ResultFile {
public:
    explicit ResultFile(const char* path) : out_(std::fopen(path, "w")) {}
    ~ResultFile() {
        if (out_ != nullptr) std::fclose(out_);
    }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    void put(const char* name, double value) {
        if (out_ != nullptr) std::fprintf(out_, "%s %.9g\n", name, value);
    }
    // What stopped the measurement; the child then exits with failure.
    void fail(const std::string& what) {
        if (out_ != nullptr) std::fprintf(out_, "error %s\n", what.c_str());
    }

private:
    FILE* out_;
};

}  // namespace bench
