#include "Notification.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Dispatch.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "ParserItem.h"

#include <mutex>
#include <optional>

namespace {
const QString kNotify = QStringLiteral("content.notify.notify2");
const QString kUnread = QStringLiteral("content.pm.unreadinfo");
const QString kSns = QStringLiteral("content.user.snsnotification");
Notification *g_sharedNotification = nullptr;
}  // namespace

// What a reply said, kept until the main thread applies it.
struct Notification::Pending {
    std::mutex mutex;
    bool ready = false;
    bool all = false;   // the main and SNS polls: every server counter; else only the PM count
    int at = 0, reply = 0, fans = 0, fanchang = 0, gift = 0, apply = 0, sina = 0, qqweibo = 0;
    int total = 0;
    int interval = 10;
};

Notification::Notification() : pending_(std::make_shared<Pending>()) { installRow(); }

Notification *Notification::sharedNotification() {
    if (!g_sharedNotification)
        g_sharedNotification = new Notification();
    return g_sharedNotification;
}

void Notification::resetShared() {
    delete g_sharedNotification;
    g_sharedNotification = nullptr;
}

void Notification::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("Notification"),
        [](ParseArgs &args) {
            auto *self = static_cast<Notification *>(args.model);
            if (args.key == kNotify) {
                fnd::Value q = fnd::Value::dictionary();
                q.set("mod", "user");
                q.set("code", "notify");
                q.setFloat(self->latitude, QStringLiteral("lat"));
                q.setFloat(self->longitude, QStringLiteral("lon"));
                args.request->getParameter = q;
            } else if (args.key == kUnread) {
                args.request->getParameter.set("code", "unreadinfo");
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<Notification *>(args.model);
            const fnd::Value &d = args.dict;
            auto &p = *self->pending_;
            std::lock_guard lock(p.mutex);
            if (args.key == kNotify || args.key == kSns) {
                const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
                p.all = true;
                p.fans = int(r.integerForKey("fans"));
                p.reply = int(r.integerForKey("reply"));
                p.at = int(r.integerForKey("at"));
                p.fanchang = int(r.integerForKey("fanchang"));
                p.gift = int(r.integerForKey("gift"));
                p.apply = int(r.integerForKey("apply"));
                p.sina = int(r.contains("sina") ? r.integerForKey("sina") : d.integerForKey("sina"));
                p.qqweibo = int(r.contains("qqweibo") ? r.integerForKey("qqweibo") : d.integerForKey("qqweibo"));
            } else if (args.key == kUnread) {
                p.all = false;
                p.total = int(d.integerForKey("total"));
            } else {
                p.all = false;
                p.total = -1;
            }
            const int interval = int(d.integerForKey("interval"));
            p.interval = interval == 0 ? 10 : interval;
            p.ready = true;
        });
    Q_UNUSED(installed);
}

void Notification::refresh() { doAPI(kNotify); }
void Notification::getPrivateMessageNotification() { doAPI(kUnread); }
void Notification::getSNSNotification() { doAPI(kSns); }

QString Notification::changeIntegerToString(int value) {
    if (value < 99)
        return QString::asprintf("%d", value);
    return QString::asprintf("%d+", 99);
}

QString Notification::stringFromTrendsInfoCount() const {
    return changeIntegerToString(intNewAtMeCount + intNewCommentMe + intNewFriendWeiboCount + newPrivateMessage);
}

QString Notification::stringFromThirdPlatformInfoCount() const {
    return changeIntegerToString(intNewSinaWBFriends + intNewTencentWBFriends);
}

QString Notification::stringFromAccountInfoCount() const {
    return changeIntegerToString(intNewFansCount + intNewGiftCount);
}

QString Notification::stringFromNewRenrenCount() {
    if (intNewRenrenFriends > 99)
        intNewRenrenFriends = 99;
    return QString::number(intNewRenrenFriends);
}

int Notification::totalCount() const {
    return intNewAtMeCount + intNewCommentMe + intNewFansCount + intNewFriendWeiboCount + intNewSinaWBFriends +
           intNewTencentWBFriends + newPrivateMessage + intNewRenrenFriends + intNewGiftCount;
}

bool Notification::isHaveDongTaiInfoCount() const {
    return intNewAtMeCount + intNewCommentMe + intNewFriendWeiboCount + newPrivateMessage > 0;
}

bool Notification::isHaveThirdPlatformInfoCount() const { return intNewSinaWBFriends + intNewTencentWBFriends > 0; }

void Notification::postNotification() {
    fnd::Value badges = fnd::Value::array();
    badges.append(stringFromTrendsInfoCount());
    badges.append(stringFromThirdPlatformInfoCount());
    badges.append(stringFromAccountInfoCount());
    fnd::Value indexs = fnd::Value::array({fnd::Value("1"), fnd::Value("2"), fnd::Value("3")});
    fnd::Value info = fnd::Value::dictionary();
    info.set("badges", badges);
    info.set("indexs", indexs);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("NewNotification"), sharedNotification(), info);
}

bool Notification::afterRequest(int status) {
    RequestObj::afterRequest(status);
    Pending p;
    {
        std::lock_guard lock(pending_->mutex);
        p.ready = pending_->ready;
        p.all = pending_->all;
        p.at = pending_->at, p.reply = pending_->reply, p.fans = pending_->fans, p.fanchang = pending_->fanchang;
        p.gift = pending_->gift, p.apply = pending_->apply, p.sina = pending_->sina, p.qqweibo = pending_->qqweibo;
        p.total = pending_->total;
        p.interval = pending_->interval;
        pending_->ready = false;
    }
    if (status != 3) {
        apiLog(QStringLiteral("NewLoopInformation afterRequest error"));
        return false;
    }
    if (p.ready) {
        if (p.all) {
            intNewFansCount = p.fans;
            intNewCommentMe = p.reply;
            intNewAtMeCount = p.at;
            intNewFriendWeiboCount = p.fanchang;
            intNewGiftCount = p.gift;
            intNewApplyFamilyCount = p.apply;
            intNewSinaWBFriends = p.sina;
            intNewTencentWBFriends = p.qqweibo;
        } else if (p.total >= 0) {
            newPrivateMessage = p.total;
        }
        interval = p.interval;
    }
    postNotification();
    return false;
}

void Notification::clearOne(int &counter) {
    counter = 0;
    postNotification();
}

void Notification::clearFromNewAtMeCount() { clearOne(intNewAtMeCount); }
void Notification::clearFromFromNewCommentMe() { clearOne(intNewCommentMe); }
void Notification::clearFromNewFriendWeiboCouont() { clearOne(intNewFriendWeiboCount); }
void Notification::clearFromFromNewFansCount() { clearOne(intNewFansCount); }
void Notification::clearFromFromNewGiftCount() { clearOne(intNewGiftCount); }
void Notification::clearFromFromNewSinaWBFriendsCount() { clearOne(intNewSinaWBFriends); }
void Notification::clearFromFromNewTencentWBFriendsCount() { clearOne(intNewTencentWBFriends); }
void Notification::clearFromFromNewRenrenFriendsCount() { clearOne(intNewRenrenFriends); }
void Notification::clearFromFromNewApplyFamilyCount() { clearOne(intNewApplyFamilyCount); }

void Notification::clearAll() {
    intNewAtMeCount = intNewCommentMe = intNewFansCount = intNewFriendWeiboCount = newPrivateMessage = 0;
    intNewSinaWBFriends = intNewTencentWBFriends = intNewRenrenFriends = intNewApplyFamilyCount = 0;
    postNotification();
}
