/*
 * Builds the query for a list of users, sends it and sorts the reply's records into users, owners
 * and deputies. Set apiType and the ids first, then call refresh() or gotoNextPage(), which empty
 * userList before sending. Audience-style replies are added to the list with one entry per uid,
 * while the other kinds replace it whole. page_next decides which page is asked for, and the page
 * number in the reply tells the first page, which brings owners and deputies, from later ones.
 */
#include "LiverUserList.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "LivePaging.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "ParserItem.h"

namespace {
const QString kGetUsers = QStringLiteral("content.live.getusers");
// Replies under these keys share one shape: a "users" object with its own paging fields and an
// inner "users" array.
bool isAudienceKey(const QString &k) {
    return ModelSupport::isOneOf(k, {"content.live.getusers", "content.live.getusers_myfriend", "content.family.list_member",
                       "content.family.apply_list"});
}
std::shared_ptr<LiveUser> makeUser(const QString &key, const fnd::Value &record) {
    auto u = ModelSupport::makeModel<LiveUser>();
    u->fillFromRecord(key, record);
    return u;
}
}  // namespace

LiverUserList::LiverUserList(QObject *parent) : RequestObj(parent) { installRow(); }

LiverUserList::~LiverUserList() = default;

QString LiverUserList::apiKeyForType(int t) {
    // The position is the apiType value, so inserting or reordering entries changes what callers
    // request. 7 gives the family member list; -1 or 9 gives a null string, on which send() does
    // nothing.
    static const char *const keys[] = {"content.live.getmics",    "content.live.getusers",  "content.live.getusers_myfriend",
                                       "content.live.followplay", "content.live.interest",  "content.live.roomrank",
                                       "content.live.whitelist",  "content.family.list_member", "content.family.apply_list"};
    if (t < 0 || t >= int(std::size(keys)))
        return QString();
    return QString::fromLatin1(keys[t]);
}

void LiverUserList::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("LiverUserList"),
        [](ParseArgs &args) {
            auto *self = static_cast<LiverUserList *>(args.model);
            fnd::Value &q = args.request->getParameter;
            const QString &k = args.key;
            // reset() zeroes page_next, so a refresh carries no "page"; with page_next at 2 the
            // request sends page=2.
            if (self->page_next > 0)
                q.set("page", QString::number(self->page_next));
            if (ModelSupport::isOneOf(k, {"content.live.getmics", "content.live.getusers"})) {
                q.set("count", "500");
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->uid);
            } else if (ModelSupport::isOneOf(k, {"content.live.roomrank", "content.live.whitelist"})) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->uid);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            } else if (k == QLatin1String("content.live.getusers_myfriend")) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->uid);
                q.set("myfriend", "1");
                q.set("count", "500");
            } else if (ModelSupport::isOneOf(k, {"content.family.list_member", "content.family.apply_list"})) {
                // The family id arrives as the request's addition, not as a field of the list; a
                // value that is not a string is sent as its description.
                if (args.hasAddition)
                    q.set("fid", args.addition.isString() ? args.addition.toString() : args.addition.description());
            }
            ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) { static_cast<LiverUserList *>(args.model)->fillFromReply(args.key, args.dict); });
    Q_UNUSED(installed);
}

bool LiverUserList::contains(const QString &id) const {
    for (const auto &u : userList)
        if (u->uid == id)
            return true;
    return false;
}

// The first record with a uid stays and later ones are dropped, so the order of calls in
// fillFromReply() decides whose flags survive. The user must not be null.
void LiverUserList::add(const std::shared_ptr<LiveUser> &user) {
    if (!contains(user->uid))
        userList.push_back(user);
}

void LiverUserList::fillFromReply(const QString &k, const fnd::Value &d) {
    const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
    LivePaging::read(*this, r, true);
    auto replaceFrom = [&](const fnd::Value &array, const QString &fillKey) {
        if (array.count() == 0)
            return;   // an empty page keeps the previous list
        std::vector<std::shared_ptr<LiveUser>> users;
        for (const fnd::Value &e : array.items())
            if (e.isDictionary())
                users.push_back(makeUser(fillKey, e));
        userList = std::move(users);
    };
    if (isAudienceKey(k)) {
        const fnd::Value users = r.dictionaryForKey(QStringLiteral("users"));
        // Overrides what was just read from the outer result; of these fields, only limit can
        // survive, when the inner object has none.
        LivePaging::read(*this, users, true);
        // Works out the next page when the reply gives none: page 0 of 3 leads to 1, while page 3
        // with page_count 3 stays at 3.
        if (page_next == 0)
            page_next = page == page_count ? page : page + 1;
        const fnd::Value ownerRec = r.dictionaryForKey(QStringLiteral("owner"));
        // Owners go in ahead of the audience, so their plain record further down is dropped by
        // add() and the admin mark stays. If both owners share a uid, only the family owner's
        // record is listed.
        if (page == 0) {
            const fnd::Value fo = r.dictionaryForKey(QStringLiteral("family_owner"));
            if (fo.count() > 0) {
                familyOwner = makeUser(kGetUsers, fo);
                familyOwner->admin = true;
                add(familyOwner);
            }
            if (ownerRec.count() > 0) {
                auto owner = makeUser(kGetUsers, ownerRec);
                owner->admin = true;
                add(owner);
            }
        }
        ownerLevel = ownerRec.stringForKey("level");
        ownerLevelName = ownerRec.stringForKey("levelname");
        const fnd::Value admins = r.arrayForKey(QStringLiteral("admins"));
        if (page == 0 && admins.count() > 0) {
            deputyAdminUserList.clear();
            for (const fnd::Value &e : admins.items()) {
                if (!e.isDictionary())
                    continue;
                auto u = makeUser(kGetUsers, e);
                u->deputyAdmin = true;
                // Someone already listed, such as an owner, joins neither list as a deputy.
                if (!contains(u->uid)) {
                    userList.push_back(u);
                    deputyAdminUserList.push_back(u);
                }
            }
        }
        for (const fnd::Value &e : users.arrayForKey(QStringLiteral("users")).items())
            if (e.isDictionary())
                add(makeUser(kGetUsers, e));
    } else if (k == QLatin1String("content.live.getmics")) {
        forbidReason = r.QVMStringForKey("forbidreason");
        allowMic = r.boolForKey("allowmic");
        replaceFrom(r.arrayForKey(QStringLiteral("users")), k);
    } else if (ModelSupport::isOneOf(k, {"content.live.followplay", "content.live.interest"})) {
        // Both kinds are filled under the followplay key, which makes each user read its "room" as
        // well.
        replaceFrom(r.arrayForKey(QStringLiteral("sv_users")), QStringLiteral("content.live.followplay"));
    } else if (k == QLatin1String("content.live.roomrank")) {
        // The songscore key has no branch of its own in LiveUser::fillFromRecord(), so these
        // records get the common fields, score and rank among them.
        replaceFrom(r.arrayForKey(QStringLiteral("top")), QStringLiteral("content.live.songscore"));
        const fnd::Value me = r.dictionaryForKey(QStringLiteral("user"));
        if (me.count() > 0)
            rankUser = makeUser(QStringLiteral("content.live.songscore"), me);
    } else if (k == QLatin1String("content.live.whitelist")) {
        replaceFrom(r.arrayForKey(QStringLiteral("users")), kGetUsers);
    }
}

void LiverUserList::send(const fnd::Value &fid) {
    const QString key = apiKeyForType(apiType);
    if (key.isEmpty())
        return;
    doAPI(key, fid);
}

void LiverUserList::refresh() {
    reset();
    action = 1;
    if (apiType >= 0 && apiType <= 7)
        send(fnd::Value());
}

void LiverUserList::gotoNextPage() {
    // page_next itself is left alone, because the request step sends it.
    page = page_next;
    action = 0;
    clearList();
    if (apiType >= 0 && apiType <= 7)
        send(fnd::Value());
}

void LiverUserList::refresh(const QString &fid) {
    // Tested before reset(), so a call for another type keeps the current list and paging.
    if (apiType != 7 && apiType != 8)
        return;
    reset();
    action = 1;
    send(fid);
}

void LiverUserList::gotoNextPage(const QString &fid) {
    if (apiType != 7 && apiType != 8)
        return;
    page = page_next;
    action = 0;
    clearList();
    send(fid);
}

void LiverUserList::reset() {
    total = page_previous = page_next = page = 0;
    // With page at 0 this makes hasMoreData() false (0 < 0) until a reply brings the real count.
    page_count = 1;
    allowMic = false;
    count = 0;
    userList.clear();
}
