/*
 * Opens a pseudo-terminal pair in raw mode and gathers what arrives on the master side. The output
 * is kept in shown_ from one readUntil() to the next, so a later `done` judges the earlier output
 * too.
 */
#include "PseudoTerminal.h"

#include "TestSupport.h"

#include <QElapsedTimer>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sv::test {

PseudoTerminal::PseudoTerminal() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        // The destructor, isOpen() and readUntil() all take -1 to mean that there is no terminal.
        master_ = slave_ = -1;
        return;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slaveName_ = QString::fromLocal8Bit(name);
    termios mode{};
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
}

PseudoTerminal::~PseudoTerminal() {
    closeSlave();
    if (master_ >= 0)
        ::close(master_);
}

void PseudoTerminal::stopOutput() {
    if (slave_ >= 0)
        ::tcflow(slave_, TCOOFF);
}

void PseudoTerminal::closeSlave() {
    if (slave_ >= 0)
        ::close(slave_);
    // Lets the destructor call this again without closing a descriptor number that may have been
    // reused.
    slave_ = -1;
}

QByteArray PseudoTerminal::readUntil(const std::function<bool(const QByteArray &)> &done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(waitBound(seconds) * 1000);
    char buf[65536];
    // `done` is asked before any wait, so output that already satisfies it returns at once.
    while (master_ >= 0 && !done(shown_)) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd in{master_, POLLIN, 0};
        const int ready = ::poll(&in, 1, int(left));
        // The time left is worked out afresh each round, so signals do not stretch the limit.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;   // EIO: no writer holds the slave side any more
        shown_.append(buf, qsizetype(n));
    }
    return shown_;
}

}  // namespace sv::test
