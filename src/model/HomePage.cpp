#include "HomePage.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "UserList.h"

namespace {
// The records of a timeline reply object ("result"."list", else "list", else "items").
fnd::ValueArray workRecords(const fnd::Value &obj) {
    fnd::Value list = obj.dictionaryForKey(QStringLiteral("result")).arrayForKey(QStringLiteral("list"));
    if (!list.isArray())
        list = obj.arrayForKey(QStringLiteral("list"));
    fnd::ValueArray out;
    for (const fnd::Value &e : list.items())
        if (e.isDictionary())
            out.push_back(e);
    return out;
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
            self->topFCs.clear();
            self->curFCs.clear();
            self->topUsers.clear();
            if (d.contains(QStringLiteral("tag")))
                self->setTag(d.QVMStringForKey("tag"));
            const fnd::Value singer = d.dictionaryForKey(QStringLiteral("singer"));
            if (singer.isDictionary()) {
                UserList users;
                users.fillFromReply(QStringLiteral("api_get_user_list"), singer);
                self->topUsers = users.userList;
            }
            self->topFCs = workRecords(d.dictionaryForKey(QStringLiteral("song")));
            self->curFCs = workRecords(d.dictionaryForKey(QStringLiteral("recent")));
        });
    Q_UNUSED(installed);
}

void HomePage::refresh() {
    page = 1;
    doAPI(QStringLiteral("content.common.home"));
}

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

void HomePage::fillWithArray(const fnd::ValueArray &three) {
    if (three.size() < 3)
        return;
    topFCs = three[0].items();
    topUsers = three[1].items();
    curFCs = three[2].items();
    limit = 20;
}

bool HomePage::afterRequest(int status) {
    RequestObj::afterRequest(status);
    if (status == 3)
        ++page;
    else
        apiLog(QStringLiteral("HomePage parse error: %1").arg(error().description()));
    return false;
}

fnd::Value HomePage::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", "0");
    if (!tag().isNull())
        d.set("tag", tag());
    d.set("top_fanchang", fnd::Value(topFCs));
    d.set("recent_fanchang", fnd::Value(curFCs));
    d.set("top_users", fnd::Value(topUsers));
    return d;
}

void HomePage::fromDict(const fnd::Value &d) {
    setTag(d.QVMStringForKey("tag"));
    topFCs = d.arrayForKey(QStringLiteral("top_fanchang")).items();
    curFCs = d.arrayForKey(QStringLiteral("recent_fanchang")).items();
    topUsers = d.arrayForKey(QStringLiteral("top_users")).items();
}
