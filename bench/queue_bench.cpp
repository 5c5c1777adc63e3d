// Moving 4 MiB frames through the frame queue next to plain memcpy of the
// same bytes. A put and a get copy each frame twice (into the ring and out of
// it), so the baseline is two memcpys per frame. ratio_to_memcpy is the
// queue's throughput divided by the baseline's, measured in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "core/UnlockImageQueue.h"

namespace {

constexpr uint32_t FRAME = 4u << 20;
constexpr uint32_t RING = 16u << 20;

using Clock = std::chrono::steady_clock;

struct Buffers {
    std::vector<uint8_t> source = std::vector<uint8_t>(FRAME, 0x5A);
    std::vector<uint8_t> middle = std::vector<uint8_t>(RING, 0);
    std::vector<uint8_t> destination = std::vector<uint8_t>(FRAME, 0);
};

// The frame lands at a moving offset of the middle buffer, as in the ring.
void copyTwice(Buffers& b, uint32_t& offset) {
    std::memcpy(b.middle.data() + offset, b.source.data(), FRAME);
    std::memcpy(b.destination.data(), b.middle.data() + offset, FRAME);
    benchmark::ClobberMemory();
    offset = (offset + FRAME) % RING;
}

// Bytes per second of the baseline, measured once per process (the
// two-thread variant compares with it).
double memcpyBaseline() {
    static const double rate = [] {
        Buffers b;
        uint32_t offset = 0;
        for (int i = 0; i < 8; ++i) copyTwice(b, offset);  // warm the pages
        constexpr int ROUNDS = 128;
        const auto start = Clock::now();
        for (int i = 0; i < ROUNDS; ++i) copyTwice(b, offset);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        return double(FRAME) * ROUNDS / elapsed.count();
    }();
    return rate;
}

void report(benchmark::State& state, double seconds, double baselineRate) {
    const double bytes = double(FRAME) * state.iterations();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio_to_memcpy"] = bytes / seconds / baselineRate;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_Memcpy(benchmark::State& state) {
    Buffers b;
    uint32_t offset = 0;
    const double baseline = memcpyBaseline();
    const auto start = Clock::now();
    for (auto _ : state) copyTwice(b, offset);
    report(state, secondsSince(start), baseline);
}
BENCHMARK(BM_Memcpy)->UseRealTime();

// Each iteration also runs the baseline right after the queue, so that both
// see the same machine load; only the queue's part counts as the iteration.
void BM_QueuePutGet(benchmark::State& state) {
    Buffers b;
    Buffers reference;
    UnlockImageQueue q;
    if (!q.Initialize(RING)) {
        state.SkipWithError("ring allocation failed");
        return;
    }
    uint32_t offset = 0;
    double queueSeconds = 0, memcpySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        q.Put(b.source.data(), FRAME);
        q.Get(b.destination.data(), FRAME);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        copyTwice(reference, offset);
        const auto t2 = Clock::now();
        const double queueTime = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(queueTime);
        queueSeconds += queueTime;
        memcpySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    report(state, queueSeconds, double(FRAME) * state.iterations() / memcpySeconds);
}
BENCHMARK(BM_QueuePutGet)->UseManualTime();

// A producer thread keeps the ring filled with whole frames (as the I/O
// thread does); the benchmark thread takes them out.
void BM_QueueProducerConsumer(benchmark::State& state) {
    Buffers b;
    UnlockImageQueue q;
    if (!q.Initialize(RING)) {
        state.SkipWithError("ring allocation failed");
        return;
    }
    const double baseline = memcpyBaseline();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (RING - q.GetDataLen() >= FRAME) {
                q.Put(b.source.data(), FRAME);
            } else {
                std::this_thread::yield();
            }
        }
    });
    const auto start = Clock::now();
    for (auto _ : state) {
        while (q.GetDataLen() < FRAME) std::this_thread::yield();
        q.Get(b.destination.data(), FRAME);
        benchmark::ClobberMemory();
    }
    report(state, secondsSince(start), baseline);
    stop = true;
    producer.join();
}
BENCHMARK(BM_QueueProducerConsumer)->UseRealTime();

}  // namespace

ZORVEX_BENCHMARK_MAIN()
