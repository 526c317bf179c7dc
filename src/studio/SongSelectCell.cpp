/*
 * Shows one song as a table row whose single button downloads, resumes or sings it. Filling the
 * row stores the song, registers the row with the shared download service and picks the button or
 * the progress bar from the song's download state. A tap then starts a download, posts a
 * notification or offers an action sheet, depending on that state and the living mode. Later
 * reports from the service come back through the delegate methods, which compare song ids because
 * rows are reused. The sheet's song is kept apart from the row's song, so a reused row cannot
 * change what was chosen.
 */
#include "SongSelectCell.h"

#include "AccompanyDownload.h"
#include "ActionSheet.h"
#include "AppLog.h"
#include "CustomUIActionSheet.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KSimpleProgressView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongOperation.h"
#include "SongQueue.h"
#include "StudioText.h"
#include "UIAsyncImageView.h"

#include <QFontMetricsF>

#include <cmath>
#include <utility>

// Only the exact layout name "SongSelectCell" gives the tall row of 76; any other name gives 58.
// The constructor tells the two apart by h > 60.
double SongSelectCell::heightForLayout(const QString &layout) {
    return layout == QLatin1String("SongSelectCell") ? 76 : 58;
}

SongSelectCell::SongSelectCell(const QString &layout, const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    const double h = heightForLayout(layout);
    setFrame(QRectF(0, 0, 320, h));
    ui::View *c = contentView();
    backgroundImageView_ = new ui::ImageView(QRectF(0, 0, 320, h));
    c->addSubview(backgroundImageView_);
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 5, h));
    colorImageView_->setHidden(layout != QLatin1String("SongSelectCell"));
    c->addSubview(colorImageView_);
    // The tall row gets a 56 point portrait and the other a 44 point one, centred vertically. The
    // texts start 10 points right of it: at 12 + 56 + 10 = 78 in the tall row, at 66 in the low
    // one.
    const double pic = h > 60 ? 56 : 44;
    headImageView_ = new UIAsyncImageView(QRectF(12, (h - pic) / 2, pic, pic));
    c->addSubview(headImageView_);
    const double x = 12 + pic + 10;
    songNameLabel_ = new ui::Label(QRectF(x, h > 60 ? 10 : 7, 120, 20));
    songNameLabel_->setFont(ui::Font::systemFontOfSize(15));
    songNameLabel_->setTextColor(QColor(51, 51, 51));
    c->addSubview(songNameLabel_);
    lyrcTypeImageView_ = new ui::ImageView(QRectF(x + 122, songNameLabel_->frame().y() + 3, 28, 14));
    lyrcTypeImageView_->setImage(ui::Image::named(QStringLiteral("findSong_lrcx")));
    c->addSubview(lyrcTypeImageView_);
    singerNameLabel_ = new ui::Label(QRectF(x, songNameLabel_->frame().bottom() + 2, 160, 16));
    singerNameLabel_->setFont(ui::Font::systemFontOfSize(12));
    singerNameLabel_->setTextColor(QColor(128, 128, 128));
    c->addSubview(singerNameLabel_);
    fanchangNumberLabel_ = new ui::Label(QRectF(x, singerNameLabel_->frame().bottom() + 1, 160, 14));
    fanchangNumberLabel_->setFont(ui::Font::systemFontOfSize(11));
    fanchangNumberLabel_->setTextColor(QColor(160, 160, 160));
    c->addSubview(fanchangNumberLabel_);
    diangeButton_ = new KTableViewButton(QRectF(250, (h - 30) / 2, 60, 30));
    diangeButton_->setFont(ui::Font::systemFontOfSize(14));
    diangeButton_->setTitleColor(Qt::white);
    diangeButton_->addTarget(this, &SongSelectCell::downLoadSongs, ui::ControlEventTouchUpInside);
    c->addSubview(diangeButton_);
    // Lies over the button's place, so only one of the two may be visible; showButton and
    // showProgress switch them together.
    progressView_ = new KSimpleProgressView(QRectF(236, (h - 16) / 2, 78, 16));
    progressView_->setHidden(true);
    c->addSubview(progressView_);
    lastCellShadow_ = new ui::ImageView(QRectF(0, h - 3, 320, 3));
    lastCellShadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    lastCellShadow_->setHidden(true);
    c->addSubview(lastCellShadow_);
}

// The download service outlives the row, so the row must be taken off its delegates before it
// goes, or a later report would reach a destroyed object.
SongSelectCell::~SongSelectCell() { ScreenFactory::itemDownloads()->unattachDelegate(this); }

// Gives null when no controller is set or the stored object is not a KBaseViewController.
KBaseViewController *SongSelectCell::viewController() const {
    return qobject_cast<KBaseViewController *>(viewController_.data());
}

void SongSelectCell::setViewController(KBaseViewController *c) { viewController_ = c; }

// Fits the name label to its text and moves the badge by the same amount, so the gap between them
// stays. Needs downloadSong_ to be set.
void SongSelectCell::layoutName() {
    const QString name = downloadSong_->name();
    songNameLabel_->setText(name);
    const QRectF label = songNameLabel_->frame();
    const QRectF badge = lyrcTypeImageView_->frame();
    const double text = std::ceil(QFontMetricsF(songNameLabel_->font().qfont()).horizontalAdvance(name));
    const double room = diangeButton_->frame().x() - badge.right();
    // Works from the current frames, so a reused row can shrink or grow again. In the tall row the
    // badge first ends at 228 and the button starts at 250, leaving room for 22: a 200 point name
    // widens the label from 120 to 142 only, while a 60 point name gives a delta of -60 and pulls
    // the badge left.
    const double delta = std::min(text - label.width(), room);
    songNameLabel_->setFrame(QRectF(label.x(), label.y(), label.width() + delta, label.height()));
    lyrcTypeImageView_->setFrame(badge.translated(delta, 0));
}

void SongSelectCell::showNameOnly(double maxWidth) {
    const double w = std::ceil(QFontMetricsF(songNameLabel_->font().qfont()).horizontalAdvance(songNameLabel_->text()));
    QRectF f = songNameLabel_->frame();
    f.setWidth(std::min(w, maxWidth));
    songNameLabel_->setFrame(f);
    singerNameLabel_->setHidden(true);
}

// A null title keeps the button's present title; the background name also decides the title
// colour.
void SongSelectCell::showButton(const QString &title, const char *background) {
    diangeButton_->setHidden(false);
    diangeButton_->setEnabled(true);
    progressView_->setHidden(true);
    if (!title.isNull())
        diangeButton_->setTitle(title);
    diangeButton_->setBackgroundImage(ui::Image::named(QString::fromLatin1(background)));
    // The outlined button is nearly white: its title takes the accent; the filled one's is white.
    const bool outlined = qstrcmp(background, "findSong_botton") == 0;
    diangeButton_->setTitleColor(outlined ? QColor(132, 78, 130) : QColor(Qt::white));
}

void SongSelectCell::showProgress(float value) {
    diangeButton_->setHidden(true);
    progressView_->setHidden(false);
    progressView_->setValue(value);
    progressView_->label()->setText(AccompanyDownload::progressText(value));
}

void SongSelectCell::cellForSong(const std::shared_ptr<Song> &song) {
    // A null song leaves the row, its song and its registration as they were.
    if (!song)
        return;
    downloadSong_ = song;
    layoutName();
    lyrcTypeImageView_->setHidden(song->lyrcType() != QLatin1String("0"));
    singerNameLabel_->setText(song->singer());
    // A count that is not a number converts to 0, which hides the label as a real zero does.
    const int count = song->singCount().toInt();
    fanchangNumberLabel_->setHidden(count == 0);
    if (count != 0)
        fanchangNumberLabel_->setText(QStringLiteral("已有%1首作品").arg(count));
    headImageView_->setImageLoadStype(0);
    headImageView_->LoadImage(song->singerPic());
    headImageView_->enableHighlight(false);
    diangeButton_->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing.png")), ui::ControlStateHighlighted);
    diangeButton_->setTitleColor(Qt::white, ui::ControlStateHighlighted);
    diangeButton_->setEnabled(true);
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    // Drops the registration for the row's former song first, so that a reused row doesn't stay
    // registered for it.
    downloads->unattachDelegate(this);
    downloads->attach(*song, this, this);
    AccompanyDownload::colourProgress(progressView_);
    // The order decides: a paused song offers to resume even if another state also holds, and a
    // song that is neither paused, local nor downloading gets the plain download button.
    if (downloads->isPaused(*song)) {
        showButton(QStringLiteral("续传"), "findSong_botton");
    } else if (downloads->hasLocalItem(*song)) {
        showButton(StudioText::singTitle(song->isInvite()), "findSong_sing");
    } else if (downloads->isDownloading(*song)) {
        showProgress(downloads->progressForItem(*song));
    } else {
        showButton(QStringLiteral("点歌"), "findSong_botton");
    }
}

void SongSelectCell::downLoadSongs() {
    if (!downloadSong_)
        return;
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    Song &song = *downloadSong_;
    if (downloads->isDownloading(song))
        return;
    if (downloads->hasLocalItem(song)) {
        // A local song never starts a download: modes 1 and 2 post it, mode 0 opens the sheet, and
        // any other mode does nothing.
        const int mode = StudioText::livingMode();
        if (mode == 1 || mode == 2) {
            const auto entries = SongQueue::shared().getDownloadSongs(song.uid());
            // Null when the queue has no entry for this id, so observers of the notification must
            // accept a null song.
            Song *first = entries.isEmpty() ? nullptr : entries.first().get();
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), first);
        } else if (mode == 0) {
            actionMenuInvite(song.isInvite());
        }
        return;
    }
    diangeButton_->setHidden(true);
    progressView_->setHidden(false);
    const bool paused = downloads->isPaused(song);
    // A resumed download shows the progress already reached; a new one starts at 0.
    showProgress(paused ? downloads->progressForItem(song) : 0.f);
    // The callback may run after the row or the song is gone, so it holds both weakly and checks
    // them before use.
    QPointer<SongSelectCell> self(this);
    std::weak_ptr<Song> started = downloadSong_;
    AccompanyDownload::start(downloadSong_, this, this, this, [self, started] {
        // A reused row may show another song by now: only the row still showing it changes.
        const auto song = started.lock();
        if (self && song && self->downloadSong_ == song)
            self->showButton(QStringLiteral("续传"), "findSong_botton");
    });
}

void SongSelectCell::actionMenuInvite(bool invite) {
    ui::ActionSheet *sheet = invite ? CustomUIActionSheet::allocSongInviteWithDelegate(this)
                                    : CustomUIActionSheet::allocSongActionAllWithDelegate(this);
    if (sheet) {
        // The tag tells clickedButtonAtIndex which menu was shown: 101 for an invitation, 102 for
        // the solo menu.
        sheet->setTag(invite ? 101 : 102);
        offeredSong_ = downloadSong_;
    }
}

void SongSelectCell::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (!sheet)
        return;
    // The song the sheet was offered for, whatever the row shows now.
    const std::shared_ptr<Song> song = std::exchange(offeredSong_, nullptr);
    if (sheet->tag() == 101)
        CustomUIActionSheet::chorusChosen(viewController(), song.get(), buttonIndex);
    else if (sheet->tag() == 102)
        CustomUIActionSheet::soloChosen(viewController(), song.get(), buttonIndex);
}

void SongSelectCell::deleteItem() {
    if (downloadSong_)
        deleteDownload(*downloadSong_);
}

void SongSelectCell::deleteDownload(Song &song) {
    SongQueue::shared().removeDownloadSong(song.uid());
    ScreenFactory::itemDownloads()->removeItem(song);
}

// Matches by id, not by pointer, so a report carrying another Song object for the same song still
// updates the row. Reports for other songs, or with a null item, are ignored.
void SongSelectCell::progressChanged(Song *item, float progress) {
    if (item && downloadSong_ && item->uid() == downloadSong_->uid())
        showProgress(progress);
}

void SongSelectCell::downloadFinished(Song *item) {
    if (item && downloadSong_ && item->uid() == downloadSong_->uid())
        showButton(StudioText::singTitle(downloadSong_->isInvite()), "findSong_sing");
}

// A failed download offers to resume, and the next tap goes through downLoadSongs again.
void SongSelectCell::downloadError(Song *item) {
    if (item && downloadSong_ && item->uid() == downloadSong_->uid())
        showButton(QStringLiteral("续传"), "findSong_botton");
}
