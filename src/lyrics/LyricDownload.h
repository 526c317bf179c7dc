#pragma once
// One download of a lyric file into a local path: the file is written beside the target and put
// in its place only when the whole reply arrived with a 2xx status, so a failed or cancelled
// download never replaces the copy of an earlier fetch. Completion comes on the thread that
// started it (the main thread); a cancelled download calls nothing.
//
// Failures carry the URL-loading codes of the HTTP client (-1001 time-out, -1004 cannot
// connect, -1003 host not found, -1011 a reply status outside 200-299, -1103 too large, ...)
// and the reply's HTTP status code when there was a reply (0 otherwise).

#include "RequestError.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class LyricDownload : public QObject {
    Q_OBJECT
public:
    using Success = std::function<void(const QString &path)>;
    using Failure = std::function<void(const RequestError &error, int httpStatus)>;

    static constexpr qint64 kMaxBytes = 8ll * 1024 * 1024;   // larger replies fail with -1103
    static constexpr int kTimeoutSeconds = 15;               // without any data

    LyricDownload(const QUrl &url, const QString &targetPath, QObject *parent = nullptr);
    ~LyricDownload() override;   // cancels

    QUrl url() const { return url_; }
    QString targetPath() const { return target_; }
    // Starts the download once; later calls do nothing.
    void start(Success success, Failure failure);
    // Stops a running download without calling back; the target stays as it was.
    void cancel();
    bool isRunning() const;
    // The owner goes away but the fetch goes on, so the copy is there next time: the download
    // leaves its parent, calls nobody and deletes itself when done.
    void detach();

private:
    struct Impl;
    void finish();
    QUrl url_;
    QString target_;
    std::unique_ptr<Impl> d;
};
