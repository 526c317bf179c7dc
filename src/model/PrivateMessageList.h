#pragma once
// The conversation list of the current user, or one conversation when `toUid` is set; also sends
// and deletes messages. `minId` / `maxId` are the id cursors of the newest and oldest message held.

#include "CacheCoding.h"
#include "PrivateMessage.h"
#include "RequestObj.h"

#include <vector>

class PrivateMessageList : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit PrivateMessageList(QObject *parent = nullptr);

    std::vector<PrivateMessage> messages;
    QString toUid;
    int limit = 20;
    int action = 0;
    int count = 0, page = 0, total = 0, total_new = 0;
    QString result;
    QString minId, maxId;

    void refresh();
    void gotoNextPage();
    void send(const PrivateMessage &message);
    void remove(const std::vector<PrivateMessage> &list);
    void clearList() { messages.clear(); }
    bool hasMoreData() const { return total > limit; }
    void reset();
    void fillWithArray(const std::vector<PrivateMessage> &list);

    // A failed request leaves no messages and is logged.
    bool afterRequest(int status) override;

    QString uid() const override;
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

private:
    static void installRow();
    QString listKey() const;
};
