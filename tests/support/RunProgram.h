#pragma once
// Starting the programs the tests lean on (ffmpeg, ffprobe, espeak-ng, our own tools).

#include <QStringList>

#include <functional>

class QByteArray;

namespace sv::test {

// Runs `program` (looked up on PATH) with `args` and waits for it; returns its exit code, or -1
// when it could not start or did not exit normally. What it writes to standard output and error
// lands in `out` and `err` when given, and in the test's own output otherwise. `env` ("NAME=value"
// each) adds to or replaces variables of the test's own environment for the child alone.
//
// Tests start programs through this, not QProcess: once QProcess has started a child, Thread-
// Sanitizer no longer sees the locks the starting thread takes, and every queue hand-over after
// it reads as a race.
int runProgram(const QString &program, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr,
               const QStringList &env = {});

// Runs `body` in a forked copy of the test process, which then exits with 0, and waits for it;
// returns the raw wait status (WIFSIGNALED and the like read it), or -1 when it could not fork.
int runInChild(const std::function<void()> &body);

// Waits for the child process `pid` to end, at most waitBound(seconds); one that outlives the
// bound is killed and collected. Its raw wait status, or -1 when it was killed for it (or is no
// child of the caller).
int waitForChild(int pid, double seconds);

}  // namespace sv::test
