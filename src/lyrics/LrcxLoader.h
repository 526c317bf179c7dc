#pragma once
// Fetches one lyric file from the server into a folder of the session (1 the lyrics folder, 8
// the whole-page lyrics folder) and tells its owner the local path. The copy stays on disk, so
// a lyric fetched once is still there when the server cannot be reached: a failed fetch with a
// copy reports the copy as a success.
//
// Every call starts afresh: a running download is cancelled without calling back, so of two
// calls in quick succession only the second reports. Main thread; callbacks on the main thread.

#include <QObject>
#include <QString>

#include <functional>

class LyricDownload;

class LrcxLoader : public QObject {
    Q_OBJECT
public:
    using Success = std::function<void(const QString &path)>;
    using Failure = std::function<void()>;

    explicit LrcxLoader(QObject *parent = nullptr);
    ~LrcxLoader() override;   // cancels

    // The file is named by lyric::lyricFileName(url) in the session folder `lyricType`.
    void loadLyric(const QString &url, int lyricType, Success success, Failure failure);
    // Into the lyrics folder, without callbacks.
    void loadLyric(const QString &url);
    // Ends a running download without calling back.
    void cancelLoad();

    LyricDownload *request() const { return request_; }
    bool isLoading() const;

    // The song model's lyric fetch (its downloadLrcx): one loader per owner, made on first use
    // and kept as the owner's child; an empty address cancels the owner's running load.
    static void downloadLrcx(QObject *owner, const QString &url);

private:
    void setRequest(LyricDownload *request);
    LyricDownload *request_ = nullptr;
};
