#pragma once
// The follow relation between the current user (or any source user) and another user: asks it,
// follows and unfollows. `follow` changes only when the server confirms.

#include "RequestObj.h"

class Session;

class UserRelation : public RequestObj {
    Q_OBJECT
public:
    explicit UserRelation(QObject *parent = nullptr);

    QString srcUID;
    QString desUID;
    bool follow = false;
    bool followBy = false;
    int actionType = 0;   // 0 query, 1 follow, 2 unfollow

    // Sends nothing when the user is the current user.
    void getRelationShipWithMe(Session *session, const QString &userID);
    void getRelationShipWithOther(Session *session, const QString &firstID, const QString &secondID);
    void followSomeOne(Session *session, const QString &userID);
    void unfollowSomeOne(Session *session, const QString &userID);

private:
    static void installRow();
};
