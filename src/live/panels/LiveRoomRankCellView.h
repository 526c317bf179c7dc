#pragma once
// One row of a match room's ranking: avatar, place ("1."), name, gender and level badges (and the
// verification mark for verified singers) following the name, and the best score.

#include "TableViewCell.h"

#include <memory>

class LiveUser;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class LiveRoomRankCellView : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 61;
    static constexpr double kMaxNameWidth = 150;
    explicit LiveRoomRankCellView(const QString &reuseIdentifier);

    void ajustRoomRankCell(const std::shared_ptr<LiveUser> &user, int rankNumber);

    ui::Label *rankCellNumber() const { return number_; }
    ui::Label *rankCellNickname() const { return name_; }
    ui::Label *rankCellScore() const { return score_; }
    ui::ImageView *rankCellGender() const { return gender_; }
    ui::ImageView *authImageView() const { return auth_; }

private:
    UIAsyncImageView *avatar_ = nullptr;
    UIAsyncImageView *level_ = nullptr;
    ui::Label *number_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *score_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::ImageView *auth_ = nullptr;
};
