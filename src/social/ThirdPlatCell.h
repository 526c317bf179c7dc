#pragma once
// A friend on an outside platform (83 pt): the coloured strip, the face, the friend's name there,
// the gender icon, and for a member of the app "昵称" with the nickname here; one button on the
// right (follow, unfollow or invite: its title is the list's to set).

#include "TableViewCell.h"

class Account;
class KTableViewButton;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class ThirdPlatCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "ThirdPlatCell";
    static constexpr double kHeight = 83;

    ThirdPlatCell();

    void cellForAccount(const Account &user);

    UIAsyncImageView *headImageView() const { return head_; }
    ui::ImageView *colorImageView() const { return strip_; }
    ui::ImageView *genderImageView() const { return gender_; }
    KTableViewButton *foucsButton() const { return button_; }
    ui::Label *nameLabel() const { return name_; }
    ui::Label *nickNameLabel() const { return nickName_; }
    ui::Label *nickNameTipsLabel() const { return nickNameTips_; }
    ui::View *lastCellShadowImageView() const { return shadow_; }

private:
    ui::ImageView *strip_ = nullptr;
    UIAsyncImageView *head_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    KTableViewButton *button_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *nickName_ = nullptr;
    ui::Label *nickNameTips_ = nullptr;
    ui::View *shadow_ = nullptr;
};
