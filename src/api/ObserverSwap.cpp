/*
 * Pairs a handler with a weakly held observer. The QPointer turns null when the observer is
 * destroyed, and forwarding checks it on each change.
 */
#include "ObserverSwap.h"

ObserverSwap::ObserverSwap(QObject *observer, fnd::Observable::Handler handler)
    : observer_(observer), handler_(std::move(handler)) {}

bool ObserverSwap::forward(const fnd::KeyChange &change) const {
    // An empty handler is refused too, since calling an empty std::function throws.
    if (observer_.isNull() || !handler_)
        return false;
    handler_(change);
    return true;
}

QString ObserverSwap::description() const {
    QString target = observer_.isNull() ? QStringLiteral("(null)")
                                        : QString::asprintf("<%s: %p>", observer_->metaObject()->className(),
                                                            static_cast<void *>(observer_.data()));
    return QString::asprintf("<ObserverSwap: %p>, observer: ", static_cast<const void *>(this)) + target;
}
