/*
 * Shows one of the user's recorded songs as a table row, with a button or an upload bar depending
 * on how far its upload has come. The constructor lays out the subviews once, and cellForSong
 * fills them again for each song the row is given. Because a row is reused, cellForSong has to set
 * every property that one of its branches changes, or the previous song's look would show through.
 * The button and the bar occupy the same place, so each upload state shows one and hides the
 * other.
 */
#include "SongRichImageCell.h"

#include "AccompanyDownload.h"
#include "Files.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "Layer.h"
#include "Song.h"
#include "SongQueue.h"
#include "StudioText.h"
#include "UIAsyncImageView.h"

#include <QFileInfo>
#include <QDateTime>

namespace {
// The purple of the outlined button's border, darkened to read on its pale inside.
const QColor kOutlinedTitle(150, 70, 150);
}  // namespace

// Positions are fixed for a row of 320 by 76. Subviews are stacked in the order they are added, so
// the background picture comes first and lies under everything else.
SongRichImageCell::SongRichImageCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 76));
    ui::View *c = contentView();
    backgroundImageView_ = new ui::ImageView(QRectF(0, 0, 320, 76));
    c->addSubview(backgroundImageView_);
    backView_ = new ui::View(QRectF(0, 0, 320, 76));
    c->addSubview(backView_);
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 5, 76));
    c->addSubview(colorImageView_);
    headImageView_ = new UIAsyncImageView(QRectF(12, 10, 56, 56));
    c->addSubview(headImageView_);
    songNameLabel_ = new ui::Label(QRectF(78, 9, 160, 20));
    songNameLabel_->setFont(ui::Font::systemFontOfSize(15));
    c->addSubview(songNameLabel_);
    inviteLabel_ = new ui::Label(QRectF(78, 32, 30, 15));
    inviteLabel_->setFont(ui::Font::systemFontOfSize(10));
    inviteLabel_->setTextColor(Qt::white);
    inviteLabel_->setTextAlignment(ui::TextAlignment::Center);
    c->addSubview(inviteLabel_);
    singerLabel_ = new ui::Label(QRectF(112, 31, 130, 16));
    singerLabel_->setFont(ui::Font::systemFontOfSize(12));
    singerLabel_->setTextColor(QColor(128, 128, 128));
    c->addSubview(singerLabel_);
    singTimeLabel_ = new ui::Label(QRectF(78, 52, 140, 14));
    singTimeLabel_->setFont(ui::Font::systemFontOfSize(11));
    singTimeLabel_->setTextColor(QColor(160, 160, 160));
    c->addSubview(singTimeLabel_);
    sharedLabel_ = new ui::Label(QRectF(196, 52, 50, 14));
    sharedLabel_->setFont(ui::Font::systemFontOfSize(11));
    sharedLabel_->setTextColor(QColor(160, 120, 160));
    c->addSubview(sharedLabel_);
    shareButton_ = new KTableViewButton(QRectF(250, 23, 60, 30));
    shareButton_->setFont(ui::Font::systemFontOfSize(14));
    shareButton_->setTitleColor(Qt::white);
    c->addSubview(shareButton_);
    // Overlaps the share button, which spans 250 to 310 while the bar spans 236 to 314. It
    // therefore starts hidden, and cellForSong swaps the two.
    progressView_ = new KSimpleProgressView(QRectF(236, 30, 78, 16));
    progressView_->setHidden(true);
    c->addSubview(progressView_);
}

// A null song returns early and leaves the row showing what it showed before.
void SongRichImageCell::cellForSong(Song *song) {
    if (!song)
        return;
    // Grey is the tag's default and has to be put back here, because the video branch below paints
    // it orange.
    inviteLabel_->setBackgroundColor(QColor(154, 151, 159));
    inviteLabel_->layer()->setCornerRadius(2);
    // Hidden up front, so that only the uploaded state needs to show it again.
    sharedLabel_->setHidden(true);
    const float progress = SongQueue::shared().getUploadProgress(song->uid());
    progressView_->setValue(progress);
    AccompanyDownload::colourProgress(progressView_);
    // A block the server left unanswered is being sent again: the person sees it is not lost.
    progressView_->label()->setText(song->isRetrying() ? QStringLiteral("重试中")
                                                       : QString::asprintf("上传中%0.0f%%", double(progress) * 100));
    // The order sets the priority: a finished upload is shown as finished even if the song also
    // reports loading or paused. The last branch is a song in none of these states, which can be
    // shared.
    if (song->isAlbumUploaded()) {
        shareButton_->setHidden(false);
        shareButton_->setEnabled(true);
        shareButton_->setTitle(QStringLiteral("比一比"));
        // The outlined button is nearly white inside: its title takes the outline's purple.
        shareButton_->setTitleColor(kOutlinedTitle);
        shareButton_->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_botton")));
        progressView_->setHidden(true);
        sharedLabel_->setText(QStringLiteral("已分享"));
        sharedLabel_->setHidden(false);
    } else if (song->isLoading()) {
        shareButton_->setHidden(true);
        // Disabled as well as hidden, so the button takes no action while the upload runs; the
        // other branches enable it again.
        shareButton_->setEnabled(false);
        progressView_->setHidden(false);
    } else if (song->isPaused()) {
        shareButton_->setHidden(false);
        shareButton_->setEnabled(true);
        shareButton_->setTitle(StudioText::localized(QStringLiteral("Continue")));
        // White is set again because a row that last showed an uploaded song still has the purple
        // title.
        shareButton_->setTitleColor(Qt::white);
        shareButton_->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing")));
        progressView_->setHidden(true);
    } else {
        shareButton_->setHidden(false);
        shareButton_->setEnabled(true);
        shareButton_->setTitle(QStringLiteral("分享"));
        shareButton_->setTitleColor(Qt::white);
        shareButton_->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing")));
        progressView_->setHidden(true);
    }
    headImageView_->setImageLoadStype(1024);
    const QStringList album = song->album_imgPaths();
    // The first album picture is used when its file is on this device, which needs no download.
    // With no album, or with the file gone, the singer's picture is loaded instead.
    if (!album.isEmpty() && fnd::files::exists(album.first()))
        headImageView_->setImage(ui::Image(QImage(album.first())));
    else
        headImageView_->LoadImage(song->singerPic_big());
    // One tag is chosen and the first match wins, so a video that is also a chorus is tagged 视频
    // and its singer appears without the 我 + prefix.
    if (song->isVideo()) {
        inviteLabel_->setText(QStringLiteral("视频"));
        inviteLabel_->setBackgroundColor(QColor(244, 124, 31));
        singerLabel_->setText(song->singer());
    } else if (!song->fcid().isEmpty()) {
        inviteLabel_->setText(QStringLiteral("合唱"));
        singerLabel_->setText(QStringLiteral("我 + %1").arg(song->singer()));
    } else if (song->isInvite()) {
        inviteLabel_->setText(QStringLiteral("邀请"));
        singerLabel_->setText(song->singer());
    } else {
        inviteLabel_->setText(QStringLiteral("独唱"));
        singerLabel_->setText(song->singer());
    }
    songNameLabel_->setText(song->name());
    const QFileInfo file(song->filePath());
    // The time comes from the recording file's last change, not from the song's data. If the file
    // is missing the label is emptied, so a reused row does not keep another song's time.
    singTimeLabel_->setText(file.exists() ? file.lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm")) : QString());
}
