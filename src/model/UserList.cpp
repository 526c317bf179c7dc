/*
 * Loads users one page at a time under the key chosen by `type` and keeps the paging state between
 * requests. Refreshing and paging set the page to ask and go through _refresh, which empties the
 * list and calls doAPI; the request step reads those members, and fillFromReply writes the page
 * numbers and users back. Set `type` before refreshing: its initial -1 has no key, so nothing is
 * sent. fillFromReply also works on a dictionary that came with another object's reply.
 */
#include "UserList.h"

#include "Account.h"
#include "ApiLog.h"
#include "BaseAPI.h"
#include "Files.h"
#include "KURL.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "Session.h"

#include <utility>
#include <vector>

namespace {
using Param = std::pair<QString, QString>;

// Fills parameters in order; the list ends at the first value that is none.
void fillOrdered(fnd::Value &params, const std::vector<Param> &list) {
    for (const auto &[k, v] : list) {
        // Stops at a null value instead of skipping it, so the order of each list below matters.
        // With a null uid, the fans request loses uid, count and page, while the follow request,
        // where uid comes last, loses only uid. An empty but non-null string is still sent.
        if (v.isNull())
            return;
        params.set(k, v);
    }
}
}  // namespace

UserList::UserList(QObject *parent) : RadioRequestObj(parent) {
    installRow();
    initWithPageCount(1, 21);
}

void UserList::initWithPageCount(int p, int l) {
    page = 1;
    Q_UNUSED(p);
    limit = l;
    total = 0;
    count = 0;
}

QString UserList::apiKeyForType(int type) {
    // The position is the type code, from 0 for fans to 11 for the black list. Add new keys at the
    // end: inserting one earlier shifts the codes, and afterRequest tests for 5, the static key.
    static const QString keys[] = {"content.user.fans",          "content.user.follow",
                                   "content.hot.people",         "content.user.search",
                                   "api_user_top_ranking",       ModelSupport::kStaticKey,
                                   "content.user.recent_like",   "content.user.user_friends",
                                   "content.user.sina_friends",  "content.user.tencent_friends",
                                   "content.user.renren_friends", "content.user.blacklist"};
    // -1, or 12 and above, gives an empty key, which _refresh takes as nothing to send.
    if (type < 0 || type >= int(std::size(keys)))
        return QString();
    return keys[type];
}

void UserList::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("UserList"),
        [](ParseArgs &args) {
            auto *self = static_cast<UserList *>(args.model);
            // An empty user_id means the list of the current user.
            const QString uid = self->user_id.isEmpty() ? ModelSupport::currentUid() : self->user_id;
            const QString page = self->action == 0 ? QStringLiteral("1") : QString::number(self->requestedPage_);
            const QString count = QString::number(self->limit);
            fnd::Value &q = args.request->getParameter;
            const QString &k = args.key;
            if (k == QLatin1String("content.user.fans"))
                fillOrdered(q, {{"mod", "user"}, {"code", "fans"}, {"uid", uid}, {"count", count}, {"page", page}});
            else if (k == QLatin1String("content.user.follow"))
                fillOrdered(q, {{"mod", "user"}, {"code", "follow"}, {"count", count}, {"page", page}, {"uid", uid}});
            else if (k == QLatin1String("content.hot.people")) {
                fillOrdered(q, {{"count", count}, {"page", page}});
                // The type goes into the POST parameters here, while the paging values stay in the
                // query.
                args.request->postParameter.set("type", "people");
            } else if (k == QLatin1String("content.user.search"))
                fillOrdered(q, {{"mod", "user"}, {"code", "search"}, {"nickname", self->searchNickName},
                                {"count", count}, {"page", page}});
            else if (k == ModelSupport::kStaticKey || k == QLatin1String("content.user.blacklist"))
                fillOrdered(q, {{"count", count}, {"page", page}});
            else if (k == QLatin1String("api_user_top_ranking"))
                fillOrdered(q, {{"type", "listpeople"}, {"count", count}, {"page", page}});
            else if (k == QLatin1String("content.user.recent_like"))
                fillOrdered(q, {{"mod", "user"}, {"code", "recentlike"}, {"uid", uid}, {"count", count}, {"page", page}});
            else if (k == QLatin1String("content.user.user_friends"))
                q.set("code", "myfriends");
            // Applies to every key, including the three outside friend lists, for which no branch
            // above adds a parameter.
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) { static_cast<UserList *>(args.model)->fillFromReply(args.key, args.dict); });
    Q_UNUSED(installed);
}

void UserList::fillFromReply(const QString &key, const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    // An error reply leaves the paging fields and userList untouched here; after a _refresh the
    // list is already empty.
    if (d.contains(QStringLiteral("error"))) {
        BaseAPI::dealWithNormalError(this, d);
        return;
    }
    // The list's own fields come from "head" when there is one, otherwise from the reply itself;
    // is_self is true only in the second case.
    fnd::Value header = d.dictionaryForKey(QStringLiteral("head"));
    const bool hasHead = header.isDictionary();
    if (!hasHead)
        header = d;
    header.setBool(!hasHead, QStringLiteral("is_self"));
    fillListReply(header);
    Q_UNUSED(key);

    const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
    // With no entries in "result", only the list's own fields have been updated; paging and users
    // stay.
    if (r.count() == 0)
        return;
    total = int(r.integerForKey("total"));
    page_count = int(r.integerForKey("page_count"));
    // A reply that does not name its page is taken to be the one asked for: after asking page 3,
    // page becomes 3.
    page = r.contains(QStringLiteral("page")) ? int(r.integerForKey("page")) : requestedPage_;
    page_next = int(r.integerForKey("page_next"));
    page_previous = int(r.integerForKey("page_previous"));
    offset = int(r.integerForKey("offset"));
    if (r.contains(QStringLiteral("limit")))
        limit = int(r.integerForKey("limit"));
    const fnd::Value users = r.arrayForKey(QStringLiteral("users"));
    // Without a users array the current list is kept, whereas an empty array clears it.
    if (!users.isArray())
        return;
    userList.clear();
    const fnd::Value ext = r.arrayForKey(QStringLiteral("extension"));
    for (int i = 0; i < users.count(); ++i) {
        fnd::Value u = users.at(i);
        if (!u.isDictionary())
            continue;
        // Extensions pair with users by index. The index also counts skipped records, so if user 0
        // is not a dictionary, user 1 still gets extension 1. An extension entry overrides a user
        // field of the same name.
        const fnd::Value x = ext.at(i);
        for (const auto &e : x.entries())
            u.set(e.first, e.second);
        addUser(Account::fromUserRecord(u));
    }
}

void UserList::refresh() { refresh(Session::sharedSession()); }

void UserList::refresh(Session *session) {
    // Action 0 makes the request step ask for page 1 and lets afterRequest save the popular-people
    // reply.
    action = 0;
    requestedPage_ = 1;
    _refresh(session);
}

bool UserList::gotoNextPage() { return gotoNextPage(Session::sharedSession()); }

bool UserList::gotoNextPage(Session *session) {
    action = 1;
    // On page 3 of 3 nothing is sent and the answer is true. On page 2 of 3 with page_next 3, page
    // 3 is requested and the answer is false.
    if (page == page_count)
        return true;
    requestedPage_ = page_next;
    _refresh(session);
    return false;
}

void UserList::gotoPreviouPage(Session *session) {
    // The page moves at once here, while gotoNextPage leaves it to the reply.
    page = page_previous;
    requestedPage_ = page;
    _refresh(session);
}

void UserList::_refresh(Session *) {
    // Emptied before the key is checked, so a type without a key ends with an empty list and no
    // request.
    userList.clear();
    const QString key = apiKeyForType(type);
    if (key.isEmpty())
        return;
    doAPI(key);
}

void UserList::reset() {
    // Page 0 against a page_count of 1 makes hasMoreData() true until a reply brings real numbers.
    // The type, user and page size are kept.
    total = page_previous = page_next = page = count = 0;
    page_count = 1;
    userList.clear();
}

void UserList::fillWithArray(const std::vector<AccountPtr> &users) {
    // Treats the given users as coming before the first server page: with a page_count of 1, as
    // reset() leaves it, gotoNextPage() then asks for page 1. The total is set one above a page,
    // so 22 for a limit of 21.
    page = 0;
    page_next = 1;
    total = limit + 1;
    userList = users;
}

void UserList::selectItem(int index) {
    RadioRequestObj::selectItem(index);
    // Clears the paging of the previous selection before page 1 of the new one is asked.
    reset();
    refresh(Session::sharedSession());
}

fnd::Value UserList::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    // The base class's form is nested under its own key, so its field names cannot collide with
    // the ones written here.
    d.set("super", RadioRequestObj::toDict());
    d.set("uid", "0");
    d.set("page", page);
    d.set("page_count", page_count);
    d.set("total", total);
    d.set("users", ModelFactory::toDicts(userList));
    return d;
}

void UserList::fromDict(const fnd::Value &d) {
    const fnd::Value sup = d.dictionaryForKey(QStringLiteral("super"));
    // Without "super", the base fields are read from the same level as the list's own.
    RadioRequestObj::fromDict(sup.isDictionary() ? sup : d);
    page = int(d.integerForKey("page"));
    page_count = int(d.integerForKey("page_count"));
    total = int(d.integerForKey("total"));
    userList = ModelFactory::fromDicts<Account>(d.arrayForKey(QStringLiteral("users")));
}

UserList *UserList::copy(QObject *parent) const {
    // The copy carries only what toDict writes. If parent is null, the caller owns the new object.
    auto *c = new UserList(parent);
    c->fromDict(toDict());
    return c;
}

QString UserList::topUsersFile() { return ModelSupport::sessionRootFile(QStringLiteral("mainPage_UserTop.json")); }

bool UserList::afterRequest(int status) {
    RequestObj::afterRequest(status);
    // For the static-key list, the selected item's address becomes the path for later requests.
    // The bounds test covers an empty list and a selection outside it.
    if (type == 5 && !items.empty() && selected >= 0 && selected < int(items.size()))
        setDirectAPIPath(items[size_t(selected)].fullPath());
    // Only a successful refresh is saved, so loading a further page does not overwrite the stored
    // first page. The raw reply text is written, not the toDict form.
    if (status == 3 && apiKey() == QLatin1String("content.hot.people") && action == 0)
        fnd::files::writeAtomically(topUsersFile(), requestResultString().toUtf8());
    return false;
}
