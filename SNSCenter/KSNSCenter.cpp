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

void KSNSCenter::bindAccount(int type) {
    Session *session = Session::sharedSession();
    if (!session->account())
        return;
    m_account_ = session->account()->copy();
    m_account_->allocContext(session);
    QPointer<KSNSCenter> self(this);
    m_account_->context()->addObserver(this, QStringLiteral("status"), [self, type](const fnd::KeyChange &change) {
        const int status = int(change.newValue.toInt64());
        if (status != 3 && status != 4)
            return;
        // Answered after the account's own observers are done: the listener may release this hub.
        fnd::mainAsync([self, type, status] {
            if (self)
                self->onBindStatus(type, status);
        });
    });
    m_account_->bindSNS(keyOfOAuth(type), type, OAuthString(type));
}

void KSNSCenter::onBindStatus(int type, int status) {
    QPointer<KSNSCenter> self(this);
    if (status == 3) {
        log(QStringLiteral("绑定成功"));
        if (isAuth_) {
            isAuth_ = false;
            tellOAuth(type, false);
        } else if (!savedParams_.isNull()) {
            const fnd::Value saved = savedParams_;
            savedParams_ = fnd::Value();
            sendParams(saved, true);
        }
        return;
    }
    showToast(ContextError::errorStringFromError(m_account_ ? m_account_->error() : RequestError()), 3000);
    log(QStringLiteral("绑定失败"));
    if (isAuth_) {
        // The server refused the token: the user is not left holding it.
        isAuth_ = false;
        logOut(type);
        if (self)
            tellOAuth(type, true);
    } else if (!savedParams_.isNull()) {
        const fnd::Value saved = savedParams_;
        savedParams_ = fnd::Value();
        sendParams(saved, false);
    }
}

void KSNSCenter::sendMessage(int type, const QString &message, const QString &content, const QString &title,
                             const QImage &image, const QString &imageUrl, const QString &musicUrl,
                             const QString &playUrl, int scene) {
    if (isNew(type)) {
        isAuth_ = false;
        savedParams_ = saveParam(type, message, content, title, image, imageUrl, musicUrl, playUrl, scene);
        bindAccount(type);
        return;
    }
    SNSCenter::sendMessage(type, message, content, title, image, imageUrl, musicUrl, playUrl, scene);
}

void KSNSCenter::onOAuth(int type, bool isFailed, const QString &error) {
    if (isFailed) {
        fnd::Value record{{"apiType", "onOAuth"}, {"type", typeToString(type)}};
        if (!error.isEmpty())
            record.set(QStringLiteral("errorinfo"), error);
        sendLog(record);
        SNSCenter::onOAuth(type, isFailed, error);
        return;
    }
    if (!Session::sharedSession()->isAnonymous()) {
        isAuth_ = true;
        bindAccount(type);
        return;
    }
    SNSCenter::onOAuth(type, isFailed, error);
}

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
    record.set(QStringLiteral("type"), typeToString(type));
    record.set(QStringLiteral("success"), isFailed ? QStringLiteral("no") : QStringLiteral("yes"));
    sendLog(record);
    SNSCenter::onSNSAPI(type, retValue, isFailed);
}
