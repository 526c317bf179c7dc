#pragma once
// A room user as a room record describes him (the owner, or the user on the mic).

#include "Value.h"

#include <QString>

class SocketUser {
public:
    QString face;
    int gender = 0;
    QString name;
    QString uid;
    QString level;
    QString levelName;
    QString auth;

    // The "owner" object of a room reply ("nickname", replaced by "full" when present).
    void fillFromOwner(const fnd::Value &d);
};
