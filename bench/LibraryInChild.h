// Two builds of the library measured side by side: the library keeps state
// for the whole process (it starts once and stays mapped), so each
// measurement runs in a child process, this program started again, that
// loads the build it is given by path and calls its exports through the C
// API, which every build shares. The simulated cameras are part of the
// library, so a child's camera is its own build's. The child writes its
// figures as "name value" lines to a file the parent then reads. Children
// run at once can begin measuring together (StartLine).
#pragma once

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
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
    X(ExpZORVEXSingleFrame) X(GetZORVEXSingleFrame) X(BeginZORVEXLive) X(GetZORVEXLiveFrame) X(StopZORVEXLive)  \
    X(SetZORVEXResolution) X(ZSIM_SetGenericCameraFrame)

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

// Where a child run on a start line says it is ready and hears the go: a
// socket at this descriptor, named by the variable.
constexpr const char* START_VARIABLE = "ZORVEX_BENCH_START_FD";
constexpr int START_FD = 3;

// Children run at once, each by its own thread of the parent, wait for each
// other there: once each has said it is ready (its camera open, say) or has
// ended, all go on. Then the one that opened faster does not measure while
// the other still opens.
class StartLine {
public:
    explicit StartLine(int children) : left_(children) {}

    // Waits until every child has arrived.
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--left_ == 0) {
            all_.notify_all();
        } else {
            all_.wait(lock, [&] { return left_ == 0; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable all_;
    int left_;
};

// The child's side of its start line: says it is ready, then waits for the
// go; true at once for a child on none. False when the parent is gone.
inline bool awaitStart() {
    if (std::getenv(START_VARIABLE) == nullptr) return true;
    char byte = 'r';
    const bool go = send(START_FD, &byte, 1, MSG_NOSIGNAL) == 1 && recv(START_FD, &byte, 1, 0) == 1;
    close(START_FD);
    return go;
}

// Runs this program as a child on `library` with `args` and the extra
// environment `env` ("NAME=value"), waiting at most `limitSeconds` (on
// `startLine`, as long again after the go); the figures it wrote, or false
// with the reason.
inline bool runChild(const std::string& library, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, double limitSeconds, Figures* figures, std::string* error,
                     StartLine* startLine = nullptr) {
    // The child arrives on its line whatever happens to it.
    struct Arrival {
        StartLine* line;
        ~Arrival() { now(); }
        void now() {
            if (line != nullptr) line->arrive();
            line = nullptr;
        }
    } arrival{startLine};
    char resultPath[] = "/tmp/zorvex_bench_result_XXXXXX";
    const int fd = mkstemp(resultPath);
    if (fd < 0) {
        *error = "no temporary file";
        return false;
    }
    close(fd);
    int start[2] = {-1, -1};  // ours, the child's
    if (startLine != nullptr && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, start) != 0) {
        std::remove(resultPath);
        *error = "no socket for the start";
        return false;
    }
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
    if (startLine != nullptr) environment.push_back(std::string(START_VARIABLE) + "=" + std::to_string(START_FD));
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The socket closes on exec; this child alone gets its end, at START_FD
    // (a child of another thread holding it too would hide this one's end).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (startLine != nullptr) posix_spawn_file_actions_adddup2(&actions, start[1], START_FD);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (startLine != nullptr) close(start[1]);
    if (!spawned) {
        if (startLine != nullptr) close(start[0]);
        std::remove(resultPath);
        *error = "the child did not start";
        return false;
    }
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(limitSeconds));
    auto end = std::chrono::steady_clock::now() + limit;
    if (startLine != nullptr) {
        // Ready, or ended (its end closed), or past the limit.
        pollfd ready{start[0], POLLIN, 0};
        int polled = 0;
        do {
            const auto left = end - std::chrono::steady_clock::now();
            polled = poll(&ready, 1, int(std::max<int64_t>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), 0)));
        } while (polled < 0 && errno == EINTR);
        arrival.now();
        if (polled > 0) {
            const char go = 'g';
            if (send(start[0], &go, 1, MSG_NOSIGNAL) == 1) end = std::chrono::steady_clock::now() + limit;
        }
        close(start[0]);
    }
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
