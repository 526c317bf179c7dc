#pragma once
// One piece of audio: an accompaniment of the server's library, a recording made over it, a
// chorus part, or a song of the device's music library. It carries the server ids, the local
// file, the lyric and picture addresses, the transfer state and, for a recording, the post text
// and share targets. It is its own server model: it asks its details, downloads (resumable, with
// a size check) and uploads in resumable blocks, and it keeps itself in the session's song lists.
//
// Transfer status `m_status`: 0 new, 1 loading, 2 downloaded, 3 uploaded, 4 paused (stopped or
// failed; resumable), 5 mixed, 6 uploaded with its covers. `action`: 0 download, 1 details,
// 2 upload, 3 cover upload.

#include "ModelProperty.h"
#include "RequestObj.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class Session;
class SongDownload;
class WeiBo;

class Song : public RequestObj, public std::enable_shared_from_this<Song> {
    Q_OBJECT
public:
    enum Status { New = 0, Loading = 1, Downloaded = 2, Uploaded = 3, Paused = 4, Mixed = 5, AlbumUploaded = 6 };
    enum Action { Download = 0, Details = 1, Upload = 2, CoverUpload = 3 };

    // Pending answer of getVerifyCode: the song and whether its size is now known from a
    // recording's play information (true), or not (false).
    using VerifyBlock = std::function<void(Song *song, bool known)>;

    // ---- seams to the neighbouring subsystems ----
    // The toast queue of the shell (a transfer failure shows "下载伴奏失败", "上传作品失败" or
    // "上传封面失败"). Without a sink the text goes to the log.
    static void setToastSink(std::function<void(const QString &text)> sink);
    // The SNS glue's end hook (success toast and sharing of an upload); called with the post
    // text after every finished or failed request.
    static void setAPIFinishedHook(std::function<void(Song *song, const QString &message)> hook);
    // The lyric downloader of the lyrics subsystem: starts loading a lyric address (empty
    // address: cancel the running load).
    static void setLyricLoader(std::function<void(Song *song, const QString &lyricURL)> loader);

    explicit Song(QObject *parent = nullptr);
    ~Song() override;

    // A file URL becomes fileURL, any other URL the request address.
    void initWithURL(const QUrl &url);
    // The sing part of a chorus invitation: its accompaniment, lyric, the first singer's take
    // ("<fcid>.mp4") and face; type "mp4", marked as an invitation. Without an invitation only
    // the type and the mark are set (the caller then has nothing to download).
    void takeInvitation(WeiBo *invitation);
    std::shared_ptr<Song> copy() const;
    QString description() const;

    // ---- identity ----
    QString uid();                       // builds bzid[:fcid] when none is stored
    QString storedUid() const { return m_uid; }
    void setUid(const QString &uid);     // "123:45/abc" -> bzid 123, fcid 45
    QString realUID();

    SV_PROPERTY(QUrl, fileURL, setFileURL)
    SV_PROPERTY(QByteArray, rawData, setRawData)
    SV_PROPERTY(QString, bzid, setBzid)
    SV_PROPERTY(QString, hash, setHash)
    SV_PROPERTY(QString, singer, setSinger)
    SV_PROPERTY(QString, path, setPath)
    SV_PROPERTY(QString, type, setType)
    SV_PROPERTY(QString, name, setName)
    SV_PROPERTY(QString, singerPic_small, setSingerPic_small)
    SV_PROPERTY(QString, singerPic, setSingerPic)
    SV_PROPERTY(QString, singerPic_big, setSingerPic_big)
    SV_PROPERTY(QString, lyrcPath, setLyrcPath)
    SV_PROPERTY(QString, singCount, setSingCount)
    SV_PROPERTY(int, m_status, setM_status)
    SV_PROPERTY(qint64, size, setSize)
    SV_PROPERTY(QStringList, album_imgPaths, setAlbum_imgPaths)
    SV_PROPERTY(std::shared_ptr<WeiBo>, weibo, setWeibo)
    SV_PROPERTY(int, action, setAction)
    SV_PROPERTY(QString, m_messageContent, setM_messageContent)
    SV_PROPERTY(bool, isInvite, setIsInvite)
    SV_PROPERTY(QString, fcid, setFcid)
    SV_PROPERTY(float, quietTime, setQuietTime)
    SV_PROPERTY(QString, timeInfo, setTimeInfo)
    SV_PROPERTY(bool, isVideo, setIsVideo)
    SV_PROPERTY(int, blockSize, setBlockSize)
    SV_PROPERTY(QString, lyrcType, setLyrcType)
    SV_PROPERTY(int, snsChoise, setSnsChoise)
    SV_PROPERTY(VerifyBlock, codeBlock, setCodeBlock)
    SV_PROPERTY(QUrl, ipodSongURL, setIpodSongURL)

public:
    // ---- predicates ----
    bool isLoading() const { return m_m_status == Loading; }
    bool isUploaded() const { return m_m_status == Uploaded; }
    bool isMixed() const { return m_m_status == Mixed; }
    bool isPaused() const { return m_m_status == Paused; }
    // An upload whose server stopped answering: a block is being sent again (see sendRequests).
    bool isRetrying() const { return m_retrying; }
    bool isDownloaded() const;
    bool isAlbumUploaded() const;
    bool isSilence() const { return m_type == QLatin1String("silence"); }
    bool isTogether() const { return !m_fcid.isEmpty(); }
    // The local file path (empty without a file URL).
    QString filePath() const;

    // ---- cache coding ----
    fnd::Value toDict();
    void fromDict(const fnd::Value &dict);

    // ---- server calls ----
    void refresh(Session *session);
    // The address of the song's plain-text lyric on the server (the whole-page lyric).
    QString getWebLyrc();
    void getVerifyCode(VerifyBlock block);
    // After a download: false (and the file deleted) when a file is there and its size is not
    // the expected one; a song whose size is unknown (0 or less) accepts the file.
    bool verify(const QString &path);
    bool checkSize();
    void downloadLrcx();
    QString getLyrcURL() const { return m_lyrcPath; }
    // Starts (or resumes) the accompaniment download into the songs folder.
    void download(Session *session);
    // The resumable download itself: the file grows in "<file>.download" and becomes the file
    // once it is complete and of the expected size.
    void customDownload();
    void pauseLoad(Session *session);
    void reportStatus();

    // ---- upload ----
    // Starts or resumes the block upload of the recording at fileURL, with the post text.
    void upload(Session *session, const QString &message);
    void uploadAlbum();
    // An upload that failed only because the server stopped answering goes on by itself the
    // next time its row is shown: a work the server stored meanwhile ends as posted, the rest
    // sends what is missing. Anything else (a stop by the person, a refusal) is left as it is.
    void resumeAfterStall(Session *session);
    // The "time" parameter: the local file's modification time, local time "yyyyMMddHHmmss".
    QString fileTimeParameter() const;

    // ---- player item ----
    QString singerName() const { return m_singer; }
    QString singerName2() const { return m_singer; }
    QString songName() const { return m_name; }
    QString playUid() { return uid(); }
    QUrl songURL();
    QUrl lycURL() const { return m_lyrcPath.isNull() ? QUrl() : QUrl(m_lyrcPath); }
    bool isValid() const { return !m_path.isEmpty() || !m_fileURL.isEmpty(); }
    QUrl pictureURL() const;
    QString titleContent() const { return QStringLiteral("Sonvela - 一起唱"); }
    // The local file's extension: the server-given type when it is a plain extension (letters
    // and digits, at most 5), else "mp3", so a type can never name a path.
    QString extension() const;
    int filePathType() const { return 0; }

    // ---- request hooks ----
    void beforeRequest() override;
    void duringRequest() override;
    bool afterRequest(int status) override;
    void sendRequests(const KURLList &requests) override;
    // A single block goes through the block sender too, so it is sent again like any other.
    void sendRequest(const KURL &request) override;
    // How long the blocks of an upload are sent again while the server does not answer, counted
    // from the first block that went unanswered, and the pause before each new attempt.
    static constexpr double kStallPatience = 60.0;
    static constexpr double kStallRetryPause = 3.0;

    // The details reply on a decoded song entry (also used by the catalogue lists). Parse queue.
    void fillFromDetails(const fnd::Value &entry);
    // One request per block of `size` bytes of the file at `path` that `stored(index)` does not
    // report as stored: `form` plus "block" (index from 0) and "block_size", the block's byte
    // range as the file part "upfile". The last block holds the rest.
    static void appendBlockRequests(KURLList &list, const QString &url, const fnd::Value &form, const QString &path,
                                    qint64 size, qint64 blockSize, const std::function<bool(qint64)> &stored);
    // Progress from a block reply's bank ("1101" -> 0.75); negative when it has no bank.
    static double bankProgress(const fnd::Value &reply);

    // Called by the block sender with each block's reply text (before duringRequest).
    void setLastBlockReply(const QString &text) { m_lastBlockReply = text; }

private:
    void showToast(const QString &text);
    void finishDownload(bool ok, int code, qint64 totalFromServer);
    void saveInList(int cacheType);
    // Status 4 and the song saved with its progress, without touching the transfer.
    void pauseState();
    void endBlockList(std::uint64_t stamp);
    struct BlockList;
    void sendBlock(const KURLPtr &request, std::uint64_t stamp, const std::shared_ptr<BlockList> &list);
    bool retryBlock(const KURLPtr &request, std::uint64_t stamp, const std::shared_ptr<BlockList> &list,
                    const RequestError &platformError);
    void setRetrying(bool on);

    QString m_uid;
    bool m_retrying = false;
    bool m_stalledOut = false;
    QString m_lastBlockReply;
    std::unique_ptr<SongDownload> m_download;
};
