#include "Observable.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace fnd {

namespace {

struct Observation {
    QPointer<QObject> observer;
    bool weak = false;
    QString key;
    Observable::Handler handler;
    void *context = nullptr;
    std::atomic<bool> active{true};
    // Held while the handler runs: removal takes it once to wait for a call in progress on
    // another thread. Recursive, so a handler may remove its own registration.
    std::recursive_mutex calling;

    bool alive() const { return active.load(std::memory_order_acquire) && (!weak || !observer.isNull()); }
};

}  // namespace

struct Observable::Impl {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Observation>> list;

    // Removes the matching registrations, then waits until none of their handlers is still
    // running on another thread: once it returns, no handler of theirs runs again.
    template <class Pred>
    void removeIf(Pred pred) {
        std::vector<std::shared_ptr<Observation>> removed;
        {
            std::lock_guard lock(mutex);
            auto it = std::remove_if(list.begin(), list.end(), [&](const std::shared_ptr<Observation> &o) {
                if (pred(*o)) {
                    o->active.store(false, std::memory_order_release);
                    removed.push_back(o);
                    return true;
                }
                return false;
            });
            list.erase(it, list.end());
        }
        for (const auto &o : removed)
            std::lock_guard wait(o->calling);
    }
};

Observable::Observable() : d(std::make_unique<Impl>()) {}

Observable::~Observable() { removeAllObservers(); }

void Observable::addObserver(QObject *observer, const QString &key, Handler handler, void *context) {
    auto o = std::make_shared<Observation>();
    o->observer = observer;
    o->weak = observer != nullptr;
    o->key = key;
    o->handler = std::move(handler);
    o->context = context;
    std::lock_guard lock(d->mutex);
    d->list.push_back(std::move(o));
}

void Observable::removeObserver(QObject *observer, const QString &key) {
    d->removeIf([&](const Observation &o) { return o.weak && o.observer.data() == observer && o.key == key; });
}

void Observable::removeObserver(QObject *observer) {
    d->removeIf([&](const Observation &o) { return o.weak && o.observer.data() == observer; });
}

void Observable::removeAllObservers() {
    d->removeIf([](const Observation &) { return true; });
}

int Observable::observationCount() const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->list.begin(), d->list.end(), [](const auto &o) { return o->alive(); }));
}

bool Observable::isObservedBy(QObject *observer, const QString &key) const {
    std::lock_guard lock(d->mutex);
    return std::any_of(d->list.begin(), d->list.end(), [&](const auto &o) {
        return o->alive() && o->observer.data() == observer && o->key == key;
    });
}

void Observable::didChangeValueForKey(const QString &key, const Value &newValue) {
    std::vector<std::shared_ptr<Observation>> targets;
    bool sawDead = false;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &o : d->list) {
            if (!o->alive())
                sawDead = true;
            else if (o->key == key)
                targets.push_back(o);
        }
    }
    if (sawDead)
        d->removeIf([](const Observation &o) { return !o.alive(); });   // none of them can be running
    for (const auto &o : targets) {
        std::lock_guard running(o->calling);
        if (!o->alive())  // removed, or its observer destroyed, by an earlier callback
            continue;
        o->handler(KeyChange{this, key, newValue, o->context});
    }
}

}  // namespace fnd
