#pragma once
// One post of the social feed: a new work, a forward, a comment (also forwarded) or a chorus
// invitation, with its author, counters and the recording it carries. Posts come from timelines,
// the home page and the reply to a finished upload; a screen may fetch one alone (refresh).
// It answers the player-item interface (pictures, names, URLs, file name, size check) for the
// shared player, the play lists and the item downloader, and keeps itself in caches (toDict).

#include "ModelProperty.h"
#include "RequestObj.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class Session;

class WeiBo : public RequestObj {
    Q_OBJECT
public:
    // Waiting caller of getVerifyCode: the post and whether asking for the size failed.
    using VerifyBlock = std::function<void(WeiBo *post, bool failed)>;

    explicit WeiBo(QObject *parent = nullptr);
    ~WeiBo() override;

    SV_PROPERTY(QString, tid, setTid)
    SV_PROPERTY(QString, uid, setUid)
    SV_PROPERTY(QString, username, setUsername)
    SV_PROPERTY(QString, content, setContent)
    SV_PROPERTY(int, type, setType)                 // 0 new, 1 forward, 2 comment, 3 both
    SV_PROPERTY(QString, replys, setReplys)
    SV_PROPERTY(QString, forwards, setForwards)
    SV_PROPERTY(QString, totid, setTotid)
    SV_PROPERTY(QString, nickname, setNickname)
    SV_PROPERTY(QString, realNickname, setRealNickname)
    SV_PROPERTY(QString, addtime, setAddtime)
    SV_PROPERTY(QString, from_string, setFrom_string)
    SV_PROPERTY(QString, is_vote, setIs_vote)
    SV_PROPERTY(QString, validate, setValidate)
    SV_PROPERTY(QString, gender_ta, setGender_ta)
    SV_PROPERTY(QString, face_url, setFace_url)
    SV_PROPERTY(QString, face, setFace)
    SV_PROPERTY(QString, face_small, setFace_small)
    SV_PROPERTY(QString, face_original, setFace_original)
    SV_PROPERTY(QString, level, setLevel)
    SV_PROPERTY(QString, levelName, setLevelName)
    SV_PROPERTY(int, gender, setGender)
    SV_PROPERTY(QString, auth, setAuth)
    SV_PROPERTY(QString, song_name, setSong_name)
    SV_PROPERTY(QString, song_singer, setSong_singer)
    SV_PROPERTY(QString, bzid, setBzid)
    SV_PROPERTY(QString, fcid, setFcid)
    SV_PROPERTY(bool, isVideo, setIsVideo)
    SV_PROPERTY(QString, real_content, setReal_content)
    SV_PROPERTY(QString, song_url, setSong_url)
    SV_PROPERTY(QString, singer_pic, setSinger_pic)
    SV_PROPERTY(QString, singer_pic_small, setSinger_pic_small)
    SV_PROPERTY(QString, singer_pic_big, setSinger_pic_big)
    SV_PROPERTY(QString, listenedCount, setListenedCount)
    SV_PROPERTY(QString, likedCount, setLikedCount)
    SV_PROPERTY(QString, fansCount, setFansCount)
    SV_PROPERTY(QString, hcCount, setHcCount)
    SV_PROPERTY(QString, favoriteCount, setFavoriteCount)
    SV_PROPERTY(bool, isInvited, setIsInvited)
    SV_PROPERTY(std::shared_ptr<WeiBo>, replyTo, setReplyTo)
    SV_PROPERTY(std::shared_ptr<WeiBo>, combinedBy, setCombinedBy)
    SV_PROPERTY(QString, verifyCode, setVerifyCode)
    SV_PROPERTY(QString, media_type, setMedia_type)
    SV_PROPERTY(bool, bCollectOrUnCollectSuc, setBCollectOrUnCollectSuc)
    SV_PROPERTY(bool, bFuncSuc, setBFuncSuc)
    SV_PROPERTY(VerifyBlock, codeBlock, setCodeBlock)

public:
    // The cover addresses: the stored value, else asked once from the static key and kept.
    QString cover_url();
    void setCover_url(const QString &url) { m_cover_url = url; }
    QString storedCoverURL() const { return m_cover_url; }
    QString cover_url_data();

    // ---- predicates ----
    bool hasSong() const { return !m_fcid.isEmpty(); }
    bool isValid() const;
    bool isDeleted() const;
    bool isTogether() const { return bool(m_combinedBy); }
    bool hasCover() { return !cover_url().isNull(); }
    bool isMe() const;
    bool isMale() const { return m_gender == 1; }
    bool isFemale() const { return m_gender == 2; }
    bool isFirst() const { return m_type == 0; }
    bool isForward() const { return m_type == 1; }
    bool isCollectChorus() const { return false; }
    bool isAuthAccount() const { return !m_auth.isEmpty(); }

    // ---- actions ----
    // 0 new, 1 forward, 2 comment, 3 comment and forward, 4 favourite, 5 unfavourite, 7 chorus
    // collect; other codes send the current API key again. This post is the one answered.
    void plzfWeiBo(Session *session, const QString &text, int type, WeiBo *weibo);
    void deleteWeibo(QObject *observer, fnd::Observable::Handler handler, void *context = nullptr);
    void favorite(QObject *observer, fnd::Observable::Handler handler, void *context = nullptr);
    void unfavorite(QObject *observer, fnd::Observable::Handler handler, void *context = nullptr);
    void collectWeibo(Session *session, bool isCollect);
    void like();
    void refresh();

    // ---- addresses (static keys) ----
    QString getSongUrl();
    QString getSongPic();
    QString play_url_data();
    QString getLevelImage(int size);

    // ---- player item ----
    QString singerName() const;
    QString singerName2() const;
    QString songName() const;
    QUrl songURL();
    QUrl lycURL();
    QUrl pictureURL();
    QString titleContent() const;
    QString playUid() const;
    QString extension() const;
    int filePathType() const { return 5; }
    QString localPath() const;
    bool hasLocalSong() const;
    void getVerifyCode(VerifyBlock block);
    bool verify(const QString &path);

    // ---- cache coding ----
    fnd::Value toDict() const;
    void fromDict(const fnd::Value &dict);
    std::shared_ptr<WeiBo> copy() const;

    bool afterRequest(int status) override;

    // The reply step on a decoded post object (a timeline element, a home-page element, the
    // "result" of a shown post). Runs on the parse queue.
    void fillFromPost(const fnd::Value &post);

    // The content parameters ("name=..&artist=..&fcid=..") as pairs; a piece without "=" is
    // skipped, a value holding "=" keeps the text up to the second "=".
    static fnd::Value contentParameters(const QString &content);

    // The first of the post, its answered post and its partner that carries a recording: what a
    // forward or comment plays and shows.
    const WeiBo *songPost() const;
    WeiBo *songPost();

    // The post whose listens, likes, comments and forwards a row of this post shows: a forward
    // or comment of a work carries no recording of its own, its listens and likes were moved
    // onto the work it answers, so it shows the work's counts; any other post shows its own.
    const WeiBo *countsPost() const;
    WeiBo *countsPost();

private:
    // Asks a static key with an addition (or none) and returns its address.
    QString staticURL(const QString &key, const fnd::Value &addition = fnd::Value());

    QString m_cover_url;
    QString m_cover_url_data;
};
