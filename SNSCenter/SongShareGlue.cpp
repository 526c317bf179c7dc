/*
 * Sends a song to the services chosen in its share bits and reports each outcome to the user.
 * postWeibo checks the bits and finds or creates the song's glue, share sends one message per
 * chosen service through the hub, and each answer comes back to onSNSAPI. The bits on the song are
 * the shared state: they select what is sent, each answer clears its own, and the hub is given up
 * when none of this glue's bits remain.
 */
#include "SongShareGlue.h"

#include "Account.h"
#include "ApiLog.h"
#include "KSNSCenter.h"
#include "KURL.h"
#include "SNSContent.h"
#include "Session.h"
#include "Song.h"
#include "StringCustom.h"
#include "WeiBo.h"

#include <QHash>

namespace {
// Each bit is 1 shifted left by the platform code, which onSNSAPI relies on to clear it: Sina
// Weibo has code 3, so its bit is 8.
constexpr int kSnsSharedBySong = 2 | 4 | 8 | 64;
constexpr int kSnsSharedByComposer = 16 | 32;
}  // namespace

SongShareGlue::SongShareGlue(Song *song) : QObject(song), song_(song) {}

// Defined here because the header only forward-declares KSNSCenter, and destroying the unique_ptr
// needs the complete type.
SongShareGlue::~SongShareGlue() = default;

QString SongShareGlue::localizedText(const QString &key) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Post Successfully"), QStringLiteral("发布成功")},
        {QStringLiteral("Send Tencent Zone Failed"), QStringLiteral("分享到QQ空间失败")},
        {QStringLiteral("Send Tencent Zone Successful"), QStringLiteral("已分享到QQ空间")},
        {QStringLiteral("Send Tencent WeiBo Failed"), QStringLiteral("分享到腾讯微博失败")},
        {QStringLiteral("Send Tencent WeiBo Successful"), QStringLiteral("已分享到腾讯微博")},
        {QStringLiteral("Send Sina WeiBo Failed"), QStringLiteral("分享到新浪微博失败")},
        {QStringLiteral("Send Sina WeiBo Successful"), QStringLiteral("已分享到新浪微博")},
        {QStringLiteral("Send Renren Failed"), QStringLiteral("分享到人人网失败")},
        {QStringLiteral("Send Renren Successful"), QStringLiteral("已分享到人人网")},
    };
    // A key without a translation comes back unchanged, so the caller still has text to show.
    return texts.value(key, key);
}

QString SongShareGlue::linkKey(int type, int wxScene) {
    switch (type) {
    case SNSPlatformQQ:
        return QStringLiteral("qqzone.fanchang.url");
    case SNSPlatformTencentWeibo:
        return QStringLiteral("qqweibo.fanchang.url");
    case SNSPlatformSinaWeibo:
        return QStringLiteral("sina.fanchang.url");
    case SNSPlatformWeChat:
        return wxScene == 1 ? QStringLiteral("wx_friends.fanchang.url") : QStringLiteral("wx_friend.fanchang.url");
    case SNSPlatformQQApp:
        return QStringLiteral("qq.fanchang.url");
    default:
        return QString();
    }
}

QString SongShareGlue::shareLink(const QString &baseURL, int type, const QString &fcid) {
    KURL url(baseURL);
    url.getParameter.set(QStringLiteral("sonvela"),
                         custom::base64EncodeXOR(QStringLiteral("fcid=%1&type=%2").arg(fcid, SNSCenter::typeToString(type))));
    return url.urlEncode();
}

QString SongShareGlue::shareLink(int type, const QString &fcid, const SNSContent &content) {
    // Only the two Weibo services use their own base address here. The others, Renren included,
    // share the QQ zone's, while the type inside the link still names the real platform.
    const QString key = linkKey(type == SNSPlatformTencentWeibo || type == SNSPlatformSinaWeibo ? type : int(SNSPlatformQQ));
    return shareLink(content.valueForKeyPath(key).toString(), type, fcid);
}

void SongShareGlue::postWeibo(Song *song, const QString &message) {
    if (!song)
        return;
    const int bits = song->snsChoise();
    // One composer bit is enough to leave the whole song alone: bits 18 (2 and 16) share nothing
    // here, while bits 10 (2 and 8) go on.
    if ((bits & kSnsSharedByComposer) || !(bits & kSnsSharedBySong))
        return;
    // Reusing the direct child keeps one glue per song, so a repeated post goes through the hub it
    // already has.
    SongShareGlue *glue = song->findChild<SongShareGlue *>(QString(), Qt::FindDirectChildrenOnly);
    if (!glue)
        glue = new SongShareGlue(song);
    glue->share(message);
}

void SongShareGlue::share(const QString &t) {
    Song *song = song_;
    if (!song)
        return;
    if (!hub_)
        hub_ = std::make_unique<KSNSCenter>(this);
    SNSContent content;
    Account *account = Session::sharedSession()->account();
    const std::shared_ptr<WeiBo> post = song->weibo();
    QString imageUrl = post ? post->cover_url_data() : QString();
    // A post without a cover, or a song without a post, falls back on the account's face picture.
    if (imageUrl.isEmpty() && account)
        imageUrl = account->face();
    const QString fcid = post ? post->fcid() : QString();
    const QString nick = account ? account->nickName() : QString();
    hub_->syncFromLocal();
    const std::pair<int, int> order[] = {{4, SNSPlatformTencentWeibo}, {8, SNSPlatformSinaWeibo}, {2, SNSPlatformQQ}, {64, SNSPlatformRenren}};
    // Read once before the loop, since onSNSAPI clears bits on the song as answers arrive. The
    // loop keeps to the services chosen at its start.
    const int bits = song->snsChoise();
    for (const auto &[bit, type] : order) {
        if (!(bits & bit))
            continue;
        const QString link = shareLink(type, fcid, content);
        const QString message = QStringLiteral("%1: \n%2 ( #Sonvela# 制作)").arg(t, link);
        // The Weibo services get only the text, which already contains the link, and a picture
        // address. The others also take a summary, a title and the link on its own.
        if (type == SNSPlatformTencentWeibo || type == SNSPlatformSinaWeibo) {
            hub_->sendMessage(type, message, imageUrl);
        } else {
            hub_->sendMessage(type, message, QStringLiteral("%1 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）").arg(nick),
                              nick + QStringLiteral(" - %1").arg(song->songName()), QImage(), imageUrl, QString(), link, 0);
        }
        apiLog(link);
    }
}

void SongShareGlue::onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) {
    (void)retValue;
    Song *song = song_;
    if (!song)
        return;
    static const QHash<int, std::pair<const char *, const char *>> keys = {
        {SNSPlatformQQ, {"Send Tencent Zone Failed", "Send Tencent Zone Successful"}},
        {SNSPlatformTencentWeibo, {"Send Tencent WeiBo Failed", "Send Tencent WeiBo Successful"}},
        {SNSPlatformSinaWeibo, {"Send Sina WeiBo Failed", "Send Sina WeiBo Successful"}},
        {SNSPlatformRenren, {"Send Renren Failed", "Send Renren Successful"}},
    };
    // A platform outside the table shows no toast, but its bit is still cleared below.
    if (keys.contains(platform)) {
        const auto &k = keys.value(platform);
        const QString text = localizedText(QLatin1String(isFailed ? k.first : k.second));
        const QString toastText = QStringLiteral("《%1》 %2").arg(song->songName(), text);
        SNSCenter::showToast(toastText);
    }
    // The range keeps the shift within a positive int. With bits 12, an answer from platform 3
    // clears 8 and leaves 4, so the hub stays for the Tencent answer.
    if (platform >= 0 && platform < 31)
        song->setSnsChoise(song->snsChoise() & ~(1 << platform));
    // Failures clear their bit just as successes do, so a failed service does not hold the hub.
    // After the release hub_ is null, and the next share makes a new hub.
    if (!(song->snsChoise() & kSnsSharedBySong) && hub_)
        hub_.release()->deleteLater();   // the answer is still on the hub's stack
}
