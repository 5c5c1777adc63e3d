#include "sim/bus/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;

TEST(Worker, RunsTasksInPostOrderOffTheCallersThread) {
    sim::Worker worker("order");
    std::mutex mutex;
    std::vector<int> seen;
    std::atomic<bool> allOnWorker{true};
    for (int i = 0; i < 200; ++i) {
        worker.post([&, i] {
            if (!worker.onWorkerThread()) allOnWorker = false;
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(i);
        });
    }
    worker.drain();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnWorker);
    EXPECT_FALSE(worker.onWorkerThread());
}

TEST(Worker, TimersRunInDueOrderNotBeforeTheirTime) {
    // Platform time all but stands still while the timers are posted, so that
    // their due times are as far apart as written however loaded the machine.
    platform::clock::setScale(1e-4);
    sim::Worker worker("timers");
    std::mutex mutex;
    std::vector<std::pair<char, double>> seen;  // (task, platform ms at which it ran)
    std::promise<void> last;
    auto record = [&](char name) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(name, platform::clock::nowMs());
    };
    double start = platform::clock::nowMs();
    worker.postAfterMs(60, [&] {
        record('A');
        last.set_value();
    });
    worker.postAfterMs(20, [&] { record('B'); });
    worker.postAfterMs(20, [&] { record('C'); });
    worker.post([&] { record('D'); });
    platform::clock::setScale(20);
    ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::string({seen[0].first, seen[1].first, seen[2].first, seen[3].first}), "DBCA");
    EXPECT_GE(seen[1].second - start, 20.0);
    EXPECT_GE(seen[3].second - start, 60.0);
}

TEST(Worker, DrainAndStopFromATaskDoNotWaitForThemselves) {
    sim::Worker worker("drain");
    std::atomic<bool> inside{false};
    std::atomic<int> laterRan{0};
    worker.post([&] {
        worker.drain();  // returns at once on the worker thread
        worker.stop();   // cannot join itself
        inside = true;
    });
    worker.post([&] { ++laterRan; });
    worker.postAfterMs(0, [&] { ++laterRan; });
    worker.drain();  // returns once the stopped thread has left
    EXPECT_TRUE(inside);
    EXPECT_EQ(laterRan, 0);

    worker.post([&] { ++laterRan; });
    worker.drain();
    EXPECT_EQ(laterRan, 0);
}

TEST(Worker, MayBeDestroyedByItsOwnTask) {
    auto worker = std::make_shared<sim::Worker>("self");
    std::weak_ptr<sim::Worker> watch = worker;
    std::promise<void> done;
    sim::Worker* raw = worker.get();
    raw->post([held = std::move(worker), &done]() mutable {
        held.reset();  // the last reference: ~Worker runs on its own thread
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
