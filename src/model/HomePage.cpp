/*
 * Loads the home screen's three lists from one combined reply and converts them to and from a
 * cache form. The reply step hands each section to the list model that already knows its format,
 * then takes over the resulting objects. Paging is driven by afterRequest, which advances the page
 * after a success, so refresh and gotoNextPage differ only in whether they first go back to page
 * 1.
 */
#include "HomePage.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "UserList.h"
#include "Account.h"
#include "ModelFactory.h"
#include "WeiBo.h"
#include "WeiBoList.h"

namespace {
// The posts of a timeline reply object, read by the timeline reply step under `key`; records
// under "result"."list" (or "list") are read as posts too.
std::vector<std::shared_ptr<WeiBo>> works(const QString &key, const fnd::Value &obj) {
    if (!obj.isDictionary())
        return {};
    // The timeline is only a temporary parser. Its posts are held by shared pointers, so the
    // copied list keeps them alive after it is destroyed.
    WeiBoList timeline;
    timeline.fillFromReply(key, obj);
    std::vector<std::shared_ptr<WeiBo>> out = timeline.weiboList();
    if (!out.empty())
        return out;
    // Reached when the timeline step found no posts; "result"."list" is tried before a top-level
    // "list".
    fnd::Value list = obj.dictionaryForKey(QStringLiteral("result")).arrayForKey(QStringLiteral("list"));
    if (!list.isArray())
        list = obj.arrayForKey(QStringLiteral("list"));
    return ModelFactory::makeEach<WeiBo>(list, [](WeiBo &post, const fnd::Value &e) { post.fillFromPost(e); });
}

}  // namespace

HomePage::HomePage(QObject *parent) : RequestObj(parent) { installRow(); }

void HomePage::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("HomePage"),
        [](ParseArgs &args) {
            auto *self = static_cast<HomePage *>(args.model);
            fnd::Value &q = args.request->getParameter;
            q.set("page", QString::number(self->page));
            q.set("limit", QString::number(self->limit));
            ModelSupport::setIfSet(q, QStringLiteral("tag"), self->tag());
        },
        [](ParseArgs &args) {
            auto *self = static_cast<HomePage *>(args.model);
            const fnd::Value &d = args.dict;
            // Lists are emptied before reading, so each reply replaces the earlier content, a
            // later page included, and a missing section ends up empty.
            self->topFCs.clear();
            self->curFCs.clear();
            self->topUsers.clear();
            // A reply without "tag" keeps the current one, which the next request sends again.
            if (d.contains(QStringLiteral("tag")))
                self->setTag(d.QVMStringForKey("tag"));
            const fnd::Value singer = d.dictionaryForKey(QStringLiteral("singer"));
            if (singer.isDictionary()) {
                UserList users;
                users.fillFromReply(QStringLiteral("api_get_user_list"), singer);
                self->topUsers = users.userList;
            }
            self->topFCs = works(QStringLiteral("content.hot.today_topics"), d.dictionaryForKey(QStringLiteral("song")));
            self->curFCs = works(QStringLiteral("content.weibo.recent_topics"), d.dictionaryForKey(QStringLiteral("recent")));
        });
    Q_UNUSED(installed);
}

void HomePage::refresh() {
    page = 1;
    doAPI(QStringLiteral("content.common.home"));
}

// Asks for the page that afterRequest has already advanced to: after a successful refresh from
// page 1, this requests page 2.
void HomePage::gotoNextPage() { doAPI(QStringLiteral("content.common.home")); }

void HomePage::reset() {
    topFCs.clear();
    curFCs.clear();
    topUsers.clear();
    page = 1;
    page_count = total = 0;
    limit = 20;
    setTag(QString());
}

void HomePage::fillWithArray(const std::vector<std::shared_ptr<WeiBo>> &top,
                             const std::vector<std::shared_ptr<Account>> &users,
                             const std::vector<std::shared_ptr<WeiBo>> &recent) {
    topFCs = top;
    topUsers = users;
    curFCs = recent;
    limit = 20;
}

// Status 3 is success. On another status the page stays put, so the next call asks for the same
// one again. The base class result is dropped and false is returned in both cases.
bool HomePage::afterRequest(int status) {
    RequestObj::afterRequest(status);
    if (status == 3)
        ++page;
    else
        apiLog(QStringLiteral("HomePage parse error: %1").arg(error().description()));
    return false;
}

// The key names must match those in fromDict. Page, limit and totals are not stored, so restoring
// leaves the object's own paging values in place.
fnd::Value HomePage::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", "0");
    if (!tag().isNull())
        d.set("tag", tag());
    d.set("top_fanchang", ModelFactory::toDicts(topFCs));
    d.set("recent_fanchang", ModelFactory::toDicts(curFCs));
    d.set("top_users", ModelFactory::toDicts(topUsers));
    return d;
}

void HomePage::fromDict(const fnd::Value &d) {
    setTag(d.QVMStringForKey("tag"));
    topFCs = ModelFactory::fromDicts<WeiBo>(d.arrayForKey(QStringLiteral("top_fanchang")));
    curFCs = ModelFactory::fromDicts<WeiBo>(d.arrayForKey(QStringLiteral("recent_fanchang")));
    topUsers = ModelFactory::fromDicts<Account>(d.arrayForKey(QStringLiteral("top_users")));
}
