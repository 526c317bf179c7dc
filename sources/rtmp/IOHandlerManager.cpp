/*
 * Runs a select loop over the active handlers, a map by id, beside a set of dead ones waiting to
 * be deleted. Pulse asks each active handler what to watch, waits, dispatches events and
 * time-outs, and then runs the tasks that Post queued. A handler that ends moves from the map to
 * the set and stays allocated until DeleteDeadHandlers, which Pulse does not call itself. The task
 * queue has its own mutex and the shutdown flag is atomic; the two handler collections have no
 * lock.
 */
#include "IOHandlerManager.h"

#include "BaseProtocol.h"
#include "IOHandler.h"
#include "Logger.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

namespace {
struct State {
    std::map<uint32_t, IOHandler *> active;
    std::set<IOHandler *> dead;
    std::atomic<bool> shuttingDown{false}; // set from the thread that stops the loop
};
State &state() {
    static State s;
    return s;
}

// Reached from other threads. The eventfd lives as long as the process, so a Wake racing a
// shut-down never writes to a closed (or reused) descriptor.
struct Wakeup {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};
Wakeup &wakeup() {
    static Wakeup w;
    return w;
}

void drainWakeups() {
    uint64_t count;
    // The descriptor is non-blocking, so the read fails once the counter is empty and the loop
    // ends. Left unread, it would stay readable and every later select would return at once.
    while (::read(wakeup().fd, &count, sizeof count) > 0) {
    }
}

void runPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(wakeup().mutex);
        // Tasks run after the lock is released, so a task may call Post without deadlock. What it
        // posts lands in the fresh queue and runs in the next pass.
        tasks.swap(wakeup().tasks);
    }
    for (auto &task : tasks)
        task();
}
} // namespace

void IOHandlerManager::Wake() {
    uint64_t one = 1;
    if (wakeup().fd >= 0)
        (void)!::write(wakeup().fd, &one, sizeof one);
}

void IOHandlerManager::Post(std::function<void()> task) {
    {
        std::lock_guard lock(wakeup().mutex);
        wakeup().tasks.push_back(std::move(task));
    }
    // Comes after the push: a wake sent first could be drained by a pass that still finds the
    // queue empty, leaving the task to wait out the next time-out.
    Wake();
}

void IOHandlerManager::Initialize() { state().shuttingDown = false; }
void IOHandlerManager::Start() {}
void IOHandlerManager::SignalShutdown() {
    state().shuttingDown = true;
    Wake();
}

bool IOHandlerManager::RegisterIOHandler(IOHandler *handler) {
    // FD_SET on a descriptor outside 0 to FD_SETSIZE - 1 would write beyond the fd_set, so such a
    // handler is refused before Pulse can meet it.
    if (handler->GetFd() < 0 || handler->GetFd() >= FD_SETSIZE) {
        FATAL("descriptor %d cannot be watched by select", handler->GetFd());
        return false;
    }
    state().active[handler->GetId()] = handler;
    return true;
}

void IOHandlerManager::UnRegisterIOHandler(IOHandler *handler) {
    // The handler's destructor comes here, so neither collection keeps a pointer to a deleted
    // handler, whichever one it was in.
    state().active.erase(handler->GetId());
    state().dead.erase(handler);
}

void IOHandlerManager::EnqueueForDelete(IOHandler *handler) {
    if (!handler)
        return;
    state().active.erase(handler->GetId());
    // Being a set, it holds a handler queued twice just once, so it is deleted once.
    state().dead.insert(handler);
}

uint32_t IOHandlerManager::GetActiveHandlersCount() { return uint32_t(state().active.size()); }
uint32_t IOHandlerManager::GetDeadHandlersCount() { return uint32_t(state().dead.size()); }

bool IOHandlerManager::Pulse(int32_t timeoutMs) {
    State &s = state();
    if (s.shuttingDown)
        return false;
    if (timeoutMs < 0)
        timeoutMs = 0;
    fd_set readSet, writeSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    int wakeFd = wakeup().fd;
    int maxFd = -1;
    if (wakeFd >= 0 && wakeFd < FD_SETSIZE) {
        FD_SET(wakeFd, &readSet);
        maxFd = wakeFd;
    }
    for (auto &[id, h] : s.active) {
        if (h->WantsRead())
            FD_SET(h->GetFd(), &readSet);
        if (h->WantsWrite())
            FD_SET(h->GetFd(), &writeSet);
        maxFd = std::max(maxFd, h->GetFd());
    }
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int n = select(maxFd + 1, &readSet, &writeSet, nullptr, &tv);
    if (n < 0) {
        // A signal cut the wait short. The sets are not usable then, so the pass ends here, and
        // time-outs and posted tasks are left to the next one.
        if (errno == EINTR)
            return true;
        FATAL("select failed: %s", std::strerror(errno));
        return false;
    }
    if (n > 0 && wakeFd >= 0 && wakeFd < FD_SETSIZE && FD_ISSET(wakeFd, &readSet))
        drainWakeups();
    // Handlers may end others while running, so walk a snapshot of ids.
    std::vector<uint32_t> ids;
    ids.reserve(s.active.size());
    for (auto &[id, h] : s.active)
        ids.push_back(id);
    // Taken after the wait, so the time spent in select counts towards the time-outs.
    auto now = IOHandler::Clock::now();
    for (uint32_t id : ids) {
        auto it = s.active.find(id);
        // An earlier handler in this pass ended this one.
        if (it == s.active.end())
            continue;
        IOHandler *h = it->second;
        bool readable = n > 0 && FD_ISSET(h->GetFd(), &readSet);
        bool writable = n > 0 && FD_ISSET(h->GetFd(), &writeSet);
        bool ok = true;
        if (readable || writable)
            ok = h->OnEvent(readable, writable);
        if (ok)
            ok = h->CheckTimeouts(now);
        // A handler that left the active map during its own callbacks is not ended a second time.
        if (!ok && s.active.count(id)) {
            if (BaseProtocol *p = h->GetProtocol())
                p->EnqueueForDelete();
            EnqueueForDelete(h);
        }
    }
    // After the handlers: a task may close or open connections, and the next pass watches what
    // it left.
    runPosted();
    return true;
}

void IOHandlerManager::DeleteDeadHandlers() {
    State &s = state();
    while (!s.dead.empty()) {
        IOHandler *h = *s.dead.begin();
        // Taken out before the delete, and the first entry is looked up afresh each turn, because
        // a destructor may change the set.
        s.dead.erase(s.dead.begin());
        delete h;
    }
}

void IOHandlerManager::ShutdownIOHandlers() {
    State &s = state();
    // EnqueueForDelete erases the entry, so the map shrinks on each turn; an iterator kept across
    // the calls could be invalidated.
    while (!s.active.empty()) {
        IOHandler *h = s.active.begin()->second;
        if (BaseProtocol *p = h->GetProtocol())
            p->EnqueueForDelete();
        EnqueueForDelete(h);
    }
}

void IOHandlerManager::Shutdown() {
    ShutdownIOHandlers();
    DeleteDeadHandlers();
    // Declared before the lock and so destroyed after it is released: destructors of whatever the
    // tasks captured run without the mutex held.
    std::deque<std::function<void()>> unrun; // never to run: the loop is gone
    std::lock_guard lock(wakeup().mutex);
    unrun.swap(wakeup().tasks);
}
