// The start of every benchmark program: the library's debug log is off (its
// per-call lines would be timed with the code), then the command line is read
// and the registered benchmarks run.
#pragma once

#include <benchmark/benchmark.h>

#include "zorvex.h"

namespace bench {

// Reads the command line; false when it holds an argument no benchmark knows.
inline bool initialize(int* argc, char** argv) {
    SetZORVEXLogLevel(0);
    benchmark::Initialize(argc, argv);
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

inline void run() {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace bench

// The whole main of a program that needs nothing more.
#define ZORVEX_BENCHMARK_MAIN()                      \
    int main(int argc, char** argv) {                \
        if (!bench::initialize(&argc, argv)) return 1; \
        bench::run();                                \
        return 0;                                    \
    }
