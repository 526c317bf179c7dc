#pragma once
// The unread counters the app polls ("content.notify.notify2"), worked out from the state:
// new fans, new comments on the caller's posts by others, new posts mentioning the caller, new
// works (posts of a recording) of the users he follows, new gifts he received. "New" is what came
// after the caller last fetched the list that shows it (his fans, the comments on him, his
// mentions, his friends' timeline, his received gifts), so reading a list takes its count back
// to 0.

#include "ApiArea.h"

namespace sv::dev {

class NoticeArea : public ApiArea {
public:
    explicit NoticeArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

    // {"fans", "reply", "at", "fanchang", ...} of `uid`.
    QJsonObject counters(qint64 uid) const;

private:
    qint64 seen(qint64 uid, const char *kind) const;
    // The newest item of `kind` for `uid` (the mark a read list moves to).
    qint64 newest(qint64 uid, const char *kind) const;
    qint64 countSince(qint64 uid, const char *kind, qint64 mark) const;

    ApiContext &c_;
};

}  // namespace sv::dev
