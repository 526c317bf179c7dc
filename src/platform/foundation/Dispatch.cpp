#include "Dispatch.h"

#include <QCoreApplication>
#include <QThread>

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

struct SerialQueue::Impl {
    QString label;
    std::mutex m;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    bool running = false;   // a task is being run
    bool stopping = false;
    std::thread::id threadId;
    std::thread thread;

    static void loop(std::shared_ptr<Impl> self) {
        nameThread(self->label);
        std::unique_lock<std::mutex> lock(self->m);
        for (;;) {
            self->wake.wait(lock, [&] { return self->stopping || !self->tasks.empty(); });
            if (self->tasks.empty())
                break;   // stopping, and everything given has run
            Task t = std::move(self->tasks.front());
            self->tasks.pop_front();
            self->running = true;
            lock.unlock();
            t();
            t = nullptr;   // captures go before the queue counts as idle
            lock.lock();
            self->running = false;
            if (self->tasks.empty())
                self->idle.notify_all();
        }
    }
};

SerialQueue::SerialQueue(const QString &label) : d(std::make_shared<Impl>()) {
    d->label = label;
    std::lock_guard<std::mutex> lock(d->m);   // threadId is set before any task can ask
    d->thread = std::thread(&Impl::loop, d);
    d->threadId = d->thread.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (isCurrent())
        d->thread.detach();   // destroyed by one of its own tasks: the thread finishes on its own
    else
        d->thread.join();
}

void SerialQueue::async(Task task) {
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->tasks.push_back(std::move(task));
    }
    d->wake.notify_one();
}

void SerialQueue::sync(Task task) {
    if (!task)
        return;
    if (isCurrent()) {
        task();
        return;
    }
    postAndWait([this](Task t) { async(std::move(t)); }, std::move(task));
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == d->threadId;
}

void SerialQueue::waitUntilIdle() {
    if (isCurrent())
        return;   // waiting for ourselves would never end
    std::unique_lock<std::mutex> lock(d->m);
    d->idle.wait(lock, [&] { return d->tasks.empty() && !d->running; });
}

QString SerialQueue::label() const {
    return d->label;
}

// ---------------------------------------------------------------------------------------------

struct ConcurrentQueue::Impl {
    QString label;
    std::mutex m;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    int busy = 0;   // tasks being run
    bool stopping = false;
    std::vector<std::thread> threads;

    void loop() {
        nameThread(label);
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty())
                break;
            Task t = std::move(tasks.front());
            tasks.pop_front();
            ++busy;
            lock.unlock();
            t();
            t = nullptr;
            lock.lock();
            --busy;
            if (busy == 0 && tasks.empty())
                idle.notify_all();
        }
    }
};

ConcurrentQueue::ConcurrentQueue(int threads, const QString &label) : d(std::make_unique<Impl>()) {
    d->label = label;
    if (threads < 1)
        threads = 1;
    d->threads.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        d->threads.emplace_back([impl = d.get()] { impl->loop(); });
}

ConcurrentQueue::~ConcurrentQueue() {
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->stopping = true;
    }
    d->wake.notify_all();
    for (std::thread &t : d->threads)
        t.join();
}

void ConcurrentQueue::async(Task task) {
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->tasks.push_back(std::move(task));
    }
    d->wake.notify_one();
}

void ConcurrentQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(d->m);
    d->idle.wait(lock, [&] { return d->tasks.empty() && d->busy == 0; });
}

}  // namespace fnd
