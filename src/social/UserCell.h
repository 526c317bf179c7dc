#pragma once
// A user row of the people list: face (tag 1), nickname (tag 3), city or, on the black list, the
// gender icon beside the name (tag 4) and the big gender mark (tag 6).

#include "TableViewCell.h"

class Account;

class UserCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "UserCell";
    enum Tag { FaceTag = 1, NameTag = 3, DetailTag = 4, GenderTag = 6 };
    static constexpr double kMaxNameWidth = 200;

    UserCell();
    // A found or listed user: name, city and the big gender mark.
    void showUser(const Account &user);
    // A black-listed user: name cut at 200 points with the small gender icon right after it.
    void showBlocked(const Account &user);
};
