#pragma once
// Problem reports: a poor accompaniment (0), wrong lyrics (1), lyrics out of time (2), or a user (3).

#include "RequestObj.h"

class FeedBack : public RequestObj {
    Q_OBJECT
public:
    explicit FeedBack(QObject *parent = nullptr);

    QString bzid, fromUid, toUid, toNickname, reportReason, roomID;

    // Sends nothing when both `bzid` and `toUid` are unset, or for an unknown kind.
    void reportIssue(int kind);
    static QString apiKeyForKind(int kind);

private:
    static void installRow();
};
