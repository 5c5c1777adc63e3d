// Frame rate of a live path next to memcpy of the same frame bytes: the
// benchmark loop reads one delivered frame per iteration, and the counters
// say frames per second, CPU time per frame (the whole process, simulated
// camera included, and the reading thread alone) and the time per frame as
// a ratio to one memcpy of the frame measured in the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace bench {

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds of memcpy of one frame into another buffer.
inline double memcpySeconds(size_t frame) {
    std::vector<uint8_t> from(frame, 0x5A), to(frame, 0);
    std::memcpy(to.data(), from.data(), frame);  // fault the pages in
    constexpr int ROUNDS = 16;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ROUNDS; ++i) {
        std::memcpy(to.data(), from.data(), frame);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / ROUNDS;
}

// Runs the benchmark loop over readFrame (false: the stream stopped) and
// reports against `baseline` seconds of memcpy of `frameBytes`.
template <class ReadFrame>
void measureLiveFrames(benchmark::State& state, size_t frameBytes, double baseline, ReadFrame&& readFrame) {
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!readFrame()) {
            state.SkipWithError("the stream stopped");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = double(state.iterations());
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    state.SetBytesProcessed(int64_t(double(frameBytes) * frames));
    state.counters["frames_per_second"] = frames / seconds;
    state.counters["cpu_ms_per_frame"] = cpu / frames * 1e3;
    state.counters["reader_cpu_ms_per_frame"] = threadCpu / frames * 1e3;
    state.counters["memcpy_ms_per_frame"] = baseline * 1e3;
    state.counters["ratio_to_memcpy"] = seconds / frames / baseline;
}

}  // namespace bench
