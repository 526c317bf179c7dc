#pragma once
// A user row of the people lists and searches: face (tag 1), nickname (tag 3), the city or the
// gender icon after the name (tag 4), the end-of-list shadow (tag 5), the gender mark or the level
// badge (tag 6) and the verified mark (tag 7).

#include "TableViewCell.h"

class Account;

class UserCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "UserCell";
    enum Tag { FaceTag = 1, NameTag = 3, DetailTag = 4, ShadowTag = 5, GenderTag = 6, VerifiedTag = 7, LevelTag = 8 };
    static constexpr double kMaxNameWidth = 200;
    static constexpr double kHeight = 58;

    UserCell();
    // A found or listed user: name, city and the big gender mark.
    void showUser(const Account &user);
    // A black-listed or found user: the name cut at `maxNameWidth` with the small gender icon
    // right after it; `withBadges` adds the level badge 5 points after the icon and, for a
    // verified user only, the verified mark after the badge.
    void showFound(Account &user, double maxNameWidth, bool last, bool withBadges);
};
