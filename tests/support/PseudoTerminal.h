#pragma once
// A terminal for a test's child process: a pseudo-terminal in raw mode, so bytes pass unchanged.
// The child writes to the slave side; the test reads what the terminal shows from the master
// side, or leaves it unread to play a terminal that stops reading.

#include <QByteArray>
#include <QString>

#include <functional>

namespace sv::test {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    // The slave side's device path (/dev/pts/N): what a process writing to it names as its
    // descriptor's target.
    QString slaveName() const { return slaveName_; }
    // Stops the terminal's output as Ctrl-S does: writers to the slave side wait (or, without
    // blocking, are refused) from then on. Called while the test's copy of the slave side is open.
    void stopOutput();
    // Closes the test's own copy of the slave side, once the child holds its own: the master side
    // then reads an end when every writer is gone.
    void closeSlave();

    // Reads what the terminal shows until `done` holds for all shown so far, every writer let go
    // of the terminal, or waitBound(seconds) pass; gives all shown since the terminal was opened.
    QByteArray readUntil(const std::function<bool(const QByteArray &)> &done, double seconds);

private:
    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    QByteArray shown_;
};

}  // namespace sv::test
