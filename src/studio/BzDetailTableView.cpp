/*
 * Shows the song header above the table of works and keeps its button in step with the song's
 * download. Building the header attaches the table as download listener; the events then switch
 * between button and progress bar. A tap on the button downloads, resumes or sings, depending on
 * the state at that moment. Segment and back taps go to the host through BzTableMoreDelegate.
 */
#include "BzDetailTableView.h"

#include "AccompanyDownload.h"
#include "ActionSheet.h"
#include "AppLog.h"
#include "Button.h"
#include "CustomUIActionSheet.h"
#include "Font.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "KSimpleProgressView.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "PYXRefreshTableHeaderView.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongOperation.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

BzDetailTableView::BzDetailTableView(const QRectF &frame) : KAccompanyWeiboTableView(frame) {
    setSeparatorStyle(ui::TableView::SeparatorStyleNone);
}

// The table registers itself as a download listener, so it must be withdrawn before it is
// destroyed.
BzDetailTableView::~BzDetailTableView() { ScreenFactory::itemDownloads()->unattachDelegate(this); }

void BzDetailTableView::reloadData() {
    setTailViewWithStyle(-1);
    KAccompanyWeiboTableView::reloadData();
}

void BzDetailTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    if (WeiBo *post = weiboForIndexPath(indexPath))
        if (KBaseViewController *owner = ownerScreen())
            owner->pushPlayerViewWithWeibo(post->toDict());
    // Runs even if the row has no post or no owner screen was found, so the row does not stay
    // highlighted.
    deselectRowAtIndexPath(indexPath, true);
}

// Builds a new header on each call and points the members at its parts, so later download events
// update the newest one. Without a song, or for another section, there is no header.
ui::View *BzDetailTableView::viewForHeaderInSection(ui::TableView *, int section) {
    if (section != 0 || !song_)
        return nullptr;
    auto *header = new ui::View(QRectF(0, 0, bounds().width(), 106));
    header->setBackgroundColor(QColor(60, 40, 70));
    backgroundImageView_ = new UIAsyncImageView(header->bounds());
    header->addSubview(backgroundImageView_);
    imageView_ = new UIAsyncImageView(QRectF(16, 24, 66, 66));
    header->addSubview(imageView_);
    singerName_ = new ui::Label(QRectF(98, 12, 140, 20));
    singerName_->setFont(ui::Font::systemFontOfSize(14));
    singerName_->setTextColor(Qt::white);
    header->addSubview(singerName_);
    songName_ = new ui::Label(QRectF(98, 36, 140, 24));
    songName_->setFont(ui::Font::boldSystemFontOfSize(17));
    songName_->setTextColor(Qt::white);
    header->addSubview(songName_);
    dButton_ = new ui::Button(QRectF(246, 30, 64, 30));
    dButton_->setFont(ui::Font::systemFontOfSize(14));
    dButton_->setTitleColor(Qt::white);
    dButton_->addTarget(this, &BzDetailTableView::onDownload, ui::ControlEventTouchUpInside);
    header->addSubview(dButton_);
    progressView_ = new KSimpleProgressView(QRectF(236, 37, 78, 16));
    header->addSubview(progressView_);
    backButton_ = new ui::Button(QRectF(0, 0, 40, 30));
    backButton_->setImage(ui::Image::named(QStringLiteral("nav_back")));
    backButton_->addTarget(this, &BzDetailTableView::onBackButtonClicked, ui::ControlEventTouchUpInside);
    // The page shows its navigation bar, whose back arrow leaves it: a second arrow in the
    // header would only repeat it.
    backButton_->setHidden(true);
    header->addSubview(backButton_);
    todaySegment_ = new ui::Button(QRectF(98, 76, 80, 26));
    historySegment_ = new ui::Button(QRectF(178, 76, 80, 26));
    for (ui::Button *segment : {todaySegment_.data(), historySegment_.data()}) {
        segment->addTarget(this, &BzDetailTableView::segClick, ui::ControlEventTouchUpInside);
        header->addSubview(segment);
    }
    showSegments();

    backgroundImageView_->setImageLoadStype(516);
    backgroundImageView_->LoadImage(song_->singerPic_big());
    backgroundImageView_->enableHighlight(false);
    imageView_->setImageLoadStype(256);
    imageView_->LoadImage(song_->singerPic());
    imageView_->enableHighlight(false);
    singerName_->setText(song_->singerName());
    songName_->setText(song_->name());
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    // Detaching first drops the registration left by an earlier header, so rebuilding does not
    // pile up listeners or keep following a previous song.
    downloads->unattachDelegate(this);
    downloads->attach(*song_, this, this);
    dButton_->setEnabled(true);
    AccompanyDownload::colourProgress(progressView_);
    // The order decides which state wins: a paused transfer offers to resume before the local file
    // or a running transfer is considered. A transfer running at 0.42 shows the bar with 42%.
    if (downloads->isPaused(*song_))
        showButton(QStringLiteral("续传"), "AccompanyInfo_continue");
    else if (downloads->hasLocalItem(*song_))
        showButton(song_->isInvite() ? QStringLiteral("合唱") : QStringLiteral("演唱"), "AccompanyInfo_sing");
    else if (downloads->isDownloading(*song_))
        showProgress(downloads->progressForItem(*song_));
    else
        showButton(QStringLiteral("点歌"), "AccompanyInfo_download");
    return header;
}

// Button and bar share the same place, x 246 to 310 against 236 to 314, so showing one must hide
// the other. The null tests cover calls made while no header exists.
void BzDetailTableView::showButton(const QString &title, const char *background) {
    if (!dButton_)
        return;
    dButton_->setHidden(false);
    dButton_->setEnabled(true);
    dButton_->setTitle(title);
    dButton_->setBackgroundImage(ui::Image::named(QString::fromLatin1(background)));
    if (progressView_)
        progressView_->setHidden(true);
}

void BzDetailTableView::showProgress(float value) {
    if (dButton_)
        dButton_->setHidden(true);
    if (!progressView_)
        return;
    progressView_->setHidden(false);
    progressView_->setValue(value);
    progressView_->label()->setText(AccompanyDownload::progressText(value));
}

// Asks for the state afresh instead of relying on the button's title. A running transfer ignores
// the tap, a local file leads to singing, and anything else starts or resumes the download.
void BzDetailTableView::onDownload() {
    if (!song_)
        return;
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    if (downloads->isDownloading(*song_))
        return;
    if (downloads->hasLocalItem(*song_)) {
        if (song_->isInvite()) {
            // A downloaded invitation is joined at once, as audio.
            auto copy = SongOperation::copySongWithInvite(song_.get(), false);
            SongOperation::singSongAlone(ownerScreen(), copy.get());
        } else {
            CustomUIActionSheet::allocSongActionAllWithDelegate(this);
        }
        return;
    }
    // Must be read before start, which resumes a paused transfer. A song paused at 0.6 therefore
    // reopens its bar at 60%, a new one at 0%.
    const bool paused = downloads->isPaused(*song_);
    showProgress(paused ? downloads->progressForItem(*song_) : 0.f);
    QPointer<BzDetailTableView> self(this);
    // Called when the transfer was paused for want of a size; the bar gives way to the resume
    // button, and a tap there tries again.
    AccompanyDownload::start(song_, this, this, this, [self] {
        if (self)
            self->showButton(QStringLiteral("续传"), "AccompanyInfo_continue");
    });
}

void BzDetailTableView::showSegments() {
    if (todaySegment_)
        todaySegment_->setImage(ui::Image::named(QStringLiteral("findSong_today_hot")));
    if (historySegment_)
        historySegment_->setImage(ui::Image::named(QStringLiteral("findSong_history_hot_pressed")));
}

void BzDetailTableView::segClick() {
    // The page lists the all-time works only: whichever half is tapped, that list shows again.
    showSegments();
    // A host that does not implement BzTableMoreDelegate gives null here, and the tap then only
    // redraws the segments.
    if (auto *owner = dynamic_cast<BzTableMoreDelegate *>(kdelegate()))
        owner->getHistoryPopular();
}

void BzDetailTableView::onBackButtonClicked() {
    if (auto *owner = dynamic_cast<BzTableMoreDelegate *>(kdelegate()))
        owner->popView();
}

// Sorts sheets by tag; one with no matching tag, or a null sheet, is taken as the choice of how to
// sing this song.
void BzDetailTableView::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // The post rows' own sheets (listen, delete, reply) go to the post table.
    if (sheet && (sheet->tag() == kOwnPostSheet || sheet->tag() == kFavouriteSheet || sheet->tag() == kReplySheet ||
                  sheet->tag() == kReplyListenSheet || sheet->tag() == kReplyOnlySheet)) {
        KAccompanyWeiboTableView::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    CustomUIActionSheet::soloChosen(ownerScreen(), song_.get(), buttonIndex);
}

// Compares uids, not pointers, so an event carrying a different Song object for the same song
// still counts. A null item or a missing header song never matches.
bool BzDetailTableView::isMine(Song *item) const { return item && song_ && item->uid() == song_->uid(); }

void BzDetailTableView::progressChanged(Song *item, float progress) {
    if (isMine(item))
        showProgress(progress);
}

void BzDetailTableView::downloadFinished(Song *item) {
    if (isMine(item))
        showButton(QStringLiteral("演唱"), "AccompanyInfo_sing");
}

// Offers to resume after a failure; the next tap goes through onDownload, which checks the state
// again.
void BzDetailTableView::downloadError(Song *item) {
    if (isMine(item))
        showButton(QStringLiteral("续传"), "AccompanyInfo_continue");
}

// Calls UITableViewCustomer directly, passing over any handling in KAccompanyWeiboTableView.
void BzDetailTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    askNextPageAtEnd(40, -1);
}

// The pull header must learn of the release to act on a pull. The page request is then tried
// again, as in scrolling, with the same arguments.
void BzDetailTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (PYXRefreshTableHeaderView *header = pyxView())
        header->pyxRefreshScrollViewDidEndDragging(scrollView);
    askNextPageAtEnd(40, -1);
}
