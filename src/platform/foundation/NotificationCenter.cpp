/*
 * Keeps a mutex-guarded list of registrations. A post copies the matching ones out under the lock
 * and calls their handlers without it, so a handler can add or remove observers or post again.
 * Removal clears a registration's active flag and takes it off the list, then waits on its calling
 * mutex; post checks the flag again under that same mutex, so a registration removed between the
 * copy and the call is skipped.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace fnd {

namespace {

// Held by shared pointer, so a post that has copied it can go on using it after it has left the
// list.
struct Registration {
    NotificationCenter::Token token = 0;
    QPointer<QObject> owner;
    bool weak = false;  // had an owner: dead owner means dead registration
    QString name;
    const void *object = nullptr;
    NotificationCenter::Handler handler;
    std::atomic<bool> active{true};
    // Held while the handler runs; removal takes it once to wait for a call in progress on another
    // thread (recursive: a handler may remove its own registration).
    std::recursive_mutex calling;

    bool alive() const { return active.load(std::memory_order_acquire) && (!weak || !owner.isNull()); }
};

}  // namespace

struct NotificationCenter::Impl {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> regs;
    Token nextToken = 1;

    // Once it returns, no handler of the removed registrations is running or runs again.
    template <class Pred>
    void removeIf(Pred pred) {
        std::vector<std::shared_ptr<Registration>> removed;
        {
            std::lock_guard lock(mutex);
            auto it = std::remove_if(regs.begin(), regs.end(), [&](const std::shared_ptr<Registration> &r) {
                if (pred(*r)) {
                    r->active.store(false, std::memory_order_release);
                    // Kept aside here because remove_if leaves unspecified values in the tail that
                    // erase then cuts off.
                    removed.push_back(r);
                    return true;
                }
                return false;
            });
            regs.erase(it, regs.end());
        }
        // The list lock is already released: waiting with it held would deadlock with a running
        // handler that calls back into the center.
        for (const auto &r : removed)
            std::lock_guard wait(r->calling);
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler,
                                                          const void *object) {
    auto r = std::make_shared<Registration>();
    r->owner = owner;
    // Recorded now, because later a QPointer whose owner died looks the same as one that never had
    // an owner.
    r->weak = owner != nullptr;
    r->name = name;
    r->object = object;
    r->handler = std::move(handler);
    std::lock_guard lock(d->mutex);
    r->token = d->nextToken++;
    d->regs.push_back(r);
    return r->token;
}

void NotificationCenter::removeObserver(Token token) {
    d->removeIf([&](const Registration &r) { return r.token == token; });
}

void NotificationCenter::removeObserver(QObject *owner) {
    // A null owner would otherwise match the registrations whose owner has died, since their
    // QPointer is null too.
    if (!owner)
        return;
    d->removeIf([&](const Registration &r) { return r.weak && r.owner.data() == owner; });
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name) {
    if (!owner)
        return;
    d->removeIf([&](const Registration &r) { return r.weak && r.owner.data() == owner && r.name == name; });
}

void NotificationCenter::post(const QString &name, const void *object, const Value &userInfo) {
    std::vector<std::shared_ptr<Registration>> targets;
    bool sawDead = false;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &r : d->regs) {
            if (!r->alive()) {
                sawDead = true;
                continue;
            }
            if ((r->name.isEmpty() || r->name == name) && (!r->object || r->object == object))
                targets.push_back(r);
        }
    }
    // Dead registrations are swept after the block above, because removeIf locks the same
    // non-recursive mutex.
    if (sawDead)
        d->removeIf([](const Registration &r) { return !r.alive(); });
    const Notification n{name, object, userInfo};
    for (const auto &r : targets) {
        // Posts from several threads take turns on one registration, while a handler that posts
        // its own notification again can re-enter on its thread.
        std::lock_guard running(r->calling);
        if (r->alive())  // removed or destroyed by an earlier observer of this post
            r->handler(n);
    }
}

void NotificationCenter::postOnMain(const QString &name, const void *object, const Value &userInfo) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        post(name, object, userInfo);
        return;
    }
    // The queued call holds copies of name and userInfo but only the bare pointers this and
    // object, so the center must still exist when it runs.
    QMetaObject::invokeMethod(
        app, [this, name, object, userInfo] { post(name, object, userInfo); }, Qt::QueuedConnection);
}

int NotificationCenter::observerCount() const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->regs.begin(), d->regs.end(), [](const auto &r) { return r->alive(); }));
}

}  // namespace fnd
