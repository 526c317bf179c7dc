/*
 * Drives the child through one QProcess: process_ exists from launch until stop(), and port_ is
 * set only once the child has reported it. start() clears any earlier child, launches the binary
 * and polls its standard output for the ready line; a timeout or an early exit ends in stop().
 * stop() reads the exit code before it drops the process, since the code cannot be asked for
 * afterwards.
 */
#include "DevServerProcess.h"

#include "SignInArea.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

namespace sv::dev {

DevServerProcess::DevServerProcess() = default;

DevServerProcess::~DevServerProcess() {
    stop();
}

bool DevServerProcess::start(const QString &binaryPath, const QString &fixturesDir, double timeoutSeconds,
                             const QString &dataDir) {
    stop();
    QString data = dataDir;
    if (data.isEmpty()) {
        // Made once and kept across stop(), so a restart without a dataDir finds the state of the
        // run before.
        if (!ownData_)
            ownData_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sonvela-devdata-XXXXXX"));
        if (!ownData_->isValid())
            return false;
        data = ownData_->path();
    }
    exitCode_ = -1;
    process_ = std::make_unique<QProcess>();
    process_->setProgram(binaryPath);
    QStringList args{"--port", "0"};
    if (!fixturesDir.isEmpty())
        args << "--fixtures" << fixturesDir;
    args << "--data" << data;
    process_->setArguments(args);
    // The seeded accounts sign in with the password the tests know.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SV_DEV_PASSWORD"), QString::fromLatin1(SignInArea::kDefaultDevPassword));
    process_->setProcessEnvironment(environment);
    // Only standard error is passed through; standard output stays readable here, because the
    // ready line is looked for in it.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave its server running.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(QIODevice::ReadOnly);
    if (!process_->waitForStarted(int(timeoutSeconds * 1000))) {
        process_.reset();
        return false;
    }

    static const QRegularExpression kReady(QStringLiteral("^devserver listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    QElapsedTimer timer;
    timer.start();
    const qint64 limitMs = qint64(timeoutSeconds * 1000);
    while (timer.elapsed() < limitMs) {
        // Buffered lines are used up before the state is checked, so output from a child that has
        // just exited is still read.
        if (process_->canReadLine()) {
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            const QRegularExpressionMatch m = kReady.match(line);
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                return port_ > 0;
            }
            continue;
        }
        if (process_->state() != QProcess::Running)
            break;
        // Waits at most 100 ms a turn, and less near the end: with 30 ms left it waits 30. The
        // floor of 1 is needed because the limit may pass after the loop's check, and Qt takes a
        // wait of -1 as one without end.
        process_->waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, limitMs - timer.elapsed()))));
    }
    stop();
    return false;
}

void DevServerProcess::stop() {
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    // The state is checked too, because a child that outlasted even the kill has no exit to
    // report.
    exitCode_ = process_->exitStatus() == QProcess::NormalExit && process_->state() == QProcess::NotRunning
                    ? process_->exitCode()
                    : -1;
    process_.reset();
    port_ = 0;
}

bool DevServerProcess::isRunning() const {
    return process_ && process_->state() == QProcess::Running && port_ > 0;
}

qint64 DevServerProcess::pid() const {
    return isRunning() ? process_->processId() : 0;
}

int DevServerProcess::port() const {
    return port_;
}

QString DevServerProcess::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

int DevServerProcess::exitCode() const {
    return exitCode_;
}

}  // namespace sv::dev
