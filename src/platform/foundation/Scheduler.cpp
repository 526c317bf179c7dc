/*
 * Keeps delayed calls in one queue sorted by deadline and runs them from a Qt timer or, on the
 * test clock, from advance(). Scheduling and cancelling change the queue and its two indexes
 * together under one mutex. The calls themselves run with the mutex released, so they may schedule
 * or cancel others. When a new call becomes the earliest, the Qt timer is moved, on the main
 * thread. Timer builds on this: it holds the id of its pending call and, when repeating, plans the
 * next one before running its function.
 */
#include "Scheduler.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fnd {

namespace {

struct Entry {
    // Turns null when the object is destroyed, while ownerKey keeps the address; together they
    // tell a call whose owner died from one that never had an owner.
    QPointer<QObject> owner;
    const QObject *ownerKey = nullptr;   // identity for cancel; null when the call has no owner
    QString tag;
    std::function<void()> fn;
};

// Ordered by deadline, then by id: ids grow with every call, so ties keep scheduling order.
using Key = std::pair<double, TaskId>;
using Queue = std::map<Key, Entry>;

double realWall() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

struct Scheduler::Impl {
    mutable std::mutex m;
    Queue queue;
    // Holds the deadline half of each queue key, so a call known only by its id is found without a
    // scan. It must change whenever the queue does.
    std::unordered_map<TaskId, double> deadlineOf;
    std::unordered_map<const QObject *, std::unordered_set<TaskId>> byOwner;
    // Owners whose destruction we listen to (one connection each, kept while they live).
    std::unordered_set<const QObject *> watched;
    TaskId lastId = 0;

    bool testClock = false;
    double testNow = 0;
    double testWallBase = 0;
    // Real deadlines count from here on the steady clock, so a change of the system's wall time
    // does not shift them.
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    QTimer *timer = nullptr;   // main thread only
    // True while a rearm is posted to the main thread, so a burst of calls from other threads
    // posts one, not many.
    std::atomic<bool> rearmPosted{false};

    double realNow() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double nowLocked() const { return testClock ? testNow : realNow(); }

    // Takes the entry out of every index; the caller destroys it outside the lock, since a
    // function's captures may run code of their own when destroyed.
    Entry takeLocked(Queue::iterator it) {
        Entry e = std::move(it->second);
        TaskId id = it->first.second;
        deadlineOf.erase(id);
        if (e.ownerKey) {
            auto o = byOwner.find(e.ownerKey);
            if (o != byOwner.end()) {
                o->second.erase(id);
                if (o->second.empty())
                    byOwner.erase(o);
            }
        }
        queue.erase(it);
        return e;
    }

    void removeIdsLocked(const std::vector<TaskId> &ids, std::vector<Entry> &trash) {
        for (TaskId id : ids) {
            // An id that has already run or been cancelled is no longer here, so cancelling it
            // again does nothing.
            auto d = deadlineOf.find(id);
            if (d == deadlineOf.end())
                continue;
            auto it = queue.find(Key(d->second, id));
            if (it != queue.end())
                trash.push_back(takeLocked(it));
        }
    }

    // Moves every deadline by the same amount (a switch of clocks keeps remaining delays).
    void rebaseLocked(double shift) {
        Queue moved;
        // The keys of a map cannot be changed in place, so the queue is rebuilt. Equal shifts keep
        // the order, and ids stay the same.
        for (auto &kv : queue) {
            Key k(kv.first.first + shift, kv.first.second);
            deadlineOf[k.second] = k.first;
            moved.emplace(k, std::move(kv.second));
        }
        queue.swap(moved);
    }

    TaskId schedule(QObject *owner, double deadline, bool relative, std::function<void()> fn,
                    const QString &tag);
    void ownerDestroyed(const QObject *key);
    void requestRearm();
    void rearm();
    void runDue();
};

TaskId Scheduler::Impl::schedule(QObject *owner, double when, bool relative, std::function<void()> fn,
                                 const QString &tag) {
    if (!fn)
        return 0;
    bool watch = false;
    bool front = false;
    TaskId id;
    {
        std::lock_guard<std::mutex> lock(m);
        // The delay becomes a deadline under the same lock that guards the clock, so a switch of
        // clocks cannot fall between reading the time and queueing the call.
        double deadline = relative ? nowLocked() + (when > 0 ? when : 0) : when;
        // NaN compares false with every number and would break the ordering of the map, so such a
        // call is due now.
        if (std::isnan(deadline))
            deadline = nowLocked();
        id = ++lastId;
        Entry e;
        e.owner = owner;
        e.ownerKey = owner;
        e.tag = tag;
        e.fn = std::move(fn);
        auto it = queue.emplace(Key(deadline, id), std::move(e)).first;
        deadlineOf.emplace(id, deadline);
        if (owner) {
            byOwner[owner].insert(id);
            // True only for an owner not yet watched, so a second call for the same owner adds no
            // second connection.
            watch = watched.insert(owner).second;
        }
        front = it == queue.begin();
    }
    if (watch) {
        QObject::connect(owner, &QObject::destroyed, [this, owner]() { ownerDestroyed(owner); });
    }
    // The timer is armed for the earliest deadline whenever anything is pending; only a new
    // earliest call needs it moved.
    if (front)
        requestRearm();
    return id;
}

void Scheduler::Impl::ownerDestroyed(const QObject *key) {
    std::vector<Entry> trash;
    {
        std::lock_guard<std::mutex> lock(m);
        // The address is forgotten as well: a later object may be created at the same place and
        // needs a connection of its own.
        watched.erase(key);
        auto o = byOwner.find(key);
        if (o == byOwner.end())
            return;
        std::vector<TaskId> ids(o->second.begin(), o->second.end());
        removeIdsLocked(ids, trash);
    }
}

void Scheduler::Impl::requestRearm() {
    if (isMainThread()) {
        rearm();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !rearmPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            app,
            [this]() {
                // Cleared before rearm() reads the queue, so a call added after that read can post
                // another rearm instead of relying on this one.
                rearmPosted = false;
                rearm();
            },
            Qt::QueuedConnection);
    }
}

void Scheduler::Impl::rearm() {
    bool armed = false;
    double delay = 0;
    {
        std::lock_guard<std::mutex> lock(m);
        // On the test clock the timer is stopped, which leaves advance() as the one thing that
        // runs calls.
        if (!testClock && !queue.empty()) {
            armed = true;
            delay = queue.begin()->first.first - realNow();
        }
    }
    if (!armed || !QCoreApplication::instance()) {
        if (timer)
            timer->stop();
        return;
    }
    if (!timer) {
        timer = new QTimer();   // lives on the main thread until the process ends
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this]() { runDue(); });
    }
    // Round up so the timer never wakes before the deadline.
    double ms = delay > 0 ? std::ceil(delay * 1000.0) : 0;
    // A delay of 0.0123 s becomes 13 ms. One longer than INT_MAX milliseconds, about 24.8 days, is
    // cut short; runDue() then finds nothing due and arms the timer for the rest.
    timer->start(ms > double(INT_MAX) ? INT_MAX : int(ms));
}

void Scheduler::Impl::runDue() {
    // Calls scheduled while this batch runs wait for the next turn of the event loop, so a call
    // that re-arms itself with no delay cannot starve everything else.
    TaskId limit;
    {
        std::lock_guard<std::mutex> lock(m);
        limit = lastId;
    }
    for (;;) {
        Entry e;
        {
            std::lock_guard<std::mutex> lock(m);
            if (testClock || queue.empty())
                break;
            auto it = queue.begin();
            // The batch ends at the first call that is not due yet or is newer than limit. Due
            // calls queued behind a newer one are picked up after the final rearm(), which then
            // uses a delay of 0.
            if (it->first.first > realNow() || it->first.second > limit)
                break;
            e = takeLocked(it);
        }
        // ownerDestroyed() can remove only queued entries, so an owner that died after its entry
        // was taken is noticed here.
        if (e.ownerKey && !e.owner)
            continue;
        // Keep the timer armed while the call runs, in case it spins a nested event loop.
        rearm();
        e.fn();
    }
    rearm();
}

// ---------------------------------------------------------------------------------------------

Scheduler::Scheduler() : d(new Impl) {}

Scheduler &Scheduler::instance() {
    // Never destroyed: owners may outlive static destruction order, and their destruction
    // still reaches the scheduler.
    static Scheduler *s = new Scheduler;
    return *s;
}

TaskId Scheduler::afterDelay(QObject *owner, double seconds, std::function<void()> fn, const QString &tag) {
    return d->schedule(owner, seconds, true, std::move(fn), tag);
}

TaskId Scheduler::atTime(QObject *owner, double deadline, std::function<void()> fn, const QString &tag) {
    return d->schedule(owner, deadline, false, std::move(fn), tag);
}

void Scheduler::cancelPrevious(QObject *owner) {
    if (!owner)
        return;
    std::vector<Entry> trash;
    std::lock_guard<std::mutex> lock(d->m);
    auto o = d->byOwner.find(owner);
    if (o == d->byOwner.end())
        return;
    // Copied first, because removing the entries erases ids from this very set and finally the set
    // itself.
    std::vector<TaskId> ids(o->second.begin(), o->second.end());
    d->removeIdsLocked(ids, trash);
    // trash is destroyed after the lock is released (declared first).
}

void Scheduler::cancelPrevious(QObject *owner, const QString &tag) {
    if (!owner)
        return;
    std::vector<Entry> trash;
    std::lock_guard<std::mutex> lock(d->m);
    auto o = d->byOwner.find(owner);
    if (o == d->byOwner.end())
        return;
    std::vector<TaskId> ids;
    for (TaskId id : o->second) {
        auto it = d->queue.find(Key(d->deadlineOf[id], id));
        if (it != d->queue.end() && it->second.tag == tag)
            ids.push_back(id);
    }
    d->removeIdsLocked(ids, trash);
}

void Scheduler::cancel(TaskId id) {
    std::vector<Entry> trash;
    std::lock_guard<std::mutex> lock(d->m);
    d->removeIdsLocked({id}, trash);
}

bool Scheduler::isPending(TaskId id) const {
    std::lock_guard<std::mutex> lock(d->m);
    // A call leaves this index before it runs, so it already sees its own id as not pending.
    return d->deadlineOf.count(id) != 0;
}

int Scheduler::pendingCount() const {
    std::lock_guard<std::mutex> lock(d->m);
    return int(d->queue.size());
}

double Scheduler::now() const {
    std::lock_guard<std::mutex> lock(d->m);
    return d->nowLocked();
}

double Scheduler::wallTime() const {
    std::lock_guard<std::mutex> lock(d->m);
    // With a base of 1000, advancing the test clock by 60 seconds gives 1060.
    return d->testClock ? d->testWallBase + d->testNow : realWall();
}

void Scheduler::useTestClock(double wallStart) {
    {
        std::lock_guard<std::mutex> lock(d->m);
        // Read before the flag changes, since nowLocked() picks its clock by that flag.
        double old = d->nowLocked();
        d->testClock = true;
        d->testNow = 0;
        d->testWallBase = wallStart < 0 ? realWall() : wallStart;
        // The test clock starts at 0: if the old clock stood at 50, a call due at 53 moves to 3
        // and is still 3 seconds away.
        d->rebaseLocked(-old);
    }
    d->requestRearm();   // stops the real timer
}

void Scheduler::useRealClock() {
    {
        std::lock_guard<std::mutex> lock(d->m);
        if (!d->testClock)
            return;
        double old = d->testNow;
        d->testClock = false;
        // With the test clock at 10 and the real one at 60 the shift is 50, so a call due at 13
        // moves to 63.
        d->rebaseLocked(d->realNow() - old);
    }
    d->requestRearm();
}

bool Scheduler::isTestClock() const {
    std::lock_guard<std::mutex> lock(d->m);
    return d->testClock;
}

int Scheduler::advance(double seconds) {
    double target;
    {
        std::lock_guard<std::mutex> lock(d->m);
        if (!d->testClock)
            return 0;
        // The end of the window is fixed before anything runs. From 0, advance(25) with a poll
        // that schedules itself again after 10 seconds runs it at 10 and 20, leaves the clock at
        // 25 and returns 2.
        target = d->testNow + (seconds > 0 ? seconds : 0);
    }
    int ran = 0;
    for (;;) {
        Entry e;
        {
            std::lock_guard<std::mutex> lock(d->m);
            // Checked on each round, because a call may switch back to the real clock or empty the
            // queue.
            if (!d->testClock || d->queue.empty())
                break;
            auto it = d->queue.begin();
            double deadline = it->first.first;
            if (deadline > target)
                break;
            // An overdue call runs at the current time; the clock is never set back to its
            // deadline.
            if (deadline > d->testNow)
                d->testNow = deadline;
            e = d->takeLocked(it);
        }
        if (e.ownerKey && !e.owner)
            continue;
        e.fn();
        ++ran;
    }
    std::lock_guard<std::mutex> lock(d->m);
    // A call that itself used advance() may have moved the clock past target, and that later time
    // stands.
    if (d->testClock && d->testNow < target)
        d->testNow = target;
    return ran;
}

void Scheduler::reset() {
    Queue dropped;
    {
        std::lock_guard<std::mutex> lock(d->m);
        dropped.swap(d->queue);
        d->deadlineOf.clear();
        // The watched set is left alone: the connections to living owners still exist, and
        // clearing it would connect those owners a second time.
        d->byOwner.clear();
    }
    d->requestRearm();
}

// ---------------------------------------------------------------------------------------------

Timer::~Timer() {
    invalidate();
}

void Timer::start(QObject *owner, double interval, bool repeats, std::function<void()> fn) {
    invalidate();
    owner_ = owner;
    // owner_ reads null both when no owner was given and when the owner has died; this flag tells
    // the two apart.
    hasOwner_ = owner != nullptr;
    interval_ = interval > 0 ? interval : 0;
    // A repeating timer with no interval would spin; like NSTimer, use a tenth of a millisecond.
    if (repeats && interval_ < 0.0001)
        interval_ = 0.0001;
    repeats_ = repeats;
    fn_ = fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
    if (fn_)
        arm(Scheduler::instance().now() + interval_);
}

void Timer::restart() {
    invalidate();
    // invalidate() leaves the function and interval in place, which is what makes a restart
    // possible after it.
    if (fn_ && (!hasOwner_ || owner_))
        arm(Scheduler::instance().now() + interval_);
}

void Timer::arm(double deadline) {
    if (hasOwner_ && !owner_)
        return;
    // Kept as the planned time, from which tick() works out the next one, so a late run does not
    // shift the rhythm.
    deadline_ = deadline;
    task_ = Scheduler::instance().atTime(owner_.data(), deadline, [this]() { tick(); });
}

void Timer::tick() {
    task_ = 0;
    // Hold the function: it may destroy this Timer (or restart it with another one).
    std::shared_ptr<std::function<void()>> fn = fn_;
    // The next run is planned before the function is called, so the function can stop it with
    // invalidate(), and no member is touched after the function returns.
    if (repeats_) {
        double now = Scheduler::instance().now();
        double next = deadline_ + interval_;
        // Example: interval 10, deadline 100, now 135. The plain next time, 110, has passed;
        // floor(35 / 10) + 1 is 4, so the next run is at 140, and 110, 120 and 130 are skipped.
        if (next <= now)
            next = deadline_ + interval_ * (std::floor((now - deadline_) / interval_) + 1);
        arm(next);
    }
    (*fn)();
}

void Timer::invalidate() {
    if (task_) {
        Scheduler::instance().cancel(task_);
        task_ = 0;
    }
}

bool Timer::isValid() const {
    if (!task_ || (hasOwner_ && !owner_))
        return false;
    return Scheduler::instance().isPending(task_);
}

void Timer::fire() {
    // A one-shot timer is no longer valid inside its own function, so calling fire() from there
    // does nothing.
    if (!isValid())
        return;
    std::shared_ptr<std::function<void()>> fn = fn_;
    // Done before the call, so that a restart made by the function is not cancelled afterwards.
    if (!repeats_)
        invalidate();
    (*fn)();
}

}  // namespace fnd
