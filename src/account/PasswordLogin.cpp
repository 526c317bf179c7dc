/*
 * Runs one user-name and password login at a time. start() builds a fresh Account with a request
 * context and hands it to the session; changes of that context's status then arrive in
 * statusChanged(), which passes the end states on through onStatus. The account's own pointer
 * serves as the observer token, which ties each notification to its attempt.
 */
#include "PasswordLogin.h"

#include "Account.h"
#include "AccountUi.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"

PasswordLogin::PasswordLogin(const QString &logPrefix, QObject *parent) : QObject(parent), logPrefix_(logPrefix) {}

PasswordLogin::~PasswordLogin() { cancel(); }

bool PasswordLogin::start(const QString &userName, const QString &password) {
    if (userName.isEmpty() || password.isEmpty()) {
        AccountUi::toast(AccountUi::localized(QStringLiteral("UserName or Password Not Be Null")));
        return false;
    }
    // Must come before the assignment below, which destroys the earlier account while its observer
    // and request may still be active.
    cancel();
    account_ = std::make_unique<Account>();
    account_->initWithUser(userName);
    account_->setPassword(password);
    Session *session = Session::sharedSession();
    account_->allocContext(session);
    // A new account is never the current one, so this starts the login; the one case it does not
    // (the typed name equals the anonymous account's) still deserves an answer from the server.
    if (!Session::switchTo(session, account_.get()))
        account_->login(session);
    Account *token = account_.get();
    account_->context()->addObserver(this, QStringLiteral("status"),
                                     [this](const fnd::KeyChange &c) { statusChanged(c); }, token);
    return true;
}

void PasswordLogin::cancel() {
    if (!account_)
        return;
    if (auto context = account_->context())
        context->removeObserver(this);
    // The account itself stays, so account() still answers after a cancel.
    account_->cancelRequest();
}

void PasswordLogin::statusChanged(const fnd::KeyChange &change) {
    if (!account_ || change.context != account_.get())
        return;
    const int status = account_->context()->status();
    const int code = account_->error().code();
    fnd::systemLog(QStringLiteral("%1 observeValueForKeyPath %2").arg(logPrefix_).arg(status));
    fnd::systemLog(QStringLiteral("%1 error code %2").arg(logPrefix_).arg(code));
    // Other statuses are only logged, so the screen hears nothing until the request ends.
    if ((status == 3 || status == 4) && onStatus)
        onStatus(status, code);
}
