#pragma once
// SongRichImageCell: a row of the user's own works: the work's picture, name, singer, when it
// was made, a tag (solo, chorus, invitation, video) and one button whose meaning follows the
// upload state (share, pause by hiding behind the upload bar, continue, compare).

#include "TableViewCell.h"

#include <memory>

class KSimpleProgressView;
class KTableViewButton;
class Song;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class SongRichImageCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit SongRichImageCell(const QString &reuseIdentifier);

    UIAsyncImageView *headImageView() const { return headImageView_; }
    ui::Label *songNameLabel() const { return songNameLabel_; }
    ui::Label *singerLabel() const { return singerLabel_; }
    ui::Label *singTimeLabel() const { return singTimeLabel_; }
    KTableViewButton *shareButton() const { return shareButton_; }
    ui::Label *inviteLabel() const { return inviteLabel_; }
    KSimpleProgressView *progressView() const { return progressView_; }
    ui::ImageView *colorImageView() const { return colorImageView_; }
    ui::View *backView() const { return backView_; }
    ui::Label *sharedLabel() const { return sharedLabel_; }
    ui::ImageView *backgroundImageView() const { return backgroundImageView_; }

    void cellForSong(Song *song);

private:
    UIAsyncImageView *headImageView_ = nullptr;
    ui::Label *songNameLabel_ = nullptr;
    ui::Label *singerLabel_ = nullptr;
    ui::Label *singTimeLabel_ = nullptr;
    KTableViewButton *shareButton_ = nullptr;
    ui::Label *inviteLabel_ = nullptr;
    KSimpleProgressView *progressView_ = nullptr;
    ui::ImageView *colorImageView_ = nullptr;
    ui::View *backView_ = nullptr;
    ui::Label *sharedLabel_ = nullptr;
    ui::ImageView *backgroundImageView_ = nullptr;
};
