#pragma once
// KSNSCenter: the hub screens use when tokens belong to the logged-in server account.
// - A successful sign-in while a user is logged in is bound to the account at once
//   ("content.user.bind"); the listener hears the outcome only when the binding answers, and a
//   refused binding drops the token and reports a failure.
// - A share to a platform whose token is still new (not bound yet) waits for a binding first; a
//   failed binding does not stop it: the share is sent once, unchanged. Each platform has its
//   own pending binding and its own waiting shares, so shares to several new platforms (or
//   several shares to one) are each sent once their platform's binding has answered.
// - Every failed sign-in and every share or user-information answer is reported to the server's
//   SNS log ("content.log.snslog"; apiType, type, errorinfo or info, success).
// A screen making a temporary one to forget every token: `KSNSCenter(nullptr).logOut()`.

#include "SNSCenter.h"

#include <QList>

#include <map>
#include <memory>

class KSNSCenter : public SNSCenter {
    Q_OBJECT
public:
    explicit KSNSCenter(SNSDelegate *delegate = nullptr, QObject *parent = nullptr);
    ~KSNSCenter() override;

    // Binds this hub's current token of `type` to the session's account.
    void bindAccount(int type);

    using SNSCenter::sendMessage;
    void sendMessage(int type, const QString &message, const QString &content, const QString &title,
                     const QImage &image, const QString &imageUrl, const QString &musicUrl,
                     const QString &playUrl, int scene) override;
    void onOAuth(int type, bool isFailed, const QString &error) override;
    void onSNSAPI(int type, const fnd::Value &retValue, bool isFailed) override;

    // Whether a binding of `type` is under way, and the shares waiting for it.
    bool isBinding(int type) const { return bindings_.count(type) != 0; }
    int waitingShares(int type) const;

private:
    // One platform's binding: the account copy that sends it, the shares waiting for it and
    // whether a sign-in waits for it (the listener hears that sign-in once it answers).
    struct Binding {
        std::shared_ptr<Account> account;
        QList<fnd::Value> shares;
        bool isAuth = false;
        int serial = 0;   // tells this binding's answer from a replaced one's
    };
    void startBinding(int type);
    void onBindStatus(int type, int serial, int status);
    static void sendLog(const fnd::Value &record);

    std::map<int, Binding> bindings_;
    int lastSerial_ = 0;
};
