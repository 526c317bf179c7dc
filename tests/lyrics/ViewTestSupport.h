#pragma once
// Helpers of the lyric view and loader tests: lyric files on disk, the app log read back, and
// a window to put views in.

#include <QString>
#include <QStringList>

#include <string>

namespace lyrictest {

// Writes `content` to a fresh file `name` under the test's temporary folder; returns its path.
QString writeFile(const QString &name, const std::string &content);
QString readFile(const QString &path);

// Collects the app log's lines (decoded) written while it lives: standard error goes to a file.
class AppLogCapture {
public:
    AppLogCapture();
    ~AppLogCapture();
    AppLogCapture(const AppLogCapture &) = delete;
    AppLogCapture &operator=(const AppLogCapture &) = delete;
    QStringList lines();   // the decoded app log lines so far

private:
    int savedFd_ = -1;
    QString path_;
};

}  // namespace lyrictest
