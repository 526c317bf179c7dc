#pragma once
// The paged list of users behind every people screen: fans, follows, popular people, nickname
// search, ranking, server-given lists, recent likers, friends, friends found on outside services
// and the black list. `type` selects the API key.
//
// Each user of the last page is an `Account` filled by the account reply step under
// "api_get_user_list" from its user record (with the record's "extension" entries merged in).
//
// A next page asks `page_next` and moves `page` only when the reply arrives, so a failed page is
// asked again instead of skipped; a reply without "limit" keeps the page size.

#include "RadioRequestObj.h"

#include <QString>

#include <memory>
#include <vector>

class Account;
class Session;

class UserList : public RadioRequestObj {
    Q_OBJECT
public:
    explicit UserList(QObject *parent = nullptr);
    void initWithPageCount(int page, int limit);

    using AccountPtr = std::shared_ptr<Account>;
    std::vector<AccountPtr> userList;
    int type = -1;
    QString user_id;
    QString searchNickName;
    int total = 0, count = 0, page = 1, page_count = 0, page_next = 0, page_previous = 0, offset = 0;
    int limit = 21;
    QString id_max = QStringLiteral("");
    int action = 0;

    // The API key of a list kind; empty for kinds without a request.
    static QString apiKeyForType(int type);

    void refresh();
    void refresh(Session *session);
    // Answers true when there was no further page to ask.
    bool gotoNextPage();
    bool gotoNextPage(Session *session);
    void gotoPreviouPage(Session *session);
    void reset();
    void clearList() { userList.clear(); }
    void addUser(const AccountPtr &user) { userList.push_back(user); }
    bool hasMoreData() const { return page < page_count; }
    void fillWithArray(const std::vector<AccountPtr> &users);
    void selectItem(int index) override;

    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;
    // copyWithZone: a new list filled from this one's cache form.
    UserList *copy(QObject *parent = nullptr) const;

    bool afterRequest(int status) override;

    // The file the popular-people list is kept in between runs.
    static QString topUsersFile();

    // The page the next request asks for (1 on a refresh).
    int requestedPage() const { return requestedPage_; }

    // The reply step on a decoded reply (used by the boards too).
    void fillFromReply(const QString &key, const fnd::Value &d);

private:
    static void installRow();
    void _refresh(Session *session);
    int requestedPage_ = 1;
};
