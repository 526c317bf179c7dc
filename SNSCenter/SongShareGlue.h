#pragma once
// SongShareGlue: shares an uploaded work to the services its share-target bits chose (Tencent
// Weibo 4, Sina Weibo 8, QQ zone 2, Renren 64, in this order), each with a link back to the work,
// and shows one toast per answer ("《song》 outcome"). A work that also chose WeChat (16) or the
// QQ app (32) is left to the composer. The glue lives as a child of its song; its hub lives
// until every chosen service has answered.

#include "SNSDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class KSNSCenter;
class SNSContent;
class Song;

class SongShareGlue : public QObject, public SNSDelegate {
    Q_OBJECT
public:
    explicit SongShareGlue(Song *song);
    ~SongShareGlue() override;

    // postWeibo: shares `song` with the post text `message`.
    static void postWeibo(Song *song, const QString &message);
    // The link to a work for one platform: the configured base of that platform with the one
    // parameter "sonvela" = "fcid=<fcid>&type=<server name>" scrambled by the share key, then the
    // common query parameters.
    static QString shareLink(int type, const QString &fcid, const SNSContent &content);
    // The same on a base URL the caller chose (the composer's WeChat, QQ app and Renren links).
    static QString shareLink(const QString &baseURL, int type, const QString &fcid);
    // The share configuration's key of a platform's base URL: 1 "qqzone.fanchang.url",
    // 2 "qqweibo.fanchang.url", 3 "sina.fanchang.url", 4 "wx_friend.fanchang.url" (scene 0) or
    // "wx_friends.fanchang.url" (scene 1), 5 "qq.fanchang.url"; null for other codes.
    static QString linkKey(int type, int wxScene = 0);
    // The app's texts behind the toast keys ("Post Successfully", "Send Sina WeiBo Failed", ...).
    static QString localizedText(const QString &key);

    KSNSCenter *hub() const { return hub_.get(); }

    void onOAuth(int platform, bool isFailed) override { (void)platform; (void)isFailed; }
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;

private:
    void share(const QString &message);

    QPointer<Song> song_;
    std::unique_ptr<KSNSCenter> hub_;
};
