/*
 * Sends one profile save at a time and reports its end through a callback. save() drops any
 * earlier save, observes the account's context and then sends the request; statusChanged() ends
 * the save at status 3 or 4. A cancelled save never calls its callback.
 */
#include "ProfileSaver.h"

#include "Account.h"
#include "Session.h"
#include "SongContext.h"

ProfileSaver::~ProfileSaver() { cancel(); }

void ProfileSaver::cancel() {
    Account *a = account_;
    account_ = nullptr;
    done_ = nullptr;
    if (!a)
        return;
    if (a->context())
        a->context()->removeObserver(this);
    a->cancelRequest();
}

void ProfileSaver::save(Account *account, const fnd::Value &fields, std::function<void(bool)> done) {
    cancel();
    if (!account)
        return;
    account_ = account;
    done_ = std::move(done);
    account->allocContext(Session::sharedSession());
    account->context()->addObserver(this, QStringLiteral("status"), [this](const fnd::KeyChange &) { statusChanged(); },
                                    &token_);
    account->modifyProfile(Session::sharedSession(), fields);
}

void ProfileSaver::statusChanged() {
    if (!account_ || !account_->context())
        return;
    const int status = account_->context()->status();
    if (status != 3 && status != 4)
        return;
    account_->context()->removeObserver(this);
    account_ = nullptr;
    // The callback is moved out and the members cleared first, so it can start another save from
    // inside the call.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(status == 3);
}
