/*
 * Runs a worker thread that sleeps on a semaphore and passes event bits to a handler. post() adds
 * bits and wakes it; run() takes all bits in one exchange, so a bit posted twice before that
 * arrives once. With an idle function the sleep has a deadline.
 */
#include "RenderEvents.h"

#include <cerrno>
#include <ctime>

RenderEvents::RenderEvents(std::function<void(unsigned)> handler, std::function<void()> idle, double idleSeconds)
    : handler_(std::move(handler)), idle_(std::move(idle)), idleSeconds_(idleSeconds) {
    sem_init(&sem_, 0, 0);
    thread_ = std::thread([this] { run(); });
}

RenderEvents::~RenderEvents() {
    // Set before the post, so the woken thread sees it and leaves.
    quit_ = true;
    sem_post(&sem_);
    if (thread_.joinable()) thread_.join();
    sem_destroy(&sem_);
}

void RenderEvents::post(unsigned bits) {
    bits_.fetch_or(bits, std::memory_order_acq_rel);
    sem_post(&sem_);
}

void RenderEvents::run() {
    for (;;) {
        if (idle_) {
            timespec until;
            clock_gettime(CLOCK_REALTIME, &until);
            const long ns = long(idleSeconds_ * 1e9);
            until.tv_sec += ns / 1000000000L;
            until.tv_nsec += ns % 1000000000L;
            // Keeps nanoseconds below one second: 0.7 s plus 0.5 s becomes one second more and 0.2
            // s.
            if (until.tv_nsec >= 1000000000L) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000L;
            }
            int r;
            while ((r = sem_timedwait(&sem_, &until)) != 0 && errno == EINTR) {
            }
            if (quit_.load()) return;
            if (r != 0) {
                idle_();
                continue;
            }
        } else {
            while (sem_wait(&sem_) != 0 && errno == EINTR) {
            }
        }
        if (quit_.load()) return;
        const unsigned bits = bits_.exchange(0, std::memory_order_acq_rel);
        if (bits && handler_) handler_(bits);
    }
}
