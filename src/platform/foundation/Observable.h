#pragma once
// Observation of an object's keys (the key-value observing the app uses on a request context's
// "status" and "process" and the session's "dprogress"/"uprogress").
//
// - Delivery is synchronous, on the thread that set the value, and happens on every set, even
//   when the value did not change.
// - Observers are weak: one whose QObject was destroyed is never called and is dropped.
// - Each registration carries a context pointer that comes back with the change.
// - removeObserver(observer, key) removes every registration of that observer for the key (a
//   double registration goes in one call); removeAllObservers() clears the object.
// - Removal waits for a handler of the removed registrations that is running on another thread,
//   so an owner may remove its observer and then tear down what the handler uses. (A handler
//   must therefore not wait for the thread that removes it.)

#include "Value.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace fnd {

class Observable;

struct KeyChange {
    const Observable *object = nullptr;  // the observed object
    QString key;
    Value newValue;
    void *context = nullptr;
};

class Observable {
public:
    using Handler = std::function<void(const KeyChange &)>;

    Observable();
    virtual ~Observable();
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    void addObserver(QObject *observer, const QString &key, Handler handler, void *context = nullptr);
    void removeObserver(QObject *observer, const QString &key);
    void removeObserver(QObject *observer);   // every key
    void removeAllObservers();
    int observationCount() const;             // live registrations
    bool isObservedBy(QObject *observer, const QString &key) const;

protected:
    // Setters call this after storing the value.
    void didChangeValueForKey(const QString &key, const Value &newValue);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace fnd
