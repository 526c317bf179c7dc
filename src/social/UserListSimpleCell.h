#pragma once
// The plain user row of the friend picker: face (tag 1), nickname (tag 2) and a bottom edge
// (tag 3) shown on the list's last row only.

#include "TableViewCell.h"

#include <memory>

class Account;

class UserListSimpleCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "UserListSimpleCell";
    static constexpr double kHeight = 58;
    enum Tag { FaceTag = 1, NameTag = 2, BottomTag = 3 };

    UserListSimpleCell();
    void showUser(const Account &user, bool last);
};
