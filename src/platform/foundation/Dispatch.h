#pragma once
// Queues: the main queue (runs on the main thread's event loop), serial queues with a thread
// of their own, and a concurrent queue. Each task runs once; a queue that is destroyed first
// finishes the tasks it was given.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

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

// Wraps a deferred completion (an animation's end, a reply, a timer) so that it runs at most once,
// and only while `owner` lives. Completions name their owner this way instead of capturing a raw
// `this`, so one that fires late or twice never reaches a destroyed object.
template <class F>
auto weakly(QObject *owner, F fn) {
    return [guard = QPointer<QObject>(owner), ran = std::make_shared<bool>(false),
            fn = std::move(fn)](auto &&...args) mutable {
        if (!guard || *ran)
            return;
        *ran = true;
        fn(std::forward<decltype(args)>(args)...);
    };
}

// What a queue does with the tasks it holds when the program ends (stopBackgroundQueues): drops
// them (reads, decodes: nobody waits for them any more), or runs them first (writes of what a
// person keeps).
enum class AtProgramEnd { Drop, Finish };

class SerialQueue {
public:
    explicit SerialQueue(const QString &label = {}, AtProgramEnd atEnd = AtProgramEnd::Drop);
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
