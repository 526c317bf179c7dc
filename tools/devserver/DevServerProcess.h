#pragma once
// Runs sonvela-devserver as a child process for tests that want the server outside their own
// process: launches it on an ephemeral port, reads the port from its first output line, and
// stops it (SIGTERM, then SIGKILL) when stopped or destroyed.

#include <QString>
#include <QtGlobal>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace sv::dev {

class DevServerProcess {
public:
    DevServerProcess();
    ~DevServerProcess();   // stop()
    DevServerProcess(const DevServerProcess &) = delete;
    DevServerProcess &operator=(const DevServerProcess &) = delete;

    // Starts `binaryPath --port 0 --fixtures fixturesDir --data dataDir` (the seeded accounts'
    // password SignInArea::kDefaultDevPassword) and waits up to
    // `timeoutSeconds` for its "devserver listening on http://127.0.0.1:PORT" line. False when
    // the program cannot start, exits or stays silent (it is then killed). The child's log goes
    // to our stderr. Without a data folder the child keeps its state in a temporary folder of
    // this object (the same one across restarts), never in the user's own data folder.
    bool start(const QString &binaryPath, const QString &fixturesDir, double timeoutSeconds = 10.0,
               const QString &dataDir = QString());
    // Asks the server to exit, kills it when it does not within a few seconds. Idempotent.
    void stop();
    bool isRunning() const;
    int port() const;          // 0 when not running
    qint64 pid() const;        // the running program's process id; 0 when not running
    QString baseUrl() const;   // "http://127.0.0.1:PORT"
    // Exit code of the last stopped process; -1 when it crashed, was killed or never ran.
    int exitCode() const;

private:
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTemporaryDir> ownData_;
    int port_ = 0;
    int exitCode_ = -1;
};

}  // namespace sv::dev
