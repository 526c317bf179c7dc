#pragma once
// The go-between target of a screen's repeating 0.1 s timer: the timer keeps only the
// trampoline alive, and each tick goes on to a listener it does not own, so a screen that is
// closed while its timer runs can go away (its teardown stops the timer). Main thread only.

#include "Scheduler.h"
#include "WeakRef.h"

#include <memory>

class TimerSwapDelegate {
public:
    virtual ~TimerSwapDelegate() = default;
    virtual void onTimerUpdate(fnd::Timer *timer) = 0;
};

class TimerSwap {
public:
    static constexpr double kInterval = 0.1;

    TimerSwap() = default;
    TimerSwapDelegate *delegate() const { return delegate_.get(); }
    void setDelegate(TimerSwapDelegate *delegate) { delegate_ = delegate; }
    // Passes the tick on; with no listener it is dropped.
    void onTimerUpdate(fnd::Timer *timer);

    // The owner's timer: start() replaces a running timer (one timer at most), close() stops it.
    // The timer holds the trampoline, never the owner.
    static void startTimer(std::unique_ptr<fnd::Timer> &timer, const std::shared_ptr<TimerSwap> &swap);
    static void closeTimer(std::unique_ptr<fnd::Timer> &timer);

private:
    ui::WeakRef<TimerSwapDelegate> delegate_;
};
