#pragma once
// Chorus takes: a work uploaded with "is_invite" = 1 is a chorus invitation; a work uploaded with
// "fcid" naming an invitation's recording is a take sung on it. Every post a reply holds then
// carries "is_invite" ("1" or "0"), an invitation its "hc_count" (the takes sung on it) and a
// take its invitation as "combined_topics". "content.weibo.combined_topics" lists the takes of
// an invitation ("yqid": the invitation's recording id) and "content.user.hechang_topics" the
// chorus posts of a user ("uid", else the caller).

#include "ApiArea.h"

namespace sv::dev {

class ChorusArea : public ApiArea {
public:
    explicit ChorusArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

private:
    void note(const DevServer::Request &r, const QJsonObject &post);
    // Adds the chorus fields to every post inside `v` (posts are objects with "tid" and "type").
    bool decorate(QJsonValue &v, int depth);

    ApiContext &c_;
};

}  // namespace sv::dev
