#pragma once
// One post as the compact post cells show it: the author's large picture (the tap target), the
// nickname with gender sign, level badge and verified mark following it, the song name and a
// video mark. The large post cell holds one, the two-post cell a left and a right one; the
// layout is relative to the view's size.

#include "View.h"

class UIAsyncImageView;
class WeiBo;
namespace ui {
class ImageView;
class Label;
}

class FlexWeiboView : public ui::View {
    Q_OBJECT
public:
    explicit FlexWeiboView(const QRectF &frame);

    // `capPlain` and `capVerified`: the nickname's width cap for a plain and a verified author.
    void fill(WeiBo &post, double capPlain, double capVerified);

    UIAsyncImageView *avatarImage() const { return avatar_; }
    ui::Label *songName() const { return songName_; }
    UIAsyncImageView *levelName() const { return levelName_; }
    UIAsyncImageView *lvevelImage() const { return levelImage_; }
    ui::Label *nickName() const { return nickName_; }
    ui::ImageView *gender() const { return gender_; }
    ui::ImageView *authImage() const { return authImage_; }
    ui::ImageView *videoFlag() const { return videoFlag_; }
    ui::Label *peopleCount() const { return peopleCount_; }

private:
    UIAsyncImageView *avatar_ = nullptr;
    ui::Label *songName_ = nullptr;
    UIAsyncImageView *levelName_ = nullptr;
    UIAsyncImageView *levelImage_ = nullptr;
    ui::Label *nickName_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::ImageView *authImage_ = nullptr;
    ui::ImageView *videoFlag_ = nullptr;
    ui::Label *peopleCount_ = nullptr;
};
