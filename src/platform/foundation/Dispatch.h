#pragma once
// Queues: the main queue (runs on the main thread's event loop), serial queues with a thread
// of their own, and a concurrent queue. Each task runs once; a queue that is destroyed first
// finishes the tasks it was given.

#include <QString>

#include <functional>
#include <memory>

namespace fnd {

using Task = std::function<void()>;

bool isMainThread();

// Posts to the main thread's event loop; callable from any thread. Tasks run in posting order.
void mainAsync(Task task);
// Runs on the main thread and waits for it (after the tasks posted before it); runs at once when
// already on the main thread. The main thread must not be waiting for the caller.
void mainSync(Task task);
// Tests: on the main thread, runs posted main-queue tasks (and other pending events) until none
// is left.
void drainMainQueue();

class SerialQueue {
public:
    explicit SerialQueue(const QString &label = {});
    ~SerialQueue();   // runs what is queued, then joins the thread (a task may destroy its own queue)
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(Task task);
    void sync(Task task);        // runs on the queue's thread and waits; runs at once when called from it
    bool isCurrent() const;      // true on this queue's thread
    void waitUntilIdle();        // returns when the queue is empty and idle (at once on its own thread)
    QString label() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;   // shared with the thread, which may outlive a queue destroyed by its own task
};

// Runs tasks side by side on up to `threads` threads (the event log's operation queue).
class ConcurrentQueue {
public:
    explicit ConcurrentQueue(int threads = 4, const QString &label = {});
    ~ConcurrentQueue();
    ConcurrentQueue(const ConcurrentQueue &) = delete;
    ConcurrentQueue &operator=(const ConcurrentQueue &) = delete;

    void async(Task task);
    void waitUntilIdle();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace fnd
