#include "Dispatch.h"
#include "BackgroundQueues.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace fnd {

namespace {

// The thread that loaded the program, for the time before (or without) a QCoreApplication.
const std::thread::id startThread = std::this_thread::get_id();

// The main queue: our own FIFO, so tasks from every thread run in the order they were posted
// and drainMainQueue can empty it directly. One wake-up event is posted per batch.
struct MainQueue {
    std::mutex m;
    std::deque<Task> tasks;
    bool wakePosted = false;
};

MainQueue &mainQueue() {
    static MainQueue *q = new MainQueue;   // never destroyed: workers may post late at exit
    return *q;
}

// Runs the tasks queued so far (not those they post); returns how many ran.
int runMainTasks() {
    MainQueue &q = mainQueue();
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(q.m);
        batch.swap(q.tasks);
        q.wakePosted = false;
    }
    for (Task &t : batch)
        t();
    return int(batch.size());
}

void nameThread(const QString &label) {
    if (label.isEmpty())
        return;
    // Linux limits thread names to 15 bytes.
    QByteArray name = label.toUtf8().left(15);
    pthread_setname_np(pthread_self(), name.constData());
}

}  // namespace

bool isMainThread() {
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == startThread;
}

void mainAsync(Task task) {
    if (!task)
        return;
    MainQueue &q = mainQueue();
    QCoreApplication *app = QCoreApplication::instance();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(q.m);
        q.tasks.push_back(std::move(task));
        // Without an application object the tasks wait for drainMainQueue.
        if (app && !q.wakePosted) {
            q.wakePosted = true;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(app, [] { runMainTasks(); }, Qt::QueuedConnection);
}

namespace {

// Hands `task` to a queue through `post` and blocks until it has run there.
void postAndWait(const std::function<void(Task)> &post, Task task) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    post([&] {
        task();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return done; });
}

}  // namespace

void mainSync(Task task) {
    if (!task)
        return;
    if (isMainThread()) {
        task();
        return;
    }
    postAndWait([](Task t) { mainAsync(std::move(t)); }, std::move(task));
}

void drainMainQueue() {
    if (!isMainThread())
        return;
    // Bounded, so a task that keeps posting itself cannot hang the caller.
    for (int round = 0; round < 1000; ++round) {
        int ran = runMainTasks();
        if (QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        std::lock_guard<std::mutex> lock(mainQueue().m);
        if (ran == 0 && mainQueue().tasks.empty())
            break;
    }
}

// ---------------------------------------------------------------------------------------------

// What serial and concurrent queues share: the task list and its threads. The threads hold the
// core by shared pointer, so a queue destroyed by one of its own tasks leaves them a valid core.
struct QueueCore {
    QString label;
    std::mutex m;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    int busy = 0;            // tasks being run
    bool stopping = false;   // the queue is destroyed: what is queued runs, then the threads end
    bool stopped = false;    // the program ends: what is queued is dropped, and so is anything later
    bool finishAtEnd = false;   // at the program's end what is queued runs first (AtProgramEnd::Finish)
    std::vector<std::thread::id> ids;
    std::mutex joinMutex;    // the threads are joined once, by the queue or by the program's end
    std::vector<std::thread> threads;

    static void loop(std::shared_ptr<QueueCore> self) {
        nameThread(self->label);
        std::unique_lock<std::mutex> lock(self->m);
        for (;;) {
            self->wake.wait(lock, [&] { return self->stopping || !self->tasks.empty(); });
            if (self->tasks.empty())
                break;   // stopping, and everything given has run
            Task t = std::move(self->tasks.front());
            self->tasks.pop_front();
            ++self->busy;
            lock.unlock();
            t();
            t = nullptr;   // captures go before the queue counts as idle
            lock.lock();
            --self->busy;
            if (self->busy == 0 && self->tasks.empty())
                self->idle.notify_all();
        }
    }

    bool isCurrent() {
        const auto me = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(m);
        return std::find(ids.begin(), ids.end(), me) != ids.end();
    }

    // False when the queue has stopped; the task is then destroyed unrun.
    bool post(Task task) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (stopped)
                return false;
            tasks.push_back(std::move(task));
        }
        wake.notify_one();
        return true;
    }

    void waitUntilIdle() {
        std::unique_lock<std::mutex> lock(m);
        idle.wait(lock, [&] { return tasks.empty() && busy == 0; });
    }

    // Tells the threads to end once what is queued has run; with `drop`, what is queued is
    // dropped instead, and so is anything given later (the task being run finishes).
    void stop(bool drop) {
        std::deque<Task> dropped;
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
            if (drop) {
                stopped = true;
                dropped.swap(tasks);
            }
        }
        wake.notify_all();
        dropped.clear();   // their captures go here, outside the lock
    }

    // Waits for the threads to end. `pumpMain`: the caller is the main thread, which runs
    // main-queue tasks while it waits, so a task waiting on the main thread (mainSync) can end.
    void join(bool pumpMain) {
        if (pumpMain) {
            std::unique_lock<std::mutex> lock(m);
            while (busy > 0 || !tasks.empty()) {
                lock.unlock();
                runMainTasks();
                lock.lock();
                idle.wait_for(lock, std::chrono::milliseconds(5), [&] { return busy == 0 && tasks.empty(); });
            }
        }
        const bool current = isCurrent();
        std::lock_guard<std::mutex> lock(joinMutex);
        for (std::thread &t : threads) {
            if (!t.joinable())
                continue;
            if (current)
                t.detach();   // destroyed by one of its own tasks: the thread finishes on its own
            else
                t.join();
        }
    }
};

namespace {

// Every live queue, so the program's end can stop them all before the application object and
// the statics their tasks use are gone. Never destroyed: queues may be made and destroyed late.
struct QueueRegistry {
    std::mutex m;
    std::vector<std::weak_ptr<QueueCore>> queues;
    bool ended = false;
};

QueueRegistry &queueRegistry() {
    static auto *r = new QueueRegistry;
    return *r;
}

// Starts `count` threads on `core`, unless the program's end has come: the queue then starts
// stopped, and drops what it is given.
void startQueue(const std::shared_ptr<QueueCore> &core, const QString &label, int count) {
    core->label = label;
    {
        QueueRegistry &r = queueRegistry();
        std::lock_guard<std::mutex> lock(r.m);
        if (r.ended) {
            core->stopped = core->stopping = true;
            return;
        }
        r.queues.erase(std::remove_if(r.queues.begin(), r.queues.end(), [](const auto &q) { return q.expired(); }),
                       r.queues.end());
        r.queues.push_back(core);
    }
    std::lock_guard<std::mutex> lock(core->m);   // the ids are set before any task can ask
    std::lock_guard<std::mutex> joinLock(core->joinMutex);
    for (int i = 0; i < count; ++i) {
        core->threads.emplace_back(&QueueCore::loop, core);
        core->ids.push_back(core->threads.back().get_id());
    }
}

}  // namespace

void stopBackgroundQueues() {
    std::vector<std::shared_ptr<QueueCore>> live;
    {
        QueueRegistry &r = queueRegistry();
        std::lock_guard<std::mutex> lock(r.m);
        r.ended = true;
        for (const auto &q : r.queues)
            if (auto core = q.lock())
                live.push_back(std::move(core));
        r.queues.clear();
    }
    // Every queue drops its work before any is waited for: a task finished meanwhile must not
    // let another queue start on what it holds. A queue of writes runs what it holds first.
    for (const auto &core : live)
        core->stop(!core->finishAtEnd);
    const bool onMain = isMainThread();
    for (const auto &core : live)
        core->join(onMain);
    // Its threads have ended: what it is given from now on is dropped, as on every other queue.
    for (const auto &core : live)
        if (core->finishAtEnd)
            core->stop(true);
}

// ---------------------------------------------------------------------------------------------

struct SerialQueue::Impl : QueueCore {};

SerialQueue::SerialQueue(const QString &label, AtProgramEnd atEnd) : d(std::make_shared<Impl>()) {
    d->finishAtEnd = atEnd == AtProgramEnd::Finish;
    startQueue(d, label, 1);
}

SerialQueue::~SerialQueue() {
    d->stop(false);
    d->join(false);
}

void SerialQueue::async(Task task) {
    if (task)
        d->post(std::move(task));
}

namespace {

// Tells a waiting sync when its task is gone from the queue, run or dropped at the program's end.
struct SyncWait {
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    bool ran = false;
};

struct SyncNotice {
    explicit SyncNotice(std::shared_ptr<SyncWait> w) : wait(std::move(w)) {}
    SyncNotice(const SyncNotice &) = delete;
    SyncNotice &operator=(const SyncNotice &) = delete;
    std::shared_ptr<SyncWait> wait;
    ~SyncNotice() {
        std::lock_guard<std::mutex> lock(wait->m);
        wait->over = true;
        wait->cv.notify_all();
    }
};

}  // namespace

void SerialQueue::sync(Task task) {
    if (!task)
        return;
    if (isCurrent()) {
        task();
        return;
    }
    auto wait = std::make_shared<SyncWait>();
    auto notice = std::make_shared<SyncNotice>(wait);
    d->post([&task, wait, notice = std::move(notice)] {
        task();
        std::lock_guard<std::mutex> lock(wait->m);
        wait->ran = true;
    });
    std::unique_lock<std::mutex> lock(wait->m);
    wait->cv.wait(lock, [&] { return wait->over; });
    if (!wait->ran) {
        // The queue stopped at the program's end: its thread is gone, so the caller runs it.
        lock.unlock();
        task();
    }
}

bool SerialQueue::isCurrent() const {
    return d->isCurrent();
}

void SerialQueue::waitUntilIdle() {
    if (isCurrent())
        return;   // waiting for ourselves would never end
    d->waitUntilIdle();
}

QString SerialQueue::label() const {
    return d->label;
}

// ---------------------------------------------------------------------------------------------

struct ConcurrentQueue::Impl {
    std::shared_ptr<QueueCore> core = std::make_shared<QueueCore>();   // shared with the threads
};

ConcurrentQueue::ConcurrentQueue(int threads, const QString &label) : d(std::make_unique<Impl>()) {
    startQueue(d->core, label, std::max(threads, 1));
}

ConcurrentQueue::~ConcurrentQueue() {
    d->core->stop(false);
    d->core->join(false);
}

void ConcurrentQueue::async(Task task) {
    if (task)
        d->core->post(std::move(task));
}

void ConcurrentQueue::waitUntilIdle() {
    d->core->waitUntilIdle();
}

}  // namespace fnd
