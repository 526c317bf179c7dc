#pragma once
// Puts a user on the current user's black list, takes him off, and checks whether he is on it.

#include "RequestObj.h"

#include <atomic>

class BlackList : public RequestObj {
    Q_OBJECT
public:
    explicit BlackList(QObject *parent = nullptr);

    QString toUid = QStringLiteral("");
    // Written by the reply parse, read by screens that redraw while a check is under way.
    std::atomic<bool> inMyBlackList{false};
    fnd::ValueArray blackUserList;
    int count = 0, limit = 0, offset = 0, page = 0, page_count = 0, page_next = 0, page_previous = 0, total = 0;

    void addUserToBlackList(const QString &userId);
    void delUserFromBlackList(const QString &userId);
    void checkUserRelationBlackLists(const QString &userId);
    void getBlackLists();

private:
    static void installRow();
};
