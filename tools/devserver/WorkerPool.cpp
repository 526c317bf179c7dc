/*
 * Hands jobs from callers to threads through one queue: enqueue adds a job and perhaps a thread,
 * and work takes jobs in arrival order. The queue, the thread list, the idle count and the stop
 * flag change only under mutex_, while jobs run outside it. After shutdown sets the flag, new jobs
 * are dropped but queued ones still run before the threads end.
 */
#include "WorkerPool.h"

#include <algorithm>

namespace sv::dev {

WorkerPool::WorkerPool(size_t threads, size_t maxThreads) : max_(std::max<size_t>(1, maxThreads)) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < std::clamp<size_t>(threads, 1, max_); ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
        // Every waiting thread already has a job of its own: one more thread, while allowed.
        if (jobs_.size() > idle_ && threads_.size() < max_)
            threads_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
}

void WorkerPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taken out under the lock but joined without it, since workers need it to finish. A
        // second call, as from the destructor, finds nothing to join.
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (std::thread &t : threads)
        t.join();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace sv::dev
