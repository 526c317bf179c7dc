/*
 * Publishes a request's status and progress to observers, each wrapped in a proxy that this object
 * keeps in a list and registers with the base class. The values are atomic, but the list has no
 * lock, so adding and removing observers needs outside ordering.
 */
#include "SongContext.h"

#include "ObserverSwap.h"

#include <algorithm>

SongContext::SongContext() { observers_.reserve(10); }

SongContext::SongContext(Session *) : SongContext() {}

SongContext::~SongContext() { removeAllObservers(); }

void SongContext::setStatus(int status) {
    // Stored before the notice, so a handler that calls status() already reads the new value.
    status_.store(status);
    didChangeValueForKey(QStringLiteral("status"), fnd::Value(status));
}

void SongContext::setProcess(float process) {
    process_.store(process);
    didChangeValueForKey(QStringLiteral("process"), fnd::Value(double(process)));
}

void SongContext::addObserver(QObject *observer, const QString &keyPath, fnd::Observable::Handler handler,
                              void *context) {
    auto swap = std::make_shared<ObserverSwap>(observer, std::move(handler));
    observers_.push_back(swap);
    // The proxy is the registered observer. The registration shares it, so a handler that
    // removes its own observation mid-notice still finishes on a live proxy.
    ObserverSwap *raw = swap.get();
    fnd::Observable::addObserver(
        raw, keyPath, [swap](const fnd::KeyChange &change) { swap->forward(change); }, context);
}

void SongContext::removeObserver(QObject *observer) {
    // The predicate also unregisters: remove_if tests each proxy once, so each match is
    // unregistered exactly once, before erase drops the list's share of it.
    auto it = std::remove_if(observers_.begin(), observers_.end(), [&](const std::shared_ptr<ObserverSwap> &s) {
        if (s->observer() != observer)
            return false;
        fnd::Observable::removeObserver(s.get());
        return true;
    });
    observers_.erase(it, observers_.end());
}

void SongContext::removeAllObservers() {
    for (auto &s : observers_)
        fnd::Observable::removeObserver(s.get());
    observers_.clear();
}

int SongContext::observerCount() const {
    // Proxies whose observer is gone stay in the list until removed, but are not counted.
    return int(std::count_if(observers_.begin(), observers_.end(),
                             [](const std::shared_ptr<ObserverSwap> &s) { return s->observer() != nullptr; }));
}
