#include "RenderEvents.h"

#include <cerrno>

RenderEvents::RenderEvents(std::function<void(unsigned)> handler) : handler_(std::move(handler)) {
    sem_init(&sem_, 0, 0);
    thread_ = std::thread([this] { run(); });
}

RenderEvents::~RenderEvents() {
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
        while (sem_wait(&sem_) != 0 && errno == EINTR) {
        }
        if (quit_.load()) return;
        const unsigned bits = bits_.exchange(0, std::memory_order_acq_rel);
        if (bits && handler_) handler_(bits);
    }
}
