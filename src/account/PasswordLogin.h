#pragma once
// The user-name and password login both login screens run: the field check, a new account with
// the typed password (kept only in that account), the session's login request, and the outcome
// told to the screen once the request context reaches 3 (done) or 4 (failed). A new attempt
// replaces the account, so a late answer for an earlier one is never heard.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Account;
namespace fnd {
struct KeyChange;
}

class PasswordLogin : public QObject {
    Q_OBJECT
public:
    // `logPrefix` starts the two status lines ("LoginView").
    explicit PasswordLogin(const QString &logPrefix, QObject *parent = nullptr);
    ~PasswordLogin() override;

    // Status 3 (the account is now the session's) or 4 with the request's error code.
    std::function<void(int status, int errorCode)> onStatus;

    // Refuses an empty user name or password with a toast (answers false); else starts the login.
    bool start(const QString &userName, const QString &password);
    void cancel();
    Account *account() const { return account_.get(); }

private:
    void statusChanged(const fnd::KeyChange &change);

    QString logPrefix_;
    std::unique_ptr<Account> account_;
};
