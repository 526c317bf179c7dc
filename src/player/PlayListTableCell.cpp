/*
 * Fills a reusable row from a play item and keeps its download button in step with the download
 * manager. Binding an item writes and lays out the labels, moves the row's registration to that
 * item, then picks one of four looks from the manager's state. A tap lists the item, waits for its
 * verification value and only then starts the transfer, whose callbacks change the look again.
 * Rows are reused while requests are under way, so each callback compares its item with the one
 * now shown before it touches the views.
 */
#include "PlayListTableCell.h"

#include "Button.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "PlayList.h"
#include "SVTallyxLog.h"
#include "iVelum.h"

#include <QFontMetricsF>
#include <QPointer>

#include <cmath>

namespace {
constexpr double kLabelGap = 8;
// Shared by the playing mark and the finished part of the bar.
const QColor kDone(193, 127, 191);
const QColor kRest(209, 188, 209);
const QString kDownloadFailed = QStringLiteral("下载失败，请重试！");

// Null never matches, so a row without an item ignores callbacks. Comparing uids as well as
// pointers lets two separately loaded copies of an item count as one.
bool sameItem(const PlayItem &a, const PlayItem &b) { return a && b && (a == b || a->playUid() == b->playUid()); }
}  // namespace

PlayListTableCell::PlayListTableCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    auto *selected = new ui::View(QRectF(0, 0, 320, kRowHeight));
    selected->setBackgroundColor(QColor(216, 199, 233));
    setSelectedBackgroundView(selected);
    playing_ = new ui::View(QRectF(4, 28, 6, 13));
    playing_->setBackgroundColor(kDone);
    songs_ = new ui::Label(QRectF(16, 10, 150, 22));
    songs_->setFont(ui::Font::systemFontOfSize(16));
    singer_ = new ui::Label(QRectF(174, 12, 80, 20));
    singer_->setFont(ui::Font::systemFontOfSize(12));
    singer_->setTextColor(QColor(106, 102, 107));
    fanchang_ = new ui::Label(QRectF(16, 38, 200, 20));
    fanchang_->setFont(ui::Font::systemFontOfSize(12));
    fanchang_->setTextColor(QColor(106, 102, 107));
    button_ = new ui::Button(QRectF(258, 20, 52, 29));
    button_->setTitleColor(QColor(106, 102, 107));
    button_->addTarget(this, &PlayListTableCell::onDownload, ui::ControlEventTouchUpInside);
    // The bar covers x 238 to 310 and the button 258 to 310, so the show methods reveal one and
    // hide the other.
    progress_ = new KSimpleProgressView(QRectF(238, 28, 72, 13));
    progress_->leftImageView()->setBackgroundColor(kDone);
    progress_->rightImageView()->setBackgroundColor(kRest);
    progress_->setHidden(true);
    shadow_ = new ui::ImageView(QRectF(0, kRowHeight - 3, 320, 3));
    shadow_->setBackgroundColor(QColor(0, 0, 0, 40));
    shadow_->setHidden(true);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (ui::View *v : {playing_, static_cast<ui::View *>(songs_), static_cast<ui::View *>(singer_),
                        static_cast<ui::View *>(fanchang_), static_cast<ui::View *>(button_),
                        static_cast<ui::View *>(progress_), static_cast<ui::View *>(shadow_)})
        contentView()->addSubview(v);
}

// The shared manager was handed this row by attach or download, so the row signs off before it is
// destroyed.
PlayListTableCell::~PlayListTableCell() { FileDownloadManager::sharedManager()->unattachDelegate(this); }

// The small addend makes up for float error: 0.29f times 100 is about 28.9999992, which would be
// cut to 28 without it and gives 29 with it.
QString PlayListTableCell::percentText(float progress) {
    // The percent is cut, not rounded: 0.256 shows 25.
    return QStringLiteral("已下载%1%").arg(int(std::floor(double(progress) * 100 + 1e-6)));
}

void PlayListTableCell::setShowsShadow(bool shows) { shadow_->setHidden(!shows); }

void PlayListTableCell::setEditing(bool editing, bool animated) {
    ui::TableViewCell::setEditing(editing, animated);
    // Transparent rather than hidden: the download state keeps deciding which of the two shows.
    button_->setAlpha(editing ? 0 : 1);
    progress_->setAlpha(editing ? 0 : 1);
}

void PlayListTableCell::setPlayItem(const PlayItem &item) {
    item_ = item;
    progress_->setValue(0);
    progress_->label()->setText(percentText(0));
    if (!item) return;
    songs_->setText(item->songName());
    singer_->setText(item->singerName());
    fanchang_->setText(item->singerName2());
    // The mark is decided only here, so a change of track shows once the table reloads its rows.
    PlayItem current = PlayList::defaultPlayList()->currentItem();
    playing_->setHidden(!current || current->playUid() != item->playUid());
    // Measures the label texts, so it has to follow the three setText calls.
    initPlayListCell();

    FileDownloadManager *m = FileDownloadManager::sharedManager();
    // A reused row may still be registered for its former item; that goes before the new item is
    // attached.
    m->unattachDelegate(this);
    m->attach(item, this);
    // Undoes what showDownloaded left on a reused row: no background image and a disabled button.
    button_->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_botton.png")));
    button_->setBackgroundImage(ui::Image(), ui::ControlStateHighlighted);
    button_->setEnabled(true);
    // Paused is tested first, so it wins when the manager would also answer yes to a later test.
    if (m->isPaused(item)) {
        showResume();
    } else if (m->hasLocalItem(item)) {
        showDownloaded();
    } else if (m->isDownloading(item)) {
        showProgress(m->progressForItem(item));
    } else {
        button_->setHidden(false);
        button_->setTitle(QStringLiteral("下载"));
        progress_->setHidden(true);
    }
}

// Places the singer right after the song and shortens the song when both do not fit. With a singer
// 60 wide the song may take 244 - 8 - 60 = 176: a song of 200 is cut to 176 and the singer starts
// at 16 + 176 + 8 = 200, while a song of 100 keeps its width and the singer starts at 124.
void PlayListTableCell::initPlayListCell() {
    const double songWidth = std::ceil(QFontMetricsF(songs_->font().qfont()).horizontalAdvance(songs_->text()));
    const double singerWidth = std::ceil(QFontMetricsF(singer_->font().qfont()).horizontalAdvance(singer_->text()));
    // The inner max keeps the width from going negative when the singer is wider than 236.
    const double songShown = std::min(songWidth, std::max(0.0, kLabelsWidth - kLabelGap - singerWidth));
    QRectF s = songs_->frame();
    s.setWidth(songShown);
    songs_->setFrame(s);
    QRectF g = singer_->frame();
    g.moveLeft(s.right() + kLabelGap);
    g.setWidth(singerWidth);
    singer_->setFrame(g);
}

void PlayListTableCell::showProgress(float progress) {
    button_->setHidden(true);
    progress_->setHidden(false);
    progress_->setValue(progress);
    progress_->label()->setText(percentText(progress));
}

void PlayListTableCell::showResume() {
    button_->setHidden(false);
    // Enabled again because showDownloaded may have disabled it on this row.
    button_->setEnabled(true);
    button_->setTitle(QStringLiteral("续传"));
    progress_->setHidden(true);
}

// The disabled button without its image serves as a plain caption.
void PlayListTableCell::showDownloaded() {
    button_->setHidden(false);
    button_->setEnabled(false);
    button_->setTitle(QStringLiteral("已下载"));
    button_->setBackgroundImage(ui::Image());
    progress_->setHidden(true);
}

void PlayListTableCell::onDownload() {
    FileDownloadManager *m = FileDownloadManager::sharedManager();
    if (!item_ || m->isDownloading(item_)) return;
    // Posted for new downloads only; a resumed one was announced before and would raise the badge
    // twice.
    if (!m->isPaused(item_)) fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_PlaylistDownload"));
    // Shown before the value is known, which also takes the button away during the wait.
    showProgress(0);
    SVTallyxLog::mcEvent(3, QStringLiteral("download_click"), QStringLiteral("Playlist_download"));
    PlayList::getList(QStringLiteral("localPlaylist.plist"))->insertItemBelowCurrent(item_);
    // The finished file is checked against the size the verification value gives, so the
    // transfer starts once that value is known (at once when it already is): a file that
    // arrived first would be checked against nothing and thrown away.
    QPointer<PlayListTableCell> self(this);
    // The callback keeps its own reference, since item_ may be another item when it runs.
    PlayItem item = item_;
    item_->getVerifyCode([self, item](PlayItemDelegate *, bool failed) {
        if (self) {
            self->verifyCodeArrived(item, failed);
        } else if (!failed) {
            FileDownloadManager::sharedManager()->download(item, nullptr);   // the row went; the download goes on
        }
    });
}

void PlayListTableCell::verifyCodeArrived(const PlayItem &item, bool failed) {
    const bool shown = sameItem(item_, item);   // the row may show another item by now
    if (failed) {
        // The download stays paused: resuming it is the same download, not a new one.
        FileDownloadManager::sharedManager()->pause(item);
        if (shown) showResume();
        // Shown even if the row has moved on, because the download the user asked for did fail.
        iVelum::makeText(kDownloadFailed)->show();
        return;
    }
    // Without a delegate the transfer still runs, but its progress is not tied to a row that shows
    // something else.
    FileDownloadManager::sharedManager()->download(item, shown ? this : nullptr);
}

void PlayListTableCell::deleteItem() {
    if (item_) FileDownloadManager::sharedManager()->removeItem(item_);
}

void PlayListTableCell::progressChanged(FileDownloadManager *, const PlayItem &item, float progress) {
    if (sameItem(item, item_)) showProgress(progress);
}

void PlayListTableCell::downloadFinished(FileDownloadManager *, const PlayItem &item) {
    if (sameItem(item, item_)) showDownloaded();
}

void PlayListTableCell::downloadError(FileDownloadManager *m, const PlayItem &item) {
    if (!sameItem(item, item_)) return;
    showResume();
    // A pause that was asked for also ends here; it offers to resume but is not reported as a
    // failure.
    if (!m->wasPausedByRequest(item)) iVelum::makeText(kDownloadFailed)->show();
}
