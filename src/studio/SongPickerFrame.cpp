/*
 * Builds and drives the parts that surround a song picker's lists: the search row, the download
 * badge on tab 1 and the notice for an empty list. The owner calls the build methods with a parent
 * view, then setSegments and observeNewDownloads, and afterwards reports list changes through
 * showBlankFor. The badge is drawn from the song queue's count by one helper, whether the owner
 * asks for it or a notification does. Views are held by weak pointers, since their parents own
 * them, so a view that was torn down reads as null here.
 */
#include "SongPickerFrame.h"

#include "Button.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "KSongTableView.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SongQueue.h"
#include "StudioText.h"

namespace {
const QString kNewDownload = QStringLiteral("notif_new_download");

// The badge of tab 1: the downloads queued since the picked tab was last opened, or none.
void showDownloadBadge(KUISegmentControlView *segments) {
    if (!segments)
        return;
    // The count is read from the queue each time instead of being added up here, so a missed or
    // doubled notification cannot make the badge drift.
    const int count = SongQueue::shared().downloadNotif();
    if (count > 0)
        segments->setBadge(1, QString::number(count));
    else
        segments->cleanBadge(1);
}
}  // namespace

SongPickerFrame::SongPickerFrame(KBaseViewController *owner) : owner_(owner) {}

void SongPickerFrame::buildSearchRow(ui::View *parent, double y, double width, bool outlined, std::function<void()> onSearch,
                                     std::function<void()> onIpod) {
    // The two buttons share the width: at 320 the search button spans 10 to 244 and the phone
    // button 250 to 310, leaving a gap of 6 and a margin of 10. Changing 86 here means changing
    // the 70 and 60 below as well.
    searchButton_ = new ui::Button(QRectF(10, y, width - 86, 30));
    searchButton_->setTitle(QStringLiteral("搜索歌曲或歌手"));
    searchButton_->setTitleColor(QColor(150, 150, 150));
    searchButton_->setFont(ui::Font::systemFontOfSize(14));
    searchButton_->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    searchButton_->setBackgroundColor(Qt::white);
    searchButton_->layer()->setCornerRadius(4);
    if (outlined) {
        searchButton_->layer()->setBorderWidth(0.5);
        searchButton_->layer()->setBorderColor(QColor(192, 194, 207));
    }
    searchButton_->setAutoresizingMask(ui::FlexibleWidth);
    // The handler is called without a test, so the caller must pass a non-empty function; the same
    // holds for onIpod.
    searchButton_->addTarget(owner_, [onSearch = std::move(onSearch)](ui::Control *) { onSearch(); }, ui::ControlEventTouchUpInside);
    parent->addSubview(searchButton_);

    ipodButton_ = new ui::Button(QRectF(width - 70, y, 60, 30));
    ipodButton_->setTitle(StudioText::localized(QStringLiteral("SongsInMyPhone")));
    ipodButton_->setTitleColor(QColor(50, 49, 49));
    ipodButton_->setFont(ui::Font::systemFontOfSize(13));
    ipodButton_->setBackgroundColor(Qt::white);
    ipodButton_->layer()->setCornerRadius(4);
    // The search button stretches while this one keeps its width and its distance from the right
    // edge, so they do not overlap when the row grows.
    ipodButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
    ipodButton_->addTarget(owner_, [onIpod = std::move(onIpod)](ui::Control *) { onIpod(); }, ui::ControlEventTouchUpInside);
    parent->addSubview(ipodButton_);
}

void SongPickerFrame::buildBlankView(ui::View *parent, double y, double width) {
    blankView_ = new ui::View(QRectF(0, y, width, 60));
    blankView_->setAutoresizingMask(ui::FlexibleWidth);
    // The notice lies over the lists, so it must let touches through to them.
    blankView_->setUserInteractionEnabled(false);
    blankLabel_ = new ui::Label(blankView_->bounds());
    blankLabel_->setFont(ui::Font::systemFontOfSize(15));
    blankLabel_->setTextColor(QColor(150, 150, 150));
    blankLabel_->setBackgroundColor(Qt::transparent);
    blankLabel_->setTextAlignment(ui::TextAlignment::Center);
    blankView_->addSubview(blankLabel_);
    // Starts hidden, as it is not yet known whether a list is empty; showBlankFor decides that.
    blankView_->setHidden(true);
    parent->addSubview(blankView_);
}

void SongPickerFrame::setSegments(KUISegmentControlView *control) { segments_ = control; }

void SongPickerFrame::observeNewDownloads() {
    QPointer<KBaseViewController> owner(owner_);
    // The control is captured at this moment. After a later setSegments this observer still draws
    // on the old one until observeNewDownloads is called again, while setBadge uses the new one at
    // once.
    QPointer<KUISegmentControlView> segments(segments_);
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Removing first keeps a single registration, however often the owner calls this.
    center.removeObserver(owner_, kNewDownload);
    center.addObserver(owner_, kNewDownload, [owner, segments](const fnd::Notification &) {
        // Posted on the download's own thread: the badge is drawn on the main thread.
        fnd::mainAsync([owner, segments] {
            // Both tests belong inside the main-thread block, because the screen may close between
            // the post and this call.
            if (owner && owner->isViewLoaded())
                showDownloadBadge(segments);
        });
    });
}

void SongPickerFrame::stopObservingNewDownloads() { fnd::NotificationCenter::defaultCenter().removeObserver(owner_, kNewDownload); }

void SongPickerFrame::setBadge() { showDownloadBadge(segments_); }

void SongPickerFrame::showBlankFor(KSongTableView *list, const QString &text) {
    if (!list || !blankView_ || !blankLabel_)
        return;
    if (!list->tableDataSource().isEmpty()) {
        blankView_->setHidden(true);
        return;
    }
    blankLabel_->setText(text);
    blankView_->setHidden(false);
    // Lists may have been added to the view after the notice and would cover it.
    owner_->view()->bringSubviewToFront(blankView_);
}

void SongPickerFrame::hideBlank() {
    if (blankView_)
        blankView_->setHidden(true);
}

void SongPickerFrame::pushSearch(const std::optional<QString> &roomID) {
    // The setup names the screen's nib. The room key is added only when a room was passed, so the
    // search screen can tell "no room" from a room with an empty id.
    fnd::Value setup{{"nib", QString("SongSearchViewController")}};
    if (roomID)
        setup.set("roomID", *roomID);
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("SongSearchViewController"), setup);
    KBaseViewController::lastPushed = screen;
    common::pushController(owner_, screen, AnimationInfo(fnd::Value{{"type", QString("1")}}));
}

ui::Button *SongPickerFrame::searchButton() const { return searchButton_; }
ui::Button *SongPickerFrame::ipodButton() const { return ipodButton_; }
ui::View *SongPickerFrame::blankView() const { return blankView_; }
ui::Label *SongPickerFrame::blankLabel() const { return blankLabel_; }
