// Times one of our operations next to a baseline that does the same work:
// both run alternately, `pairs` times each, then ours in the benchmark loop.
// Reports ours_ms, <baseline>_ms (medians) and ratio_to_<baseline>.
// spreadOf summarises ratios taken pair by pair over rounds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The median of figures taken one a round (at least one) and their spread:
// the smallest and the largest.
struct Spread {
    double median, low, high;
};
inline Spread spreadOf(const std::vector<double>& v) {
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return {median(v), *low, *high};
}

inline void compareAlternating(benchmark::State& state, const std::function<void()>& ours,
                               const std::function<void()>& baseline, const std::string& baselineName, int pairs) {
    ours();
    baseline();
    std::vector<double> a, b;
    for (int i = 0; i < pairs; ++i) {
        a.push_back(seconds(ours));
        b.push_back(seconds(baseline));
    }
    for (auto _ : state) ours();
    state.counters["ours_ms"] = median(a) * 1e3;
    state.counters[baselineName + "_ms"] = median(b) * 1e3;
    state.counters["ratio_to_" + baselineName] = median(a) / median(b);
}

}  // namespace bench
