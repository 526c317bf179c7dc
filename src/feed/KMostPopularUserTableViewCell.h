#pragma once
// A small row for one featured post: the singer's picture (tag 3001), the like mark (3002), the
// arrow at the right end (3003), the post's like count (3004) and its singer's name (3005).
// createMostPopularWeiboCell builds the row from `weibo`; updateTableViewCell fills the picture,
// the count and the name again from it.

#include "TableViewCell.h"

#include <memory>

class Account;
class WeiBo;

class KMostPopularUserTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    enum Tag { PictureTag = 3001, LikeMarkTag = 3002, ArrowTag = 3003, LikedCountTag = 3004, NameTag = 3005 };

    explicit KMostPopularUserTableViewCell(const QString &reuseIdentifier = QString());
    ~KMostPopularUserTableViewCell() override;

    std::shared_ptr<Account> user() const { return user_; }
    void setUser(std::shared_ptr<Account> user) { user_ = std::move(user); }
    std::shared_ptr<WeiBo> weibo() const { return weibo_; }
    void setWeibo(std::shared_ptr<WeiBo> weibo) { weibo_ = std::move(weibo); }

    // Adds the row's views (once) and fills them from `weibo`.
    void createMostPopularWeiboCell();
    // Fills the picture, the count and the name again from `weibo`.
    void updateTableViewCell();

private:
    std::shared_ptr<Account> user_;
    std::shared_ptr<WeiBo> weibo_;
};
