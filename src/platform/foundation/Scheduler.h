#pragma once
// fnd::Scheduler: the one scheduler behind every delayed call and timer of the app
// (performSelector:afterDelay: and its cancel, NSTimer). Calls run on the main thread, driven by
// the Qt event loop with one single-shot QTimer armed for the next deadline.
//
// Tests switch it to a test clock: nothing then runs by itself, and advance(seconds) runs every
// call that falls due, in deadline order (ties in scheduling order), moving the clock to each
// deadline before it runs, so a day of 10-second polls takes microseconds of real time.
// wallTime() (the app's "now", seconds since 1970) moves with the test clock too.

#include <QPointer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fnd {

using TaskId = std::uint64_t;   // 0 is never a valid id

class Scheduler {
public:
    static Scheduler &instance();

    // Runs fn after `seconds` (negative counts as 0) on the main thread. `owner` is weak: when
    // it is destroyed the call is dropped; a null owner means the call has none and always runs.
    // `tag` groups calls for cancelPrevious (the selector of
    // cancelPreviousPerformRequestsWithTarget:selector:object:). Callable from any thread.
    TaskId afterDelay(QObject *owner, double seconds, std::function<void()> fn, const QString &tag = {});
    // Like afterDelay, at an absolute deadline on the now() clock (a past deadline runs at once).
    TaskId atTime(QObject *owner, double deadline, std::function<void()> fn, const QString &tag = {});
    // Cancels the owner's pending calls: all of them, or those with the tag. A null owner
    // cancels nothing (owner-less calls are cancelled by id).
    void cancelPrevious(QObject *owner);
    void cancelPrevious(QObject *owner, const QString &tag);
    void cancel(TaskId id);
    bool isPending(TaskId id) const;
    int pendingCount() const;

    // Monotonic seconds since the scheduler started (test clock: since the switch).
    double now() const;
    // Seconds since 1970: the real wall clock, or the test clock's wall time.
    double wallTime() const;

    // ---- test clock ----
    // Pending calls keep their remaining delays across a switch of clocks.
    void useTestClock(double wallStart = -1);   // -1: start at the real wall time
    void useRealClock();
    bool isTestClock() const;
    // Runs every call due within `seconds` (calls scheduled meanwhile included when they fall
    // due inside the window), in order; the clock ends `seconds` later. Returns how many ran.
    // Main thread only; on the real clock it does nothing and returns 0.
    int advance(double seconds);
    // Drops every pending call (between tests). The clock mode stays as it is.
    void reset();

private:
    struct Impl;
    Scheduler();
    ~Scheduler() = delete;   // lives until the process ends
    Impl *d;
};

// Shorthands for the common calls.
inline TaskId afterDelay(QObject *owner, double seconds, std::function<void()> fn, const QString &tag = {}) {
    return Scheduler::instance().afterDelay(owner, seconds, std::move(fn), tag);
}
inline void cancelPrevious(QObject *owner) { Scheduler::instance().cancelPrevious(owner); }
inline void cancelPrevious(QObject *owner, const QString &tag) { Scheduler::instance().cancelPrevious(owner, tag); }
inline double wallTime() { return Scheduler::instance().wallTime(); }

// A one-shot or repeating timer whose target is weak (the role of TimerSwap): it never keeps its
// owner alive, and stops for good when the owner is destroyed. Destroying the Timer invalidates
// it. Used on the main thread; it may be destroyed from inside its own function.
class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Starts (or restarts) the timer: fn runs after `interval` seconds, then every `interval`
    // seconds when `repeats`. A repeating timer keeps its rhythm: each next fire is planned from
    // the previous deadline, not from when fn returned; fires missed while the main thread was
    // busy are skipped, not run in a burst. A null owner: the timer runs until invalidated.
    void start(QObject *owner, double interval, bool repeats, std::function<void()> fn);
    // Starts again from now with the same owner, interval and function (after invalidate too).
    // Does nothing when the timer was never started or its owner is gone.
    void restart();
    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }
    // Runs fn now (NSTimer's fire) when the timer is valid; a one-shot timer is then
    // invalidated, a repeating one keeps its schedule.
    void fire();

private:
    void arm(double deadline);
    void tick();
    QPointer<QObject> owner_;
    bool hasOwner_ = false;
    double interval_ = 0;
    bool repeats_ = false;
    double deadline_ = 0;
    TaskId task_ = 0;
    std::shared_ptr<std::function<void()>> fn_;
};

}  // namespace fnd
