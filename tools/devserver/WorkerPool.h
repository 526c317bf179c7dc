#pragma once
// The server's workers: a few threads that grow, up to a bound, while every one is busy, so a
// few clients that keep theirs (slow to send, or waiting on a long reply) do not make every
// other request (the health answer among them) wait behind them. Threads made once stay until
// shutdown.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sv::dev {

class WorkerPool : public httplib::TaskQueue {
public:
    WorkerPool(size_t threads, size_t maxThreads);
    ~WorkerPool() override;

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then ends every thread.
    void shutdown() override;

private:
    void work();

    const size_t max_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace sv::dev
