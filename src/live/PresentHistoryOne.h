#pragma once
// One gift purchase record.

#include <QString>

class PresentHistoryOne {
public:
    QString uid, toUid, gid, giftcount, recvtime, mesg, money, type, giftname, amount;
};
