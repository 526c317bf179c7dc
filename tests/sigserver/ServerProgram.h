#pragma once
// One of our server programs run as a child of the test, as scripts/run starts it: its standard
// output and error go to files of a folder of the test, and the test waits for its "listening"
// line. Started with fork and exec (not QProcess, which blinds the thread checker); a test that
// dies takes the child with it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class ServerProgram {
public:
    ServerProgram() = default;
    ~ServerProgram();   // stop()
    ServerProgram(const ServerProgram &) = delete;
    ServerProgram &operator=(const ServerProgram &) = delete;

    // Starts `binary` with `args` and waits for its "... listening on ...:PORT" line; false when
    // it exits or does not say so in time. `environment` ("NAME=VALUE" each) is added to the
    // test's own: keys go there, never on the command line. A program keeps its data in a folder
    // of this object's ($SV_SIGSERVER_DATA, $SV_DEVSERVER_DATA) unless told another; the same
    // one across restarts.
    bool start(const QString &binary, const QStringList &args) { return start(binary, {}, args); }
    bool start(const QString &binary, const QStringList &environment, const QStringList &args);
    // The most files the next start()'s program may have open (its soft and hard limit; the
    // inherited ones when 0).
    void limitFiles(int files) { fileLimit_ = files; }
    void stop();
    int port() const { return port_; }
    // How the last start()'s program ended when it exited before it listened (its exit code);
    // -1 otherwise.
    int exitCode() const { return exitCode_; }
    // Stops the running program where it is (SIGSTOP), or lets it go on (SIGCONT): while it is
    // held, the system still takes connections for it into its listening socket's backlog.
    void hold(bool on);
    // How many connections the system took for its listening port that it has not accepted yet.
    int waitingConnections() const;
    // What it wrote on standard error so far; waits until that holds `text`.
    QByteArray log() const;
    bool waitForLog(const QByteArray &text) const;

private:
    QByteArray read(const char *name) const;
    pid_t pid_ = -1;
    int port_ = 0;
    int fileLimit_ = 0;
    int exitCode_ = -1;
    QString folder_;
    QString data_;   // the programs' data, the same across starts
};
