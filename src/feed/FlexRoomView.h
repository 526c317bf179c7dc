#pragma once
// One room as the room cells show it: cover (the tap target), audience count, owner's level
// badge, name, verified-owner mark and video or show mark. The large room cell holds one, the
// two-room cell a left and a right one; the layout is relative to the view's size.
//
// The name label's x and width are taken from the layout at the first fill and every fill
// places the name, the badge and the mark from them, so a reused view gives the same result
// for the same room whatever it showed before.

#include "View.h"

class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class FlexRoomView : public ui::View {
    Q_OBJECT
public:
    explicit FlexRoomView(const QRectF &frame);

    void fill(const Room &room);

    UIAsyncImageView *avatar() const { return avatar_; }
    ui::Label *peopleCount() const { return peopleCount_; }
    UIAsyncImageView *levelImage() const { return levelImage_; }
    ui::Label *roomName() const { return roomName_; }
    ui::ImageView *matchIcon() const { return matchIcon_; }
    ui::ImageView *showIcon() const { return showIcon_; }
    ui::ImageView *authIcon() const { return authIcon_; }
    int roomNameoriginX() const { return nameX_; }
    int roomNameWidth() const { return nameWidth_; }

private:
    UIAsyncImageView *avatar_ = nullptr;
    ui::Label *peopleCount_ = nullptr;
    UIAsyncImageView *levelImage_ = nullptr;
    ui::Label *roomName_ = nullptr;
    ui::ImageView *matchIcon_ = nullptr;
    ui::ImageView *showIcon_ = nullptr;
    ui::ImageView *authIcon_ = nullptr;
    int nameX_ = 0;
    int nameWidth_ = 0;
};
