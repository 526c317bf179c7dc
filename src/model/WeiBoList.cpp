/*
 * Fetches and keeps one page of posts at a time for the timeline chosen by m_type. doRefresh()
 * maps the type to an API key and paging style, empties the page and calls doAPI(); the build step
 * registered with BaseAPI fills the query, and the reply step hands the decoded reply to
 * fillFromReply(), which replaces the page and moves the cursors. m_action and m_afresh must be
 * set before doRefresh(), because the query and the reply handling both read them. The favourite
 * ids live apart, in shared state filled by a list of type 20.
 */
#include "WeiBoList.h"

#include "BaseAPI.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "ModelSupport.h"
#include "ParamList.h"
#include "Session.h"
#include "SongContext.h"
#include "SquareCategoryItem.h"
#include "WeiBo.h"

#include <QPointer>

namespace {

const QString kShort = QStringLiteral("content.user.myfavorite_topics_short");
const QString kToday = QStringLiteral("content.hot.today_topics");
const QString kHistory = QStringLiteral("content.hot.history_topics");

struct KeyParams {
    const char *key;
    std::initializer_list<ParamList::Pair> fixed;
};

void buildWeiboList(ParseArgs &a) {
    auto *l = static_cast<WeiBoList *>(a.model);
    KURL &r = *a.request;
    fnd::Value &q = r.getParameter;
    const QString &key = a.key;
    l->addPaging(q, l->accessType == 2);
    using P = ParamList::Pair;
    // A key that matches no branch, such as kShort, adds nothing beyond the paging and the auth
    // parameters.
    std::vector<P> params;
    if (key == QLatin1String("content.user.commentme_topics"))
        params = {{"mod", "user"}, {"code", "commentmy"}};
    else if (key == QLatin1String("content.user.atme_topics"))
        params = {{"mod", "user"}, {"code", "atmy"}};
    else if (key == QLatin1String("content.user.atme_topics_filter"))
        params = {{"mod", "user"}, {"code", "atmy"}, {"filter", "first"}};
    else if (key == QLatin1String("content.user.myfriend_topics"))
        params = {{"mod", "user"}, {"code", "myfriendtopic"}, {"type", "first"}};
    else if (key == QLatin1String("content.user.myfriend_topics_filter"))
        params = {{"mod", "user"}, {"code", "myfriendtopic"}, {"type", "first"}, {"filter", "first"}};
    else if (key == QLatin1String("content.weibo.recent_topics"))
        params = {{"mod", "public"}, {"code", "topic"}};
    else if (key == QLatin1String("content.user.recent_topics"))
        params = {{"mod", "user"}, {"code", "topic"}, {"type", "first"}, {"uid", l->user_id()}};
    else if (key == QLatin1String("content.user.myfavorite_topics"))
        params = {{"mod", "user"}, {"code", "myfavorite"}, {"uid", l->user_id()}};
    else if (key == QLatin1String("content.weibo.topic_comments"))
        params = {{"mod", "topic"}, {"code", "comment"}, {"id", l->weibo_id()}};
    else if (key == QLatin1String("content.weibo.topic_forwards"))
        params = {{"id", l->weibo_id()}};
    else if (key == QLatin1String("content.user.mycomment"))
        params = {{"mod", "user"}, {"code", "mycomment"}};
    else if (key == QLatin1String("content.hot.banzou"))
        params = {{"type", "banzou"}};
    else if (key == kToday)
        params = {{"type", "todayfanchang"}, {"bzid", l->bzid()}};
    else if (key == kHistory)
        params = {{"type", "histroyfanchang"}, {"bzid", l->bzid()}};
    else if (key == QLatin1String("api_weibolist_hechang"))
        params = {{"mod", "public"}, {"code", "listtogether"}};
    else if (key == QLatin1String("content.user.hechang_topics"))
        params = {{"mod", "user"}, {"code", "listtogether"}, {"uid", l->user_id()}};
    else if (key == QLatin1String("content.weibo.combined_topics"))
        params = {{"mod", "public"}, {"code", "listtogether"}, {"yqid", l->yqid()}};
    else if (key == ModelSupport::kStaticKey && l->appendParams.contains(QStringLiteral("uid")))
        params = {{"uid", l->user_id()}};
    // A parameter whose value is none is left out.
    for (const P &p : params)
        if (!p.second.isNull())
            q.set(p.first, p.second);
    ParamList::merge(r.postParameter, a.api->authParam());
}

void replyWeiboList(ParseArgs &a) {
    static_cast<WeiBoList *>(a.model)->fillFromReply(a.key, a.dict);
}

const bool kWeiBoListRowsInstalled = BaseAPI::installSteps(QStringLiteral("WeiBoList"), buildWeiboList, replyWeiboList);

// Boards build their timeline blocks through this maker.
const bool kBoardMaker = [] {
    SquareCategoryItem::registerListClass(4, [] { return ModelSupport::makeModel<WeiBoList>(); });
    return true;
}();

// Unset ids mean "not known yet", while an empty list means the user has no favourites. The loader
// is owned here so that it outlives the call that started it.
struct Favourites {
    std::optional<QStringList> ids;
    std::shared_ptr<WeiBoList> loader;
};

Favourites &favourites() {
    static Favourites f;
    return f;
}

}  // namespace

WeiBoList::WeiBoList(QObject *parent) : RadioRequestObj(parent) {
    (void)kWeiBoListRowsInstalled;
    (void)kBoardMaker;
    initWithPageCount(1, 20);
}

// Requests are ended here, while the members are alive and virtual calls still reach this class's
// overrides; in a base destructor neither holds.
WeiBoList::~WeiBoList() { endRequests(); }

void WeiBoList::initWithPageCount(int page, int limit) {
    m_page = page;
    m_limit = limit;
    // Type -1 has no case in keyForType(), so until a type is set the key already in apiKey() is
    // used. The id cursors are not touched here; reset() clears those.
    m_type = -1;
    m_total = m_total_new = m_page_count = m_page_next = m_page_previous = m_offset = 0;
    m_action = 0;
    m_weiboList.clear();
    m_weiboIds.clear();
}

void WeiBoList::addPaging(fnd::Value &query, bool pageNumbers) const {
    query.set("count", QString::number(m_limit));
    if (pageNumbers) {
        query.set("page", m_action == 1 ? QStringLiteral("1") : QString::number(m_page_next));
    } else if (m_action == 1) {
        // Without id_min the query has no cursor and so asks for the newest page, as on a first
        // load or an afresh one.
        if (!m_id_min.isNull() && !m_afresh)
            query.set("id_min", m_id_min);
    } else if (!m_id_max.isNull()) {
        query.set("id_max", m_id_max);
    }
}

// Appends without moving totals or cursors. The post must not be null, as toDict() dereferences
// each one.
void WeiBoList::addWeiBo(const WeiBoPtr &post) { m_weiboList.push_back(post); }

QString WeiBoList::keyForType(int *access) const {
    *access = 3;
    switch (m_type) {
    case 0:
    case 1: return QStringLiteral("content.user.recent_topics");
    case 2: return QStringLiteral("content.user.myfriend_topics");
    case 3: return QStringLiteral("content.user.myfriend_topics_filter");
    case 4: return QStringLiteral("content.weibo.recent_topics");
    case 5:
    case 19: *access = 2; return QStringLiteral("content.user.myfavorite_topics");
    case 6: return QStringLiteral("content.weibo.topic_comments");
    case 7: return QStringLiteral("content.weibo.topic_forwards");
    case 8: return QStringLiteral("content.user.atme_topics");
    case 9: return QStringLiteral("content.user.atme_topics_filter");
    case 10: return QStringLiteral("content.user.commentme_topics");
    case 12: *access = 2; return kToday;
    case 13: *access = 2; return kHistory;
    case 14: return QStringLiteral("api_weibolist_hechang");
    case 15: return QStringLiteral("content.user.hechang_topics");
    case 16: return QStringLiteral("content.weibo.combined_topics");
    // Types 17 and 18 share the static key and differ only in paging: id cursors for 17, page
    // numbers for 18.
    case 17: return ModelSupport::kStaticKey;
    case 18: *access = 2; return ModelSupport::kStaticKey;
    case 20: return kShort;
    // Types without a case, such as 11, keep the key the object already has.
    default: return apiKey();
    }
}

void WeiBoList::doRefresh() {
    int access = 3;
    const QString key = keyForType(&access);
    // Set before doAPI(), since buildWeiboList() picks the paging style from it and hasMoreData()
    // reads it later.
    accessType = access;
    // The page is emptied before the request goes, but the cursors stay, so a retry after a
    // failure asks from the same place.
    m_weiboList.clear();
    m_weiboIds.clear();
    // A context the caller has already allocated is kept, as with the loader in favoritedIds().
    if (!context())
        allocContext(ModelSession::session());
    doAPI(key);
}

void WeiBoList::refresh() { refresh(ModelSession::session()); }

void WeiBoList::refresh(Session *) {
    m_action = 1;
    m_afresh = false;
    doRefresh();
}

void WeiBoList::refreshAfresh() {
    m_action = 1;
    m_afresh = true;
    doRefresh();
}

void WeiBoList::gotoNextPage() { gotoNextPage(ModelSession::session()); }

void WeiBoList::gotoNextPage(Session *) {
    m_action = 0;
    m_afresh = false;
    doRefresh();
}

// Clears weibo_id and bzid along with the cursors, so a list that sends them needs them set again
// before its next request. The type, limit, user_id and yqid stay.
void WeiBoList::reset() {
    m_total = m_total_new = m_page_previous = m_page_next = m_page = 0;
    m_page_count = 1;
    m_id_min = m_id_max = m_bzid = m_weibo_id = QString();
    m_weiboList.clear();
    m_weiboIds.clear();
}

void WeiBoList::clearList() {
    m_weiboList.clear();
    m_weiboIds.clear();
}

bool WeiBoList::hasMoreData() const {
    // A page-numbered list is at its end when the reply names the current page as the next one.
    if (accessType == 2)
        return m_page != m_page_next;
    // For id cursors, a total of 45 with a limit of 20 means more to load; a total of exactly 20
    // does not.
    return m_total > m_limit;
}

void WeiBoList::fillWithArray(const std::vector<WeiBoPtr> &posts) {
    if (posts.empty())
        return;
    // A negative limit counts as 0; converted straight to size_t it would become a huge number and
    // let every post through.
    const size_t n = std::min(posts.size(), size_t(std::max(m_limit, 0)));
    m_weiboList.assign(posts.begin(), posts.begin() + long(n));
    // One more than the limit makes hasMoreData() true for an id-cursor list, however few posts
    // were given: a limit of 20 gives 21.
    m_total = m_total_new = m_limit + 1;
    m_page_count = m_page + 1;
    // The posts are taken as newest first: the front one gives id_min and the back one, less 1,
    // gives id_max.
    if (!m_weiboList.empty() && m_weiboList.front() && m_weiboList.back()) {
        m_id_max = QString::number(m_weiboList.back()->tid().toLongLong() - 1);
        m_id_min = QString::number(m_weiboList.front()->tid().toLongLong());
    }
}

void WeiBoList::selectItem(int index) {
    RadioRequestObj::selectItem(index);
    // The cursors belong to the item shown before; without the reset, the refresh would ask only
    // for posts newer than that item's id_min.
    reset();
    refresh(ModelSession::session());
}

void WeiBoList::fillFromReply(const QString &key, const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    // An error returns before the totals and cursors below are touched, so the list keeps its
    // place.
    if (d.contains("error")) {
        BaseAPI::dealWithNormalError(this, d);
        return;
    }
    // The list header: "head", or the reply itself.
    const fnd::Value head = d.dictionaryForKey("head");
    fnd::Value header = head.isDictionary() ? head : d;
    // Records which header was used: "1" when the reply itself serves, "0" when it had a "head".
    header.set("is_self", head.isDictionary() ? "0" : "1");
    fillListReply(header);

    m_weiboList.clear();
    m_weiboIds.clear();
    const fnd::Value r = d.dictionaryForKey("result");
    // The newest page asked afresh places the list as a first page does.
    if (m_afresh) {
        // This waits for a reply instead of happening in refreshAfresh(). With id_min null, the
        // total below goes to m_total and both cursors are set from this page.
        m_total = m_total_new = 0;
        m_id_min = m_id_max = QString();
    }
    if (!r.isDictionary() || r.count() == 0) {
        // An empty next page ends a cursor list, as hasMoreData() then compares 0 with the limit.
        // An empty refresh only means nothing new, so m_total stays and older pages can still be
        // loaded.
        if (m_action == 0)
            m_total = 0;
        else
            m_total_new = 0;
    } else {
        const int total = int(r.integerForKey("total"));
        // A refresh from id_min gets a total of the newer posts alone, so it goes to m_total_new
        // and leaves m_total as it was.
        if (m_action == 0 || m_id_min.isNull())
            m_total = total;
        else if (m_action == 1)
            m_total_new = total;
        m_page_count = int(r.integerForKey("page_count"));
        m_page = int(r.integerForKey("page"));
        m_page_next = int(r.integerForKey("page_next"));
        m_page_previous = int(r.integerForKey("page_previous"));
        m_offset = int(r.integerForKey("offset"));
        // A reply without a positive limit keeps the current page size, which later requests and
        // the total checks rely on.
        m_limit = int(r.integerForKey("limit")) > 0 ? int(r.integerForKey("limit")) : m_limit;

        fnd::Value elements = r.arrayForKey("topics");
        if (!elements.isArray()) {
            if (key == QLatin1String("content.weibo.topic_comments"))
                elements = r.arrayForKey("comments");
            else if (key == QLatin1String("content.weibo.topic_forwards"))
                elements = r.arrayForKey("forwards");
        }
        if (elements.isArray()) {
            if (key == kShort) {
                // These elements are bare ids, so no posts are built, and the cursor step below
                // skips this key.
                for (const fnd::Value &e : elements.items())
                    m_weiboIds << e.description();
            } else {
                const fnd::Value ext = r.arrayForKey("extension");
                for (int i = 0; i < elements.count(); ++i) {
                    fnd::Value element = elements.at(i);
                    if (!element.isDictionary())
                        continue;
                    // Extras are paired with elements by position in the reply, so a skipped
                    // element does not shift the pairs after it. They are merged before
                    // fillFromPost() so that the post is filled from both.
                    const fnd::Value extra = ext.at(i);
                    if (extra.isDictionary())
                        ParamList::merge(element, extra);
                    auto post = ModelFactory::make<WeiBo>();
                    post->fillFromPost(element);
                    m_weiboList.push_back(post);
                }
            }
        }
    }
    if (!m_weiboList.empty() && key != kShort) {
        const qint64 first = m_weiboList.front()->tid().toLongLong();
        const qint64 last = m_weiboList.back()->tid().toLongLong();
        // A page holding ids 980 down to 961 sets id_max to 960, where the next page starts. A
        // refresh normally leaves a held id_max alone, because the older pages still continue from
        // there.
        if (m_id_max.isNull() || m_action == 0)
            m_id_max = QString::number(last - 1);
        if (m_id_min.isNull() || m_action == 1) {
            m_id_min = QString::number(first);
            // With 35 new posts and a limit of 20, 15 lie between this page and the older ones.
            // Restarting id_max below this page lets the next pages reach them.
            if (m_total_new > m_limit)
                m_id_max = QString::number(last - 1);
        }
    }
}

bool WeiBoList::afterRequest(int status) {
    RequestObj::afterRequest(status);
    // The direct path follows the selected item whatever the status; a negative or out-of-range
    // selection leaves the path as it was.
    if ((m_type == 17 || m_type == 18) && !items.empty() && selected >= 0 && size_t(selected) < items.size())
        setDirectAPIPath(items[size_t(selected)].fullPath());
    if (status == 3) {
        const QString key = apiKey();
        // Only refreshes of the two hot lists are stored, so a next page never overwrites the
        // newest one in the file.
        QString file;
        if (key == kToday && m_action == 1)
            file = QStringLiteral("mainPage_WeiboList_HotToday.json");
        else if (key == kHistory && m_action == 1)
            file = QStringLiteral("mainPage_WeiboList_HotHistory.json");
        if (!file.isNull())
            fnd::files::writeAtomically(ModelSession::path(-1, file), requestResultString().toUtf8());
        // From here on favoritedIds() returns this list instead of nullopt.
        if (key == kShort)
            favourites().ids = m_weiboIds;
    }
    return false;
}

std::optional<QStringList> WeiBoList::favoritedIds() {
    Favourites &f = favourites();
    if (f.ids)
        return f.ids;
    if (!f.loader)
        f.loader = ModelFactory::make<WeiBoList>();
    if (!f.loader->isStarted()) {
        f.loader->setType(20);
        f.loader->allocContext(ModelSession::session());
        // Marked before the queued refresh runs, so further calls in the same turn do not queue
        // another one.
        f.loader->setIsStarted(true);
        // Screens ask as they open: the request (and, the first time, the network client) is made
        // on the next turn of the event loop, so the asking screen's first frame does not wait
        // for it. The answer is the same: nothing known until the list has loaded.
        fnd::mainAsync([loader = std::weak_ptr<WeiBoList>(f.loader)] {
            // If forgetFavoritedIds() releases the loader before this turn comes, the lock gives
            // null and no request is sent.
            if (auto l = loader.lock())
                l->refresh(ModelSession::session());
        });
    }
    return std::nullopt;
}

void WeiBoList::setFavoritedIds(const QStringList &ids) { favourites().ids = ids; }

// Releasing the loader as well lets its destructor end a running request, so an old reply does not
// fill the ids again.
void WeiBoList::forgetFavoritedIds() { favourites() = Favourites{}; }

fnd::Value WeiBoList::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("super", RadioRequestObj::toDict());
    d.set("uid", "0");
    d.set("total", m_total);
    d.set("total_new", m_total_new);
    d.set("page", m_page);
    d.set("page_count", m_page_count);
    d.set("page_next", m_page_next);
    d.set("page_prev", m_page_previous);
    d.set("offset", m_offset);
    d.set("limit", m_limit);
    if (!m_id_max.isNull())
        d.set("id_max", m_id_max);
    if (!m_id_min.isNull())
        d.set("id_min", m_id_min);
    // Posts go in as dictionaries and ids as strings, in one array; fromDict() tells them apart by
    // their type.
    fnd::Value topics = fnd::Value::array();
    for (const auto &w : m_weiboList)
        topics.append(w->toDict());
    for (const QString &id : m_weiboIds)
        topics.append(id);
    if (topics.count() > 0)
        d.set("topics", topics);
    return d;
}

void WeiBoList::fromDict(const fnd::Value &d) {
    const fnd::Value super = d.dictionaryForKey("super");
    // When there is no "super" dictionary, the base fields are read from the top level.
    RadioRequestObj::fromDict(super.isDictionary() ? super : d);
    m_total = int(d.integerForKey("total"));
    m_total_new = int(d.integerForKey("total_new"));
    m_page = int(d.integerForKey("page"));
    m_page_count = int(d.integerForKey("page_count"));
    m_page_next = int(d.integerForKey("page_next"));
    m_page_previous = int(d.integerForKey("page_prev"));
    m_offset = int(d.integerForKey("offset"));
    m_limit = int(d.integerForKey("limit"));
    m_id_max = d.QVMStringForKey("id_max");
    m_id_min = d.QVMStringForKey("id_min");
    // Topics are added to what the list already holds, so the list should be empty beforehand, as
    // the new one in copy() is.
    const fnd::Value topics = d.arrayForKey("topics");
    for (const fnd::Value &e : topics.items()) {
        if (e.isString()) {
            m_weiboIds << e.toString();
        } else if (e.isDictionary()) {
            auto w = ModelFactory::make<WeiBo>();
            w->fromDict(e);
            m_weiboList.push_back(w);
        }
    }
}

// Copies by way of the cache coding, so the posts are new objects, not shared ones. This class's
// toDict() does not write type, user_id, weibo_id, bzid or yqid, so a caller that needs them must
// set them.
std::shared_ptr<WeiBoList> WeiBoList::copy() const {
    auto l = ModelFactory::make<WeiBoList>();
    l->fromDict(toDict());
    return l;
}
