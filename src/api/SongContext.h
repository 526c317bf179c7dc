#pragma once
// The request context a screen observes: `status` (0 idle, 1 sent, 3 finished, 4 failed) and
// `process` (0 to 1, progress of a multi-block request). Every set notifies the observers
// synchronously on the setting thread, also when the value does not change. Observers are held
// through weak ObserverSwap proxies.

#include "Observable.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class ObserverSwap;
class Session;

class SongContext : public fnd::Observable {
public:
    SongContext();
    explicit SongContext(Session *session);   // the session is not used
    ~SongContext() override;

    int status() const { return status_.load(); }
    void setStatus(int status);
    float process() const { return process_.load(); }
    void setProcess(float process);

    // Wraps the observer in a new proxy and registers it for the key path with the context
    // value; each call registers a new proxy.
    void addObserver(QObject *observer, const QString &keyPath, fnd::Observable::Handler handler,
                     void *context = nullptr);
    // Unregisters every proxy of that observer (a double registration goes in one call).
    void removeObserver(QObject *observer);
    void removeAllObservers();
    int observerCount() const;

private:
    std::atomic<int> status_{0};
    std::atomic<float> process_{0.f};
    std::vector<std::shared_ptr<ObserverSwap>> observers_;
};
