/*
 * Binds a platform's token to the session's account and logs how sign-ins and shares turned out. A
 * sign-in, or a share on a platform that isNew reports, starts a binding. Its answer comes through
 * an observer on a copy of the account to onBindStatus, which tells the listener when a sign-in
 * was behind it and then sends the shares that waited. bindings_ keeps one entry per platform
 * while its binding runs, and the serial ties an answer to the attempt it belongs to.
 */
#include "KSNSCenter.h"

#include "Account.h"
#include "Analytics.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "Session.h"
#include "SnsLogRequest3.h"
#include "SongContext.h"

#include <QPointer>

KSNSCenter::KSNSCenter(SNSDelegate *delegate, QObject *parent) : SNSCenter(delegate, parent) {}

KSNSCenter::~KSNSCenter() = default;

void KSNSCenter::sendLog(const fnd::Value &record) { SnsLogRequest3::send(record); }

int KSNSCenter::waitingShares(int type) const {
    const auto it = bindings_.find(type);
    return it == bindings_.end() ? 0 : int(it->second.shares.size());
}

void KSNSCenter::bindAccount(int type) {
    if (!Session::sharedSession()->account())
        return;
    startBinding(type);
}

// Sends the platform's current token; a binding of the same platform still under way is
// replaced (its answer is no longer heard), and what waited for it waits for this one.
void KSNSCenter::startBinding(int type) {
    // The account is used below without a test, so a caller must first make sure that the session
    // has one, as the callers here do.
    Session *session = Session::sharedSession();
    // The lookup creates a missing entry but keeps an existing one, so the waiting shares and the
    // isAuth mark carry over to the new attempt.
    Binding &binding = bindings_[type];
    if (binding.account && binding.account->context())
        binding.account->context()->removeObserver(this);
    binding.account = session->account()->copy();
    // Suppose attempt 1 has already posted its answer when attempt 2 replaces it. Removing the
    // observer cannot recall that answer, but onBindStatus finds serial 2 in the entry and drops
    // it.
    binding.serial = ++lastSerial_;
    Account *account = binding.account.get();
    account->allocContext(session);
    QPointer<KSNSCenter> self(this);
    const int serial = binding.serial;
    // Observed before bindSNS is called, so that even an immediate answer is heard.
    account->context()->addObserver(this, QStringLiteral("status"), [self, type, serial](const fnd::KeyChange &change) {
        const int status = int(change.newValue.toInt64());
        // Only 3, handled as success, and 4, handled as failure, end a binding; other values are
        // passed over and the wait goes on.
        if (status != 3 && status != 4)
            return;
        // Answered after the account's own observers are done: the listener may release this hub.
        fnd::mainAsync([self, type, serial, status] {
            // The object may be destroyed between the posting and this call; the QPointer is then
            // null and the answer is dropped.
            if (self)
                self->onBindStatus(type, serial, status);
        });
    });
    account->bindSNS(keyOfOAuth(type), type, OAuthString(type));
}

void KSNSCenter::onBindStatus(int type, int serial, int status) {
    const auto it = bindings_.find(type);
    if (it == bindings_.end() || it->second.serial != serial)
        return;   // a binding that was replaced by a newer one of the same platform
    // The entry goes before anything is told or sent: what follows may bind this platform again.
    const Binding done = std::move(it->second);
    bindings_.erase(it);
    // Telling the listener or sending a share may end this object's life, so the loop below tests
    // this pointer before each share. The shares themselves live in the local entry, not in the
    // object.
    QPointer<KSNSCenter> self(this);
    if (status == 3) {
        log(QStringLiteral("绑定成功"));
        // A binding begun by a share or by bindAccount has no sign-in waiting for an answer, so
        // the listener is told nothing here.
        if (done.isAuth)
            tellOAuth(type, false);
    } else {
        showToast(ContextError::errorStringFromError(done.account->error()), 3000);
        log(QStringLiteral("绑定失败"));
        if (done.isAuth) {
            // The server refused the token: the user is not left holding it.
            logOut(type);
            tellOAuth(type, true);
        }
    }
    // Every waiting share goes out once, straight to the platform; a failed binding does not
    // hold it back.
    for (const fnd::Value &share : done.shares) {
        if (!self)
            return;
        sendParams(share, false);
    }
}

// A share on a new platform is stored until its binding is answered. If two arrive one after the
// other, the first starts the binding and the second only joins the list; both go out with the one
// answer. Without an account, or on a platform that is not new, the share goes directly to the
// base class.
void KSNSCenter::sendMessage(int type, const QString &message, const QString &content, const QString &title,
                             const QImage &image, const QString &imageUrl, const QString &musicUrl,
                             const QString &playUrl, int scene) {
    if (isNew(type) && Session::sharedSession()->account()) {
        const fnd::Value share = saveParam(type, message, content, title, image, imageUrl, musicUrl, playUrl, scene);
        // Asked before the next line, which creates the entry if there is none and could make a
        // binding seem to be under way.
        const bool underWay = isBinding(type);
        bindings_[type].shares << share;
        if (!underWay)
            startBinding(type);
        return;
    }
    SNSCenter::sendMessage(type, message, content, title, image, imageUrl, musicUrl, playUrl, scene);
}

// A failure is logged and passed on at once. With a signed-in account the success is held back
// until onBindStatus reports it; an anonymous session has nothing to bind to, so the listener
// hears immediately.
void KSNSCenter::onOAuth(int type, bool isFailed, const QString &error) {
    if (isFailed) {
        fnd::Value record{{"apiType", "onOAuth"}, {"type", typeToString(type)}};
        if (!error.isEmpty())
            record.set(QStringLiteral("errorinfo"), error);
        sendLog(record);
        SNSCenter::onOAuth(type, isFailed, error);
        return;
    }
    if (!Session::sharedSession()->isAnonymous() && Session::sharedSession()->account()) {
        // The new token is bound before the listener hears of the sign-in.
        startBinding(type);
        // Set after the call that makes the entry. The answer is handled through mainAsync, not
        // inside startBinding, so it is not processed before that call returns.
        bindings_[type].isAuth = true;
        return;
    }
    SNSCenter::onOAuth(type, isFailed, error);
}

// A call that went through can still carry a refusal in the platform's reply. The reply is
// examined only when apiType() is 0 and a value came back, and it can turn isFailed to true but
// never back to false.
void KSNSCenter::onSNSAPI(int type, const fnd::Value &retValue, bool isFailed) {
    fnd::Value record{{"apiType", "sendAPI"}};
    if (apiType() == 0 && !retValue.isNull()) {
        switch (type) {
        case SNSPlatformSinaWeibo: {
            const fnd::Value &error = retValue.value(QStringLiteral("error"));
            if (!error.isNull()) {
                isFailed = true;
                record.set(QStringLiteral("info"), error.description());
                Analytics::event(QStringLiteral("shareSinaWeiboError"), fnd::Value{{"label", error.description()}});
            } else {
                Analytics::event(QStringLiteral("shareSinaWeiboSuccess"));
            }
            break;
        }
        case SNSPlatformTencentWeibo:
            // A ret of 0 or below is taken as success and 1 or above as failure; the QQ case draws
            // the line at the same place.
            if (retValue.integerForKey(QStringLiteral("ret")) <= 0) {
                Analytics::event(QStringLiteral("shareTencentWeiboSuccess"));
            } else {
                isFailed = true;
                const QString info = QString::fromUtf8(fnd::Value{{"errcode", retValue.value(QStringLiteral("errcode"))},
                                                                  {"msg", retValue.value(QStringLiteral("msg"))}}
                                                           .toJson());
                record.set(QStringLiteral("info"), info);
                Analytics::event(QStringLiteral("shareTencentWeiboError"), fnd::Value{{"label", info}});
            }
            break;
        case SNSPlatformQQ:
            if (retValue.integerForKey(QStringLiteral("ret")) > 0) {
                isFailed = true;
                const QString info = QString::fromUtf8(
                    fnd::Value{{"ret", retValue.value(QStringLiteral("ret"))}, {"msg", retValue.value(QStringLiteral("msg"))}}.toJson());
                record.set(QStringLiteral("info"), info);
                Analytics::event(QStringLiteral("shareQQZoneError"), fnd::Value{{"label", info}});
            } else {
                Analytics::event(QStringLiteral("shareQQZoneSuccess"));
            }
            break;
        default:
            break;
        }
    }
    // From here on isFailed includes what the reply revealed, so the log record and the base class
    // get the same verdict.
    record.set(QStringLiteral("type"), typeToString(type));
    record.set(QStringLiteral("success"), isFailed ? QStringLiteral("no") : QStringLiteral("yes"));
    sendLog(record);
    SNSCenter::onSNSAPI(type, retValue, isFailed);
}
