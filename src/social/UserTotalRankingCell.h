#pragma once
// A row of the user rankings and of the fans and follows lists (83 pt): the coloured ranking
// strip, the face, the nickname, the signature (or the default one), the gender icon, and a
// counter line of songs, listens and likes whose parts move right as the counts grow.

#include "TableViewCell.h"

class Account;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class UserTotalRankingCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "UserTotalRankingTableViewCell";
    static constexpr double kHeight = 83;

    UserTotalRankingCell();

    void cellForAccount(const Account &user);
    // A user's face over the app's default face (the default alone for an empty address); the
    // outside-friend rows load theirs the same way.
    static void loadFace(UIAsyncImageView *view, const QString &url);

    UIAsyncImageView *asyImageViewUserFace() const { return face_; }
    ui::Label *labelUserNickName() const { return name_; }
    ui::Label *labelUserSignature() const { return signature_; }
    ui::ImageView *imageViewGender() const { return gender_; }
    ui::ImageView *imageViewRankingCount() const { return strip_; }
    ui::ImageView *songNumberImageView() const { return songIcon_; }
    ui::Label *songNumberLabel() const { return songCount_; }
    ui::ImageView *imageViewListen() const { return listenIcon_; }
    ui::Label *labelUserListenCount() const { return listenCount_; }
    ui::ImageView *imageViewLike() const { return likeIcon_; }
    ui::Label *labelUserLikeCount() const { return likeCount_; }
    ui::View *lastCellShadowImageView() const { return shadow_; }

private:
    ui::ImageView *strip_ = nullptr;
    UIAsyncImageView *face_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *signature_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::ImageView *songIcon_ = nullptr;
    ui::Label *songCount_ = nullptr;
    ui::ImageView *listenIcon_ = nullptr;
    ui::Label *listenCount_ = nullptr;
    ui::ImageView *likeIcon_ = nullptr;
    ui::Label *likeCount_ = nullptr;
    ui::View *shadow_ = nullptr;
};
