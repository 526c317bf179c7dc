/*
 * Lays out a fixed 320 by 77 row and passes its button's taps on. The constructor builds the
 * subviews once, and drawInviteSongTableViewCell then fills in only the two texts and the picture.
 * Whoever supplies the row must therefore set the button, the bar, the stripe and the shadow
 * whenever a cell is reused.
 */
#include "InviteSongTableViewCell.h"

#include "AppLog.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "Song.h"
#include "UIAsyncImageView.h"

InviteSongTableViewCell::InviteSongTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 77));
    ui::View *c = contentView();
    backgroundImageView_ = new ui::ImageView(QRectF(0, 0, 320, 77));
    c->addSubview(backgroundImageView_);
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 5, 77));
    c->addSubview(colorImageView_);
    headImageView_ = new UIAsyncImageView(QRectF(12, 10, 56, 56));
    c->addSubview(headImageView_);
    songNameLabel_ = new ui::Label(QRectF(78, 14, 160, 20));
    songNameLabel_->setFont(ui::Font::systemFontOfSize(15));
    c->addSubview(songNameLabel_);
    singerNameLabel_ = new ui::Label(QRectF(78, 40, 160, 16));
    singerNameLabel_->setFont(ui::Font::systemFontOfSize(12));
    singerNameLabel_->setTextColor(QColor(128, 128, 128));
    c->addSubview(singerNameLabel_);
    diangeButton_ = new KTableViewButton(QRectF(250, 23, 60, 30));
    diangeButton_->setFont(ui::Font::systemFontOfSize(14));
    diangeButton_->setTitleColor(Qt::white);
    diangeButton_->addTarget(this, &InviteSongTableViewCell::onButtonClicked, ui::ControlEventTouchUpInside);
    c->addSubview(diangeButton_);
    // The bar spans x 236 to 314 and the button 250 to 310, so they share the same spot. The bar
    // has to be hidden whenever the button's title is to be read.
    progressView_ = new KSimpleProgressView(QRectF(236, 30, 78, 16));
    c->addSubview(progressView_);
    lastCellShadow_ = new ui::ImageView(QRectF(0, 74, 320, 3));
    lastCellShadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    c->addSubview(lastCellShadow_);
}

// A null song leaves the cell as it was, including the texts of the row it showed before.
void InviteSongTableViewCell::drawInviteSongTableViewCell(Song *song) {
    if (!song)
        return;
    songNameLabel_->setText(song->name());
    singerNameLabel_->setText(song->singerName());
    headImageView_->LoadImage(song->singerPic());
}

void InviteSongTableViewCell::onButtonClicked() {
    appLog(QStringLiteral("button.indexPath is %1-%2").arg(diangeButton_->indexPath.section).arg(diangeButton_->indexPath.row));
    // The cast goes from QObject across to the delegate interface. It gives null both for a
    // delegate that is gone and for an object that doesn't implement the interface, and the tap is
    // then dropped.
    if (auto *d = dynamic_cast<InviteSongTableViewDelegate *>(delegate_.data()))
        d->InviteSongButtonDidClicked(this, diangeButton_);
}
