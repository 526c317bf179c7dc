/*
 * Runs a captcha exchange in two requests that share one set of strings guarded by a mutex. The
 * first brings an id and a Base64 picture; the second sends that id and the typed code, signed
 * with the account's token or else with its name and password hash. The static steps at the bottom
 * fill the outgoing parameters and store the answer, after which afterRequest passes a new token
 * to the session's account.
 */
#include "Verification.h"

#include "Account.h"
#include "BaseAPI.h"
#include "Crypto.h"
#include "Session.h"

namespace {
const bool kStepsInstalled = BaseAPI::installSteps(QStringLiteral("Verification"), &Verification::parseVerfication,
                                                    &Verification::parseVerficationRet);
}

Verification::Verification(QObject *parent) : RequestObj(parent) { (void)kStepsInstalled; }

Verification::~Verification() { endRequests(); }

void Verification::getVerficationInfo() { doAPI(QStringLiteral("content.common.validcode")); }

void Verification::sentVerficationCode() {
    Account *account = Session::sharedSession()->account();
    {
        std::lock_guard lock(mutex_);
        // The account's own token only signs this request ("sig"); the token that verifies the
        // account is the one this answer brings, so nothing from before counts as a pass.
        verfication_.clear();
        // afterRequest compares this text with "error", so a refusal from the previous try must
        // not decide the next one.
        status_.clear();
        sig_ = account->verification();
        if (sig_.isEmpty()) {
            name_ = account->userName();
            passwd_ = account->passMd5();
        }
    }
    // The lock is released by now, so parseVerfication can take the same non-recursive mutex even
    // if it runs on this thread.
    doAPI(QStringLiteral("content.common.validate"));
}

QImage Verification::getVerficationImage() const {
    const QString text = verficationBase64();
    if (text.isEmpty())
        return QImage();
    QByteArray bytes;
    if (!fnd::base64Decode(text.toLatin1(), &bytes))
        return QImage();
    return QImage::fromData(bytes);
}

bool Verification::afterRequest(int status) {
    // The getters lock for themselves; holding mutex_ around these calls would deadlock.
    const QString token = verfication();
    // A reply that refuses the code ("error") never verifies the account, whatever token it carries.
    if (status == 3 && !token.isEmpty() && this->status() != QLatin1String("error")) {
        Session *session = Session::sharedSession();
        Account *account = session->account();
        account->setVerification(token);
        session->addAccount(account);
    }
    return RequestObj::afterRequest(status);
}

// Each copy is made while the lock is held, so a caller never reads a string that a reply step is
// replacing.
#define SV_GETTER(name, member)                 \
    QString Verification::name() const {        \
        std::lock_guard lock(mutex_);           \
        return member;                          \
    }
SV_GETTER(verficationBase64, verficationBase64_)
SV_GETTER(verficationID, verficationID_)
SV_GETTER(verficationCode, verficationCode_)
SV_GETTER(verfication, verfication_)
SV_GETTER(passwd, passwd_)
SV_GETTER(name, name_)
SV_GETTER(status, status_)
#undef SV_GETTER

void Verification::setVerficationCode(const QString &code) {
    std::lock_guard lock(mutex_);
    verficationCode_ = code;
}

void Verification::parseVerfication(ParseArgs &args) {
    auto *v = qobject_cast<Verification *>(args.model);
    if (!v || !args.request)
        return;
    KURL &r = *args.request;
    for (const auto &e : args.api->authParam().entries())
        r.postParameter.set(e.first, e.second);
    if (args.key != QLatin1String("content.common.validate"))
        return;
    std::lock_guard lock(v->mutex_);
    if (!v->sig_.isEmpty()) {
        r.postParameter.set("sig", v->sig_);
    } else {
        // The test is for null, not for empty: an empty name that is not null is still set.
        if (!v->name_.isNull())
            r.postParameter.set("__API__[username]", v->name_);
        if (!v->passwd_.isNull())
            r.postParameter.set("__API__[password]", v->passwd_);
    }
    if (!v->verficationID_.isNull())
        r.postParameter.set("sid", v->verficationID_);
    if (!v->verficationCode_.isNull())
        r.postParameter.set("code", v->verficationCode_);
}

void Verification::parseVerficationRet(ParseArgs &args) {
    auto *v = qobject_cast<Verification *>(args.model);
    if (!v)
        return;
    const fnd::Value &d = args.dict;
    std::lock_guard lock(v->mutex_);
    if (args.key == QLatin1String("content.common.validcode")) {
        const fnd::Value result = d.dictionaryForKey("result");
        v->verficationID_ = result.QVMStringForKey("id");
        v->verficationBase64_ = result.QVMStringForKey("img");
    } else if (args.key == QLatin1String("content.common.validate")) {
        v->status_ = d.QVMStringForKey("status");
        const fnd::Value vc = d.dictionaryForKey("vc");
        // A non-empty "vc" holds another picture: its id and image replace the old ones, and the
        // token stays empty as sentVerficationCode left it, so afterRequest stores nothing.
        // Otherwise the token is read one level down, at "result" inside "result".
        if (vc.isDictionary() && vc.count() > 0) {
            v->verficationID_ = vc.QVMStringForKey("id");
            v->verficationBase64_ = vc.QVMStringForKey("img");
        } else {
            v->verfication_ = d.dictionaryForKey("result").QVMStringForKey("result");
        }
    }
}
