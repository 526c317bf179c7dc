#pragma once
// A row of the conversation list: either the fixed "new conversation" row (its picture only) or
// a conversation (the other party's face and name, the latest text, its age and the unread
// badge after the name). Name and badge together never pass 170 points: a long name is cut.

#include "TableViewCell.h"

class PrivateMessage;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
class View;
}

class kPrivateLetterCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "kPrivateLetterCell";
    static constexpr double kNameAndBadgeWidth = 170;

    kPrivateLetterCell();

    // true: the new-conversation row; false: a conversation row.
    void hideAllSubview(bool hide);
    void cellForPrivateMessage(const PrivateMessage &message);
    // Opens the other party's zone from the top screen.
    void onFaceClick();

    UIAsyncImageView *headerImageView() const { return headerImageView_; }
    // The uid the face opens.
    QString faceUid() const { return faceUid_; }
    ui::Label *userNameLabel() const { return userNameLabel_; }
    ui::Label *timeLabel() const { return timeLabel_; }
    ui::Label *contentLabel() const { return contentLabel_; }
    ui::Label *countLabel() const { return countLabel_; }
    ui::View *badgeView() const { return badge_; }
    ui::ImageView *backImageView() const { return backImageView_; }
    ui::ImageView *buttomImageView() const { return buttomImageView_; }
    ui::ImageView *newPrivateLetterImageView() const { return newPrivateLetterImageView_; }
    ui::ImageView *arrowImageView() const { return arrowImageView_; }

private:
    UIAsyncImageView *headerImageView_ = nullptr;
    ui::Label *userNameLabel_ = nullptr;
    ui::Label *timeLabel_ = nullptr;
    ui::Label *contentLabel_ = nullptr;
    ui::Label *countLabel_ = nullptr;
    ui::View *badge_ = nullptr;
    ui::ImageView *backImageView_ = nullptr;
    ui::ImageView *buttomImageView_ = nullptr;
    ui::ImageView *newPrivateLetterImageView_ = nullptr;
    ui::ImageView *arrowImageView_ = nullptr;
    QString faceUid_;
};
