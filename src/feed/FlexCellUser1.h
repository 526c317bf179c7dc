#pragma once
// One followed user who is live now, with the room they are in (the "User" cell), 82 points
// high: a colour strip by the item's position, face, name with gender sign, level badge and
// verified mark, room name, audience and a lock for a password room. Selecting the row sends a
// "liveuser" event with the item.

#include "FlexCell.h"

class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class FlexCellUser1 : public FlexCell {
    Q_OBJECT
public:
    static constexpr double kNameCap = 180, kNameCapVerified = 150;
    explicit FlexCellUser1(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &) { return 82; }
    void setData(const FlexRow &row) override;
    void selectedBy(ui::TableView *table, int index) override;

    ui::ImageView *colorImageView() const { return colorImageView_; }
    UIAsyncImageView *faceAsyImgView() const { return face_; }
    ui::Label *ownerName() const { return ownerName_; }
    ui::ImageView *userGender() const { return userGender_; }
    UIAsyncImageView *levelImageView() const { return levelImageView_; }
    ui::ImageView *authImageView() const { return authImageView_; }
    ui::Label *roomName() const { return roomName_; }
    ui::Label *peopleCountLabel() const { return peopleCountLabel_; }
    ui::ImageView *lockImage() const { return lockImage_; }
    // The strip picture of an item position: red, yellow, blue, green, purple, again.
    static QString stripImageName(int index);

private:
    ui::ImageView *colorImageView_ = nullptr;
    UIAsyncImageView *face_ = nullptr;
    ui::Label *ownerName_ = nullptr;
    ui::ImageView *userGender_ = nullptr;
    UIAsyncImageView *levelImageView_ = nullptr;
    ui::ImageView *authImageView_ = nullptr;
    ui::Label *roomName_ = nullptr;
    ui::Label *peopleCountLabel_ = nullptr;
    ui::ImageView *lockImage_ = nullptr;
    ui::ImageView *roomSignImageView_ = nullptr;
    ui::Label *roomID_ = nullptr;
};
