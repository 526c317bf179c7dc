/*
 * Polls a condition while running pending work; a condition that already holds returns without a
 * single round.
 */
#include "BenchWait.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace bench {

bool spinUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        fnd::drainMainQueue();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Asked again, so a condition met in the last round still counts.
    return done();
}

}  // namespace bench
