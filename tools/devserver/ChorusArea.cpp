/*
 * Keeps a side table of which posts are chorus invitations or takes, and works it into the
 * server's JSON replies. The two installed calls list posts by that table. After a reply is made,
 * an upload is first recorded in the table, then the whole reply is walked and its posts get their
 * chorus fields from the database. The body is replaced only if the walk changed something.
 */
#include "ChorusArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sv::dev {

using namespace api;

namespace {

// An invitation's row has invite 1 and of_tid 0, a take's has invite 0 and the invitation's tid.
// Any other post has no row.
const char kChorusSchema[] = R"(
CREATE TABLE IF NOT EXISTS chorus(
  tid INTEGER PRIMARY KEY, invite INTEGER NOT NULL DEFAULT 0, of_tid INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS chorus_of ON chorus(of_tid);
)";

constexpr int kMaxDepth = 8;   // posts inside posts inside lists: deeper is no reply of ours

// All three keys are required, so an object that only mentions a tid is not taken for a post.
bool isPost(const QJsonObject &o) {
    return o.contains("tid") && o.contains("type") && o.contains("content");
}

}  // namespace

const char *ChorusArea::schema() const {
    return kChorusSchema;
}

void ChorusArea::install(const Register &on) {
    on("content.weibo.combined_topics", [this](const DevServer::Request &r, qint64) -> std::optional<DevServer::Reply> {
        const QString yqid = requestParam(r, "yqid");
        if (yqid.isEmpty())
            return std::nullopt;
        // A deleted invitation is not found, and 0 stands for none.
        const qint64 invitation =
            c_.db.value("SELECT p.tid FROM posts p JOIN chorus c ON c.tid = p.tid"
                        " WHERE c.invite = 1 AND p.fcid = ? AND p.deleted = 0",
                        {yqid})
                .toLongLong();
        if (!invitation)
            return std::nullopt;   // the fixtures' own invitations
        return c_.postList(r, "p.tid IN (SELECT tid FROM chorus WHERE of_tid = ?)", {invitation});
    });
    on("content.user.hechang_topics", [this](const DevServer::Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return c_.postList(r, "p.uid = ? AND p.tid IN (SELECT tid FROM chorus WHERE invite = 1 OR of_tid > 0)", {uid});
    });
}

// Records an uploaded post's part in a chorus. The invite flag wins over "fcid", so an invitation
// is never a take as well; an upload that is neither, or whose "fcid" matches no live invitation,
// leaves no row.
void ChorusArea::note(const DevServer::Request &r, const QJsonObject &post) {
    const qint64 tid = post.value("tid").toVariant().toLongLong();
    if (tid <= 0)
        return;
    const bool invite = requestParam(r, "is_invite") == QLatin1String("1");
    qint64 of = 0;
    const QString joined = requestParam(r, "fcid");
    // The post's own tid is excluded, so it cannot become a take of itself.
    if (!invite && !joined.isEmpty())
        of = c_.db.value("SELECT p.tid FROM posts p JOIN chorus c ON c.tid = p.tid"
                         " WHERE c.invite = 1 AND p.fcid = ? AND p.deleted = 0 AND p.tid <> ?",
                         {joined, tid})
                 .toLongLong();
    // The first row for a tid stays: noting the same post again changes nothing.
    if (invite || of)
        c_.db.run("INSERT OR IGNORE INTO chorus(tid, invite, of_tid) VALUES(?, ?, ?)", {tid, invite ? 1 : 0, of});
}

// Qt's JSON values are copies, so a changed child has to be written back into its parent at every
// level; the result tells the caller whether to do so.
bool ChorusArea::decorate(QJsonValue &v, int depth) {
    // Each array and object counts as one level: in {"result":{"data":[post]}} the post is at
    // depth 3. Past the limit a value is left as it is.
    if (depth > kMaxDepth)
        return false;
    bool changed = false;
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            QJsonValue e = a.at(i);
            if (decorate(e, depth + 1)) {
                a[i] = e;
                changed = true;
            }
        }
        if (changed)
            v = a;
        return changed;
    }
    if (!v.isObject())
        return false;
    QJsonObject o = v.toObject();
    // Children come before the post's own fields, so the partner added below is not walked in
    // turn, and no key is inserted while the iterator is in use.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isObject() && !it.value().isArray())
            continue;
        QJsonValue inner = it.value();
        if (decorate(inner, depth + 1)) {
            it.value() = inner;
            changed = true;
        }
    }
    // A post that already carries "is_invite" keeps its fields as they came.
    if (isPost(o) && !o.contains("is_invite")) {
        const qint64 tid = o.value("tid").toVariant().toLongLong();
        const auto rows = c_.db.query("SELECT invite, of_tid FROM chorus WHERE tid = ?", {tid});
        const bool invite = !rows.isEmpty() && rows.front()[0].toInt() == 1;
        o["is_invite"] = invite ? "1" : "0";
        if (invite)
            o["hc_count"] = cellText(c_.db.value("SELECT COUNT(*) FROM chorus c JOIN posts p ON p.tid = c.tid"
                                                 " WHERE c.of_tid = ? AND p.deleted = 0",
                                                 {tid}));
        const qint64 of = rows.isEmpty() ? 0 : rows.front()[1].toLongLong();
        if (of > 0) {
            QJsonObject partner = c_.postObject(of);
            // With no post object for the invitation, the take goes out without "combined_topics".
            if (!partner.isEmpty()) {
                partner["is_invite"] = "1";
                o["combined_topics"] = partner;
            }
        }
        changed = true;
    }
    if (changed)
        v = o;
    return changed;
}

void ChorusArea::afterAnswer(const DevServer::Request &r, qint64, DevServer::Reply &reply) {
    // Cheap tests on the raw bytes spare other replies the parsing.
    if (!reply.contentType.startsWith("application/json") || !reply.body.contains("\"tid\""))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    QJsonValue root = doc.object();
    // Must come before the walk, which reads the new row to fill in this same reply.
    if (r.path == QLatin1String("/api/content/upload/upload2")) {
        const QJsonObject post = root.toObject().value("result").toObject();
        if (isPost(post))
            note(r, post);
    }
    if (decorate(root, 0))
        reply.body = compactJson(root.toObject());
}

}  // namespace sv::dev
