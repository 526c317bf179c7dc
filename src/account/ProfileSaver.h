#pragma once
// The one profile save of the account screens ("content.user.modify"): sends the fields through
// the given account and reports the end once. The account's own reply step makes the saved
// profile the session's account.

#include "Value.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Account;

class ProfileSaver : public QObject {
    Q_OBJECT
public:
    explicit ProfileSaver(QObject *parent = nullptr) : QObject(parent) {}
    ~ProfileSaver() override;

    // `done` runs once with true when the server kept the profile, false with the account's
    // error otherwise; a save still running is dropped first. `account` must outlive the save
    // or cancel() be called before it goes.
    void save(Account *account, const fnd::Value &fields, std::function<void(bool saved)> done);
    void cancel();
    bool isSaving() const { return account_ != nullptr; }

private:
    void statusChanged();

    Account *account_ = nullptr;
    std::function<void(bool)> done_;
    int token_ = 0;
};
