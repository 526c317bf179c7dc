/*
 * Passes timer ticks to a weakly held delegate and manages the owner's timer slot.
 */
#include "TimerSwap.h"

void TimerSwap::onTimerUpdate(fnd::Timer *timer) {
    if (TimerSwapDelegate *d = delegate_.get()) d->onTimerUpdate(timer);
}

void TimerSwap::startTimer(std::unique_ptr<fnd::Timer> &timer, const std::shared_ptr<TimerSwap> &swap) {
    closeTimer(timer);
    timer = std::make_unique<fnd::Timer>();
    fnd::Timer *raw = timer.get();
    timer->start(nullptr, kInterval, true, [swap, raw] { swap->onTimerUpdate(raw); });
}

void TimerSwap::closeTimer(std::unique_ptr<fnd::Timer> &timer) {
    if (!timer) return;
    // Stopped before it is freed, because the tick callback carries its raw pointer.
    timer->invalidate();
    timer.reset();
}
