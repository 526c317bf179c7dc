/*
 * Drives the delayed-call scheduler and the Timer built on the same clock, mostly on a test clock
 * that moves only through advance(), so a day of polling takes no real waiting. advance() runs the
 * calls falling due in its window, in deadline order, and returns how many ran. Calls may carry an
 * owner and a tag, by which they are cancelled, and they go when the owner is destroyed. The last
 * tests switch to the real clock to check delivery through the event loop and from other threads.
 * The fixture resets the shared scheduler around each test.
 */
#include "Dispatch.h"
#include "Scheduler.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

const double kWallStart = 1700000000;

class SchedulerTest : public ::testing::Test {
protected:
    // One scheduler serves the whole process, so a call left behind by one test would otherwise
    // run in the next, with captures that no longer exist.
    Scheduler &s = Scheduler::instance();
    void SetUp() override {
        s.reset();
        s.useTestClock(kWallStart);
    }
    // Leaves the real clock in place for tests elsewhere in the same program.
    void TearDown() override {
        s.reset();
        s.useRealClock();
    }
};

// A poll that re-arms itself the way the app's periodic work does: cancel the previous request
// for the tag, then schedule the next one.
struct Poll {
    QObject owner;
    double interval;
    QString tag;
    std::vector<double> times;
    Poll(double interval, QString tag = "tick") : interval(interval), tag(std::move(tag)) {}
    // Cancelling first keeps at most one call pending for each owner and tag, however often arm()
    // is called. The call captures this; the owner is a member, so destroying the Poll also drops
    // the call.
    void arm() {
        cancelPrevious(&owner, tag);
        afterDelay(&owner, interval, [this] {
            times.push_back(Scheduler::instance().now());
            arm();
        }, tag);
    }
};

TEST_F(SchedulerTest, ReArmingPollRunsThroughADayInOrder) {
    Poll poll(10);
    poll.arm();
    // Both ends count as expected: 86400 / 10 = 8640 calls, including the one due exactly at
    // 86400.
    EXPECT_EQ(s.advance(86400), 8640);
    ASSERT_EQ(poll.times.size(), 8640u);
    for (size_t i = 0; i < poll.times.size(); ++i)
        ASSERT_DOUBLE_EQ(poll.times[i], 10.0 * double(i + 1)) << i;
    EXPECT_DOUBLE_EQ(s.now(), 86400);
    EXPECT_DOUBLE_EQ(s.wallTime(), kWallStart + 86400);
    EXPECT_EQ(s.pendingCount(), 1);   // the next poll, and only one
}

TEST_F(SchedulerTest, RunsInDeadlineOrderWithTiesInSchedulingOrder) {
    std::vector<std::pair<int, double>> ran;   // which call, and now() while it ran
    // The index identifies the call. Calls 4 and 5 both run at 0, as a negative delay counts as
    // none, and in the order they were scheduled; then 1 and 3 at 1, and 2 at 3. Call 0, due at 5,
    // stays pending until the next advance.
    const double delays[] = {5, 1, 3, 1, 0, -2};
    for (int i = 0; i < 6; ++i)
        afterDelay(nullptr, delays[i], [&, i] { ran.emplace_back(i, s.now()); });
    EXPECT_EQ(s.advance(4), 5);
    const std::vector<std::pair<int, double>> expected = {{4, 0}, {5, 0}, {1, 1}, {3, 1}, {2, 3}};
    EXPECT_EQ(ran, expected);
    EXPECT_DOUBLE_EQ(s.now(), 4);
    EXPECT_EQ(s.advance(1), 1);
    EXPECT_EQ(ran.back(), std::make_pair(0, 5.0));
}

TEST_F(SchedulerTest, CallsScheduledWhileRunningJoinTheWindowWhenDue) {
    std::vector<double> ran;
    // While a call runs, now() is its own deadline, 5, and not the end of the window, 10. New
    // delays count from there: 5 + 3 = 8 still runs in this advance, 5 + 10 = 15 waits for the
    // next.
    afterDelay(nullptr, 5, [&] {
        ran.push_back(s.now());
        afterDelay(nullptr, 3, [&] { ran.push_back(s.now()); });    // 8: inside the window
        afterDelay(nullptr, 10, [&] { ran.push_back(s.now()); });   // 15: outside
    });
    EXPECT_EQ(s.advance(10), 2);
    EXPECT_EQ(ran, (std::vector<double>{5, 8}));
    EXPECT_DOUBLE_EQ(s.now(), 10);
    EXPECT_EQ(s.advance(5), 1);
    EXPECT_EQ(ran.back(), 15);
}

TEST_F(SchedulerTest, CancelByOwnerTagAndId) {
    QObject a, b;
    std::vector<QString> ran;
    auto add = [&](QObject *owner, const QString &tag, const char *name) {
        // The name is captured by value because the call runs after add has returned; the pointer
        // stays good since the names are string literals.
        return afterDelay(owner, 1, [&ran, name] { ran.push_back(name); }, tag);
    };
    // Each case schedules the same four calls, applies one kind of cancel and lists the names that
    // should still run, in scheduling order.
    struct Case {
        const char *what;
        std::function<void(TaskId)> cancel;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TaskId) {}, {"a.tick", "a.other", "b.tick", "free"}},
        {"owner and tag", [&](TaskId) { cancelPrevious(&a, "tick"); }, {"a.other", "b.tick", "free"}},
        {"owner", [&](TaskId) { cancelPrevious(&a); }, {"b.tick", "free"}},
        {"id", [&](TaskId id) { s.cancel(id); }, {"a.tick", "a.other", "b.tick"}},
        {"null owner cancels nothing", [&](TaskId) { cancelPrevious(nullptr); }, {"a.tick", "a.other", "b.tick", "free"}},
    };
    for (const Case &c : cases) {
        ran.clear();
        add(&a, "tick", "a.tick");
        add(&a, "other", "a.other");
        add(&b, "tick", "b.tick");
        // This call has no owner, so cancelling by null owner might be thought to match it; the
        // last case shows that it does not.
        TaskId freeId = add(nullptr, {}, "free");
        EXPECT_TRUE(s.isPending(freeId));
        c.cancel(freeId);
        EXPECT_EQ(s.pendingCount(), int(c.expected.size())) << c.what;
        s.advance(1);
        EXPECT_EQ(ran, c.expected) << c.what;
        EXPECT_FALSE(s.isPending(freeId));
    }
}

TEST_F(SchedulerTest, CancelPreviousStopsAPoll) {
    Poll tick(10), other(10, "other");
    tick.arm();
    other.arm();
    // Two polls of 10 over 100 make 10 calls each, 20 together.
    EXPECT_EQ(s.advance(100), 20);
    cancelPrevious(&tick.owner, "tick");
    EXPECT_EQ(s.advance(100), 10);   // only the other tag goes on
    EXPECT_EQ(tick.times.size(), 10u);
    EXPECT_EQ(other.times.size(), 20u);
    cancelPrevious(&other.owner);
    EXPECT_EQ(s.advance(100), 0);
}

TEST_F(SchedulerTest, DestroyedOwnerIsNeverCalled) {
    auto owner = std::make_unique<QObject>();
    auto doomed = std::make_unique<QObject>();
    int ran = 0;
    afterDelay(owner.get(), 5, [&] { ++ran; });
    // Runs at 2 and destroys the owner of both itself and the call due at 3. The running function
    // must survive that, and the later call must be dropped, so the advance counts one call and
    // ran stays 0.
    afterDelay(doomed.get(), 2, [&] { doomed.reset(); });   // the owner goes away in its own call
    afterDelay(doomed.get(), 3, [&] { ++ran; });
    EXPECT_EQ(s.pendingCount(), 3);
    owner.reset();
    EXPECT_EQ(s.pendingCount(), 2);   // dropped at once, captures released
    EXPECT_EQ(s.advance(10), 1);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST_F(SchedulerTest, SwitchingClocksKeepsRemainingDelays) {
    s.useRealClock();
    int ran = 0;
    afterDelay(nullptr, 100, [&] { ++ran; });
    s.useTestClock();
    // A little real time may pass before the switch, leaving just under 100. 99 is therefore still
    // too early, while 99 + 2 = 101 is surely enough.
    EXPECT_EQ(s.advance(99), 0);
    EXPECT_EQ(s.advance(2), 1);
    EXPECT_EQ(ran, 1);
}

TEST_F(SchedulerTest, RepeatingTimerFiresOncePerInterval) {
    QObject owner;
    Timer t;
    std::vector<double> fires;
    t.start(&owner, 0.5, true, [&] { fires.push_back(s.now()); });
    EXPECT_TRUE(t.isValid());
    // Fires at 0.5, 1.0 and so on up to 5.0, the end of the window included: ten in all.
    EXPECT_EQ(s.advance(5), 10);
    ASSERT_EQ(fires.size(), 10u);
    EXPECT_DOUBLE_EQ(fires.front(), 0.5);
    EXPECT_DOUBLE_EQ(fires.back(), 5.0);
    // fire() runs it now without moving its rhythm.
    s.advance(0.2);
    t.fire();
    EXPECT_EQ(fires.size(), 11u);
    // The manual fire came at 5.2, yet the next regular one is still due at 5.5, not at 5.7.
    EXPECT_EQ(s.advance(0.3), 1);
    EXPECT_DOUBLE_EQ(fires.back(), 5.5);
    t.invalidate();
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(s.advance(10), 0);
    // restart picks up again from now.
    t.restart();
    // The clock stood at 15.5 after the idle advance of 10, so the restarted timer fires at 16.0
    // and 16.5.
    EXPECT_EQ(s.advance(1), 2);
    EXPECT_DOUBLE_EQ(fires.back(), 16.5);
}

TEST_F(SchedulerTest, OneShotTimerFiresOnceAndInvalidates) {
    Timer t;
    int fires = 0;
    t.start(nullptr, 2, false, [&] { ++fires; });
    EXPECT_EQ(s.advance(10), 1);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(t.isValid());
    t.fire();   // no longer valid: nothing
    EXPECT_EQ(fires, 1);
    t.start(nullptr, 2, false, [&] { fires += 10; });
    // Firing a one-shot by hand uses up its only shot: the count goes from 1 to 11, the timer
    // turns invalid and the scheduled call never comes.
    t.fire();
    EXPECT_EQ(fires, 11);
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(s.advance(10), 0);
}

TEST_F(SchedulerTest, TimerNeverOutlivesOwnerOrItself) {
    int fires = 0;
    // The owner goes before the first fire.
    {
        auto owner = std::make_unique<QObject>();
        Timer t;
        t.start(owner.get(), 1, true, [&] { ++fires; });
        owner.reset();
        EXPECT_FALSE(t.isValid());
        EXPECT_EQ(s.advance(5), 0);
        // Restarting must not revive a timer whose owner is gone, since its function may use that
        // owner.
        t.restart();
        EXPECT_EQ(s.advance(5), 0);
    }
    // The Timer goes before the first fire.
    {
        QObject owner;
        auto t = std::make_unique<Timer>();
        t->start(&owner, 1, true, [&] { ++fires; });
        t.reset();
        EXPECT_EQ(s.advance(5), 0);
    }
    // The Timer is destroyed from inside its own function.
    {
        auto t = std::make_unique<Timer>();
        // The function destroys the Timer that is calling it, so neither the running function nor
        // the repeat logic may rely on the Timer afterwards. Five intervals pass, but only the
        // first fires.
        t->start(nullptr, 1, true, [&] {
            ++fires;
            t.reset();
        });
        EXPECT_EQ(s.advance(5), 1);
    }
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST_F(SchedulerTest, RealClockRunsThroughTheEventLoop) {
    s.useRealClock();
    QObject owner;
    std::vector<int> order;
    // Registered in deadline order: a thread held up between the two calls on a busy machine
    // cannot move the second deadline before the first.
    afterDelay(&owner, 0.02, [&] { order.push_back(1); });
    afterDelay(&owner, 0.04, [&] { order.push_back(2); });
    Timer t;
    int fires = 0;
    t.start(&owner, 0.01, true, [&] { ++fires; });
    // Real time is not exact, so the repeating timer gets only a lower bound, while the order of
    // the two calls is checked exactly.
    EXPECT_TRUE(sv::test::waitUntil([&] { return order.size() == 2 && fires >= 3; }, 60));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SchedulerTest, ZeroDelayReArmingDoesNotStarveTheEventLoop) {
    s.useRealClock();
    QObject owner;
    int spins = 0;
    // Held in a std::function because a plain lambda cannot name itself. Each run schedules the
    // next with no delay, so there is always one more call due.
    std::function<void()> spin = [&] {
        ++spins;
        afterDelay(&owner, 0, spin);
    };
    afterDelay(&owner, 0, spin);
    bool posted = false;
    // Posted after the spinning has been set up. If due calls were run until none was left, the
    // loop would never get to this one.
    mainAsync([&] { posted = true; });
    EXPECT_TRUE(sv::test::waitUntil([&] { return posted && spins > 0; }));
    // Ends the chain while spin and spins, which the calls refer to, are still in scope.
    cancelPrevious(&owner);
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST_F(SchedulerTest, CallsFromWorkerThreadsRunOnTheMainThread) {
    s.useRealClock();
    std::atomic<int> onMain{0}, ran{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            for (int k = 0; k < 25; ++k) {
                afterDelay(nullptr, 0.001 * k, [&] {
                    // onMain is raised before ran, so once ran reaches 100 (4 threads with 25
                    // calls each) onMain is complete as well. Both are atomic, so a call landing
                    // on a wrong thread would show as a lower count and not as a data race.
                    onMain += isMainThread() ? 1 : 0;
                    ++ran;
                });
            }
        });
    }
    // The workers only schedule; the calls must still arrive after the threads that made them have
    // ended.
    for (std::thread &w : workers)
        w.join();
    EXPECT_TRUE(sv::test::waitUntil([&] { return ran == 100; }));
    EXPECT_EQ(onMain, 100);
}

}  // namespace
