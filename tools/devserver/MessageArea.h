#pragma once
// Private messages between accounts: "content.pm.add" sends ("touser", "text", "type"),
// "content.pm.getmessagelist" lists the caller's conversations (the newest message of each with
// its unread count), "content.pm.getmessage" pages one conversation ("touser"; "minid" for
// newer, "maxid" for older messages) and marks what it hands the receiver as read,
// "content.pm.delete" takes the caller's own messages ("mids") out of the caller's view, and
// "content.pm.unreadinfo" counts what the caller has not read. A user who put the sender on the
// black list receives nothing from him.

#include "ApiArea.h"

namespace sv::dev {

class BlacklistArea;

class MessageArea : public ApiArea {
public:
    MessageArea(ApiContext &context, const BlacklistArea &blacklist) : c_(context), blacklist_(blacklist) {}

    const char *schema() const override;
    void install(const Register &on) override;

    // Unread messages of `uid`.
    qint64 unreadCount(qint64 uid) const;

private:
    QJsonObject messageFromRow(const QVariantList &row) const;
    DevServer::Reply conversations(const DevServer::Request &r, qint64 me);
    DevServer::Reply conversation(const DevServer::Request &r, qint64 me);
    DevServer::Reply send(const DevServer::Request &r, qint64 me);
    DevServer::Reply remove(const DevServer::Request &r, qint64 me);
    // The messages of one conversation newer than `minId` (all when 0), newest first.
    QJsonArray conversationPage(qint64 me, qint64 partner, qint64 minId, qint64 maxId, int count, bool markRead);
    qint64 conversationTotal(qint64 me, qint64 partner) const;

    ApiContext &c_;
    const BlacklistArea &blacklist_;
};

}  // namespace sv::dev
