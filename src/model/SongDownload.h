#pragma once
// The resumable download of one accompaniment file. The bytes go straight to "<target>.download"
// as they arrive (never the whole file in memory); a later start asks the server for the rest
// with a Range request and appends. When the transfer ends the partial file becomes the target
// only if its size is the expected one (the song's size, else the size the server announced);
// a short file is kept for the next resume, a file longer than announced is deleted.
//
// Failures carry the platform's URL-loading codes (-1001 time-out, -1004 cannot connect, -1005
// connection lost, -1011 bad server reply, -1103 larger than announced, -999 cancelled).

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class SongDownload : public QObject {
    Q_OBJECT
public:
    // received / total bytes (total 0 when unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // code 0 on success; `total` is the size the server announced (0 when it did not).
    using Finished = std::function<void(int code, qint64 total)>;

    SongDownload(const QString &url, const QString &target, qint64 expectedSize, int timeoutSeconds,
                 QObject *parent = nullptr);
    ~SongDownload() override;

    void start(Progress progress, Finished finished);
    // Stops the transfer; nothing is reported. The partial file stays for a resume.
    void cancel();
    bool isRunning() const;

    static QString partialPath(const QString &target) { return target + QStringLiteral(".download"); }
    // Lets the file grow elsewhere than next to its target (before start()).
    void setPartialFile(const QString &path);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void end(int code);

    struct Impl;
    std::unique_ptr<Impl> d;
};
