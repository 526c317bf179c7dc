#pragma once
// fnd::Scheduler: the one scheduler behind every delayed call and timer of the app
// (performSelector:afterDelay: and its cancel, NSTimer). It runs on the main thread, driven by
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

using TaskId = std::uint64_t;

class Scheduler {
public:
    static Scheduler &instance();

    // Runs fn after `seconds` on the main thread. `owner` is weak: when it is destroyed the call
    // is dropped. `tag` groups calls for cancelPrevious (the selector of
    // cancelPreviousPerformRequestsWithTarget:selector:object:). Callable from any thread.
    TaskId afterDelay(QObject *owner, double seconds, std::function<void()> fn, const QString &tag = {});
    // Cancels the owner's pending calls: all of them, or those with the tag.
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
    void useTestClock(double wallStart = -1);   // -1: start at the real wall time
    void useRealClock();
    bool isTestClock() const;
    // Runs every call due within `seconds`, in order; returns how many ran.
    int advance(double seconds);
    // Drops every pending call (between tests).
    void reset();

private:
    Scheduler();
    struct Impl;
    std::unique_ptr<Impl> d;
    friend struct SchedulerAccess;
};

// Shorthands for the common calls.
inline TaskId afterDelay(QObject *owner, double seconds, std::function<void()> fn, const QString &tag = {}) {
    return Scheduler::instance().afterDelay(owner, seconds, std::move(fn), tag);
}
inline void cancelPrevious(QObject *owner) { Scheduler::instance().cancelPrevious(owner); }
inline void cancelPrevious(QObject *owner, const QString &tag) { Scheduler::instance().cancelPrevious(owner, tag); }
inline double wallTime() { return Scheduler::instance().wallTime(); }

// A one-shot or repeating timer whose target is weak (the role of TimerSwap): it never keeps its
// owner alive, and stops for good when the owner is destroyed. Destroying the Timer invalidates it.
class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Starts (or restarts) the timer: fn runs after `interval` seconds, then every `interval`
    // seconds when `repeats`. A repeating timer keeps its rhythm: each next fire is planned from
    // the previous deadline, not from when fn returned.
    void start(QObject *owner, double interval, bool repeats, std::function<void()> fn);
    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }
    // Runs fn now (NSTimer's fire); a one-shot timer is then invalidated.
    void fire();

private:
    void arm(double delay);
    QPointer<QObject> owner_;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = false;
    TaskId task_ = 0;
    std::shared_ptr<std::function<void()>> fn_;
    std::shared_ptr<bool> alive_;
};

}  // namespace fnd
