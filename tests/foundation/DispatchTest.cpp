#include "BackgroundQueues.h"
#include "Dispatch.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

// A count-down that tasks wait on with a time limit, so a queue that fails to run tasks side by
// side fails the test instead of hanging it.
class Latch {
public:
    explicit Latch(int count) : count_(count) {}
    bool arriveAndWait() {
        std::unique_lock<std::mutex> lock(m_);
        if (--count_ <= 0)
            cv_.notify_all();
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ <= 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int count_;
};

TEST(MainQueue, KeepsEachThreadsOrderAndRunsOnTheMainThread) {
    EXPECT_TRUE(isMainThread());
    const int threads = 4, perThread = 200;
    std::vector<std::vector<int>> seen(threads);   // touched on the main thread only
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            EXPECT_FALSE(isMainThread());
            for (int i = 0; i < perThread; ++i) {
                mainAsync([&, t, i] {
                    offMain += isMainThread() ? 0 : 1;
                    seen[size_t(t)].push_back(i);
                });
            }
        });
    }
    for (std::thread &w : workers)
        w.join();
    // Posted from the main thread after every worker finished: it runs last.
    bool last = false;
    mainAsync([&] {
        size_t total = 0;
        for (auto &v : seen)
            total += v.size();
        last = total == size_t(threads * perThread);
    });
    EXPECT_FALSE(last);   // async even on the main thread
    drainMainQueue();
    EXPECT_TRUE(last);
    EXPECT_EQ(offMain, 0);
    for (auto &v : seen) {
        ASSERT_EQ(v.size(), size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(v[size_t(i)], i);
    }
}

TEST(MainQueue, SyncFromAWorkerWaitsForTheMainThread) {
    int value = 0;
    bool inlineOnMain = false;
    mainSync([&] { inlineOnMain = true; });   // on the main thread: at once
    EXPECT_TRUE(inlineOnMain);

    std::atomic<bool> done{false};
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        mainSync([&] {
            ranOnMain = isMainThread();
            value = 42;
        });
        EXPECT_EQ(value, 42);   // the result is there when mainSync returns
        done = true;
    });
    EXPECT_TRUE(sv::test::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(SerialQueue, RunsInOrderOnOneThreadOfItsOwn) {
    SerialQueue q("test.serial");
    EXPECT_EQ(q.label(), "test.serial");
    EXPECT_FALSE(q.isCurrent());
    std::vector<int> order;
    std::set<std::thread::id> threads;
    bool anyOnMain = false;
    for (int i = 0; i < 500; ++i) {
        q.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            anyOnMain = anyOnMain || isMainThread();
        });
    }
    // sync runs after what was queued before it and hands back its result.
    int result = 0;
    bool current = false;
    q.sync([&] {
        result = int(order.size());
        current = q.isCurrent();
        // sync from the queue itself runs inline instead of deadlocking.
        q.sync([&] { result += 1; });
    });
    EXPECT_EQ(result, 501);
    EXPECT_TRUE(current);
    q.waitUntilIdle();
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(order[size_t(i)], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_FALSE(anyOnMain);
}

TEST(SerialQueue, DestructionFinishesQueuedTasks) {
    std::atomic<int> ran{0};
    {
        SerialQueue q;
        Latch gate(2);
        q.async([&] { gate.arriveAndWait(); });   // holds the queue until everything is queued
        for (int i = 0; i < 100; ++i)
            q.async([&] { ++ran; });
        EXPECT_TRUE(gate.arriveAndWait());
    }
    EXPECT_EQ(ran, 100);

    // A task may destroy its own queue; what is queued after it still runs.
    std::atomic<bool> after{false};
    auto *q = new SerialQueue;
    Latch gate(2);
    q->async([&] { gate.arriveAndWait(); });
    q->async([q] { delete q; });
    q->async([&] { after = true; });
    gate.arriveAndWait();
    EXPECT_TRUE(sv::test::waitUntil([&] { return after.load(); }));
}

TEST(ConcurrentQueue, RunsTasksSideBySide) {
    ConcurrentQueue q(2, "test.concurrent");
    Latch meet(2);
    std::atomic<int> met{0};
    // Each task waits for the other: both complete only when they run at the same time.
    for (int i = 0; i < 2; ++i)
        q.async([&] { met += meet.arriveAndWait() ? 1 : 0; });
    std::atomic<int> ran{0};
    for (int i = 0; i < 200; ++i)
        q.async([&] { ++ran; });
    q.waitUntilIdle();
    EXPECT_EQ(met, 2);
    EXPECT_EQ(ran, 200);
}

TEST(ConcurrentQueue, DestructionFinishesQueuedTasks) {
    std::atomic<int> ran{0};
    {
        ConcurrentQueue q(3);
        for (int i = 0; i < 300; ++i)
            q.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 300);
}

// The program's end stops every queue of the process, so this runs in a child process, which
// says what failed and ends 1, or ends 0. Each queue's threads are busy with a task that waits on
// the main thread (as a picture decode hands its result over) when the end comes.
void stopQueuesInFlight() {
    auto fail = [](const char *why) {
        fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    SerialQueue serial("end.serial");
    ConcurrentQueue pool(2, "end.pool");
    SerialQueue writer("end.writer", AtProgramEnd::Finish);   // writes a person keeps
    Latch started(5);
    std::atomic<int> finished{0};
    // Counters the queued tasks hold themselves: a task that ran late would still count into
    // something alive, and the check below would see it.
    const auto queuedRan = std::make_shared<std::atomic<int>>(0);
    const auto written = std::make_shared<std::atomic<int>>(0);
    auto inFlight = [&] {
        started.arriveAndWait();
        mainSync([] {});
        ++finished;
    };
    serial.async(inFlight);
    pool.async(inFlight);
    pool.async(inFlight);
    writer.async(inFlight);
    for (int i = 0; i < 20; ++i) {
        serial.async([queuedRan] { ++*queuedRan; });
        pool.async([queuedRan] { ++*queuedRan; });
        writer.async([written] { ++*written; });
    }
    if (!started.arriveAndWait())
        fail("the tasks never started");
    // Each queue's threads are there, named after it: their absence below means they ended.
    const QStringList threads{QStringLiteral("end.serial"), QStringLiteral("end.pool"), QStringLiteral("end.writer")};
    for (const QString &name : threads)
        if (!sv::test::hasThreadNamed(name))
            fail("a queue's thread was never seen");
    stopBackgroundQueues();
    if (finished != 4)
        fail("a running task was not finished");
    if (*queuedRan != 0)
        fail("queued tasks ran");
    if (*written != 20)
        fail("a queue of writes dropped what it held");
    for (const QString &name : threads)
        if (sv::test::hasThreadNamed(name))
            fail("a queue's thread outlived the end");
    writer.async([written] { ++*written; });
    // Later work: given to a queue, it is dropped; a sync runs on its caller; waits end.
    serial.async([queuedRan] { ++*queuedRan; });
    pool.async([queuedRan] { ++*queuedRan; });
    SerialQueue late("end.late");
    late.async([queuedRan] { ++*queuedRan; });
    bool synced = false;
    serial.sync([&] { synced = true; });
    serial.waitUntilIdle();
    pool.waitUntilIdle();
    late.waitUntilIdle();
    writer.waitUntilIdle();
    if (!synced || *queuedRan != 0 || *written != 20 || sv::test::hasThreadNamed("end.late"))
        fail("work given after the end ran on a queue");
    std::_Exit(0);
}

TEST(QueuesAtTheProgramsEnd, RunningTasksFinishQueuedOnesAreDroppedWritesRunAndNoQueueThreadLives) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopQueuesInFlight(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
