#pragma once
// The weak proxy registered on a request context in place of the real observer: it forwards each
// change to its observer while that one lives, so a context never keeps a screen alive and a
// destroyed screen is never called.

#include "Observable.h"

#include <QObject>
#include <QPointer>

class ObserverSwap : public QObject {
    Q_OBJECT
public:
    ObserverSwap(QObject *observer, fnd::Observable::Handler handler);

    QObject *observer() const { return observer_.data(); }
    // Calls the handler when the observer still lives; returns whether it did.
    bool forward(const fnd::KeyChange &change) const;
    QString description() const;   // "%@, observer: %@"

private:
    QPointer<QObject> observer_;
    fnd::Observable::Handler handler_;
};
