#pragma once
// InviteSongTableViewCell: a row of the chorus invitations: the song, who invites, their picture,
// a download bar and the one button, which tells the row's delegate.

#include "TableViewCell.h"

#include <QPointer>

class InviteSongTableViewCell;
class KSimpleProgressView;
class KTableViewButton;
class Song;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class InviteSongTableViewDelegate {
public:
    virtual ~InviteSongTableViewDelegate() = default;
    virtual void InviteSongButtonDidClicked(InviteSongTableViewCell *cell, KTableViewButton *button) = 0;
};

class InviteSongTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit InviteSongTableViewCell(const QString &reuseIdentifier);

    ui::ImageView *colorImageView() const { return colorImageView_; }
    ui::ImageView *backgroundImageView() const { return backgroundImageView_; }
    ui::ImageView *lastCellShadow() const { return lastCellShadow_; }
    ui::Label *songNameLabel() const { return songNameLabel_; }
    ui::Label *singerNameLabel() const { return singerNameLabel_; }
    KTableViewButton *diangeButton() const { return diangeButton_; }
    UIAsyncImageView *headImageView() const { return headImageView_; }
    KSimpleProgressView *progressView() const { return progressView_; }
    // Weak: a QObject delegate that is gone is never told.
    void setInviteSongTableViewDelegate(QObject *d) { delegate_ = d; }

    void drawInviteSongTableViewCell(Song *song);
    void onButtonClicked();

private:
    ui::ImageView *colorImageView_ = nullptr;
    ui::ImageView *backgroundImageView_ = nullptr;
    ui::ImageView *lastCellShadow_ = nullptr;
    ui::Label *songNameLabel_ = nullptr;
    ui::Label *singerNameLabel_ = nullptr;
    KTableViewButton *diangeButton_ = nullptr;
    UIAsyncImageView *headImageView_ = nullptr;
    KSimpleProgressView *progressView_ = nullptr;
    QPointer<QObject> delegate_;
};
