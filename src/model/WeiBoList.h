#pragma once
// The paged list of posts behind every timeline: a user's posts, the friends and public
// timelines, mentions, comments on me, one post's comments and forwards, favourites, the hot
// lists, the chorus hall and takes, and server-given list addresses. `type` picks the API key and
// the paging style (accessType 2: page numbers; 3: id cursors). refresh loads the newest page,
// gotoNextPage the next older one; the list keeps only the page of the last reply.
//
// Cursors: a next page asks for posts older than id_max (the oldest held id minus 1), a refresh
// for posts newer than id_min (the newest held id); a refresh that found more new posts than a
// page restarts id_max below the new page.

#include "ModelProperty.h"
#include "RadioRequestObj.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Session;
class WeiBo;

class WeiBoList : public RadioRequestObj {
    Q_OBJECT
public:
    using WeiBoPtr = std::shared_ptr<WeiBo>;

    explicit WeiBoList(QObject *parent = nullptr);   // initWithPageCount(1, 20)
    ~WeiBoList() override;
    void initWithPageCount(int page, int limit);

    // The posts of the last page (and, for the favourite-id list, the ids in weiboIds).
    const std::vector<WeiBoPtr> &weiboList() const { return m_weiboList; }
    QStringList weiboIds() const { return m_weiboIds; }
    void addWeiBo(const WeiBoPtr &post);

    SV_PROPERTY(int, type, setType)
    SV_PROPERTY(int, total, setTotal)
    SV_PROPERTY(int, total_new, setTotal_new)
    SV_PROPERTY(int, page, setPage)
    SV_PROPERTY(int, page_count, setPage_count)
    SV_PROPERTY(int, page_next, setPage_next)
    SV_PROPERTY(int, page_previous, setPage_previous)
    SV_PROPERTY(int, offset, setOffset)
    SV_PROPERTY(int, limit, setLimit)
    SV_PROPERTY(QString, weibo_id, setWeibo_id)
    SV_PROPERTY(QString, user_id, setUser_id)
    SV_PROPERTY(QString, id_max, setId_max)
    SV_PROPERTY(QString, id_min, setId_min)
    SV_PROPERTY(QString, bzid, setBzid)
    SV_PROPERTY(QString, yqid, setYqid)
    SV_PROPERTY(int, action, setAction)   // 0 next page, 1 refresh

public:
    // ---- paged list ----
    void refresh();
    void refresh(Session *session);
    // A refresh that asks for the newest page whatever is held (no newest id): its reply places
    // the list as after reset(), and a failure leaves the list's place as it was.
    void refreshAfresh();
    // The refresh under way or last answered was refreshAfresh()'s.
    bool isAfresh() const { return m_afresh; }
    void gotoNextPage();
    void gotoNextPage(Session *session);
    void reset();
    void clearList();
    bool hasMoreData() const;
    // Keeps the first `limit` posts as the page (a screen's rows kept in a list object).
    void fillWithArray(const std::vector<WeiBoPtr> &posts);
    void selectItem(int index) override;

    // ---- cache coding ----
    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;
    std::shared_ptr<WeiBoList> copy() const;

    bool afterRequest(int status) override;

    // The ids of the user's favourite posts: the list once loaded, else empty after asking for
    // one load, sent on the next turn of the event loop (one request however often it is asked).
    static std::optional<QStringList> favoritedIds();
    static void setFavoritedIds(const QStringList &ids);
    // Forgets the list and any load of it under way, so the next favoritedIds() loads it afresh.
    static void forgetFavoritedIds();

    // The reply step on a decoded reply (parse queue).
    void fillFromReply(const QString &key, const fnd::Value &reply);
    // The paging of a request: "count" (the page size), then "page" for page-numbered lists
    // ("1" on a refresh, page_next otherwise) or the id cursor of a timeline.
    void addPaging(fnd::Value &query, bool pageNumbers) const;
    // The key and paging style of `type`.
    QString keyForType(int *accessType) const;

private:
    void doRefresh();

    std::vector<WeiBoPtr> m_weiboList;
    QStringList m_weiboIds;
    bool m_afresh = false;   // the refresh under way is refreshAfresh()'s
};
