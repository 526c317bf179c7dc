#pragma once
// The app-wide notification centre: a notification has a name, an optional sender object
// (compared by identity) and a user-info value. Observers are weak: an observer whose owner
// was destroyed is never called again and is dropped. Removal waits for a handler of the removed
// registration that is running on another thread, so an owner may remove itself and then tear
// down what its handler uses (a handler must not wait for the thread that removes it).

#include "Value.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fnd {

struct Notification {
    QString name;
    const void *object = nullptr;
    Value userInfo;
};

class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Observes `name` (empty: every name) from `object` (nullptr: any sender). `owner` is weak.
    Token addObserver(QObject *owner, const QString &name, Handler handler, const void *object = nullptr);
    void removeObserver(Token token);
    void removeObserver(QObject *owner);                       // every registration of the owner
    void removeObserver(QObject *owner, const QString &name);  // the owner's registrations of that name

    // Delivers synchronously on the posting thread, to the observers registered at the time of
    // posting, in registration order.
    void post(const QString &name, const void *object = nullptr, const Value &userInfo = {});
    // Delivers on the main thread (now when already on it, else queued).
    void postOnMain(const QString &name, const void *object = nullptr, const Value &userInfo = {});

    int observerCount() const;

    NotificationCenter();
    ~NotificationCenter();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace fnd
