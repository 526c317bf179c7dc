/*
 * Loads invitation posts page by page into weiboes_, which the table's rows are drawn from, and
 * takes a tapped row through details, download and singing. createList starts a request and onList
 * merges its answer, with isBusy_ set in between so that scrolling asks for no further page. A tap
 * on a row without a local recording runs getBanzouDetail, then downLoadSong, with retryDetails
 * looping back when no size came. Download events carry only a song, so downloadSongIndexPath_
 * maps its fcid to the row where it was last drawn or tapped. Rows that are off screen are not
 * updated; cellForRowAtIndexPath reads their state afresh from the shared downloads.
 */
#include "InviteSongViewController.h"

#include "PYXHatRefreshTableHeaderView.h"

#include "AccompanyDownload.h"
#include "ActionSheet.h"
#include "AppLog.h"
#include "ContextError.h"
#include "CustomUIActionSheet.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KSongTableView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "SongOperation.h"
#include "SongQueue.h"
#include "StudioText.h"
#include "TableViewPyx.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <QDateTime>
#include <QSet>

namespace {
void toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}
}  // namespace

InviteSongViewController::InviteSongViewController(QObject *parent)
    : KBaseViewController(parent), list_(std::make_unique<WeiBoList>()) {
    weiboes_.reserve(20);
    downloadSongIndexPath_.reserve(20);
}

// The shared downloads outlive this screen and hold it as a listener, so it must be taken off
// before it goes. The list's request is cancelled here while list_ still exists.
InviteSongViewController::~InviteSongViewController() {
    ScreenFactory::itemDownloads()->unattachDelegate(this);
    list_->cancelRequest();
}

// Builds a new Song on each call, so two calls for one post give separate objects. No size is set
// here; getBanzouDetail relies on that to tell whether the details have arrived.
std::shared_ptr<Song> InviteSongViewController::createSongWithWeibo(WeiBo &post) {
    auto song = std::shared_ptr<Song>(new Song());
    song->setBzid(post.bzid());
    song->setFcid(post.fcid());
    song->setLyrcPath(post.lycURL().toString());
    song->setPath(post.songURL().toString());
    // The hash is the recording's URL, copied from the path, so setPath has to come first.
    song->setHash(song->path());
    song->setType(QStringLiteral("mp4"));
    song->setName(post.song_name());
    song->setSinger(post.nickname());
    song->setSingerPic(post.face());
    song->setSingerPic_small(post.face_small());
    song->setSingerPic_big(post.face_original());
    song->setIsInvite(true);
    return song;
}

// The address and parameters are set before createList, because that call sends the request at
// once when the view is already loaded.
void InviteSongViewController::createSimplePageList(const QString &url, const QStringList &appendParams) {
    list_->setDirectAPIPath(url);
    list_->appendParams = appendParams;
    createList(QString(), 12, true);
}

void InviteSongViewController::createSimpleTimelineList(const QString &url, const QStringList &appendParams) {
    list_->setDirectAPIPath(url);
    list_->appendParams = appendParams;
    createList(QString(), 13, true);
}

void InviteSongViewController::createList(const QString &, int tableType, bool isRefresh) {
    // Both values are stored before the view check, since viewDidLoad repeats the call from them.
    // Of several calls made before the view loads, only the last one's type and direction count.
    isRefresh_ = isRefresh;
    type_ = tableType;
    if (!isViewLoaded()) {   // started when the view loads
        pendingLoad_ = true;
        return;
    }
    common::showActivityIndicator(this);
    if (tableType == 10) {
        list_->setType(15);
    } else if (tableType == 13) {
        list_->setType(17);
        list_->setAccessType(3);
    } else if (tableType == 12) {
        list_->setType(18);
        list_->setAccessType(2);
    }
    list_->setUser_id(ModelSession::currentUid());
    QPointer<InviteSongViewController> self(this);
    // The guarded pointer turns a status change that arrives after the controller is gone into a
    // no-op.
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onList(int(c.newValue.toInt64()));
    });
    // Set before the request goes out, so that an answer delivered during the call can still clear
    // it in onList.
    isBusy_ = true;
    if (isRefresh)
        list_->refresh(Session::sharedSession());
    else
        list_->gotoNextPage(Session::sharedSession());
}

void InviteSongViewController::onList(int status) {
    // Only 3 (a page arrived) and 4 (the request failed) end a request. Other states leave the
    // spinner and isBusy_ as they are.
    if (status != 3 && status != 4)
        return;
    if (status == 3) {
        appLog(QStringLiteral("WeiboTableViewController observeValueForKeyPath"));
        common::hideActvityIndicator(this);
        // A refreshed page-numbered list starts over from its first page, so the old rows go
        // before the duplicate check; otherwise posts listed before would be filtered out of the
        // new page.
        if (type_ == 12 && isRefresh_) {
            weiboes_.clear();
            if (table_)
                table_->scrollToTop(false);
        }
        QSet<QString> shown;
        for (const auto &p : weiboes_)
            shown.insert(p->tid());
        std::vector<std::shared_ptr<WeiBo>> page;
        for (const auto &p : list_->weiboList()) {
            // A post already listed (or listed twice in the reply) is shown once.
            if (!p || (!p->tid().isEmpty() && shown.contains(p->tid())))
                continue;
            // Adding each post as it is accepted also catches repeats within the same page. Posts
            // with an empty tid skip the check above and are all kept.
            shown.insert(p->tid());
            page.push_back(p);
        }
        if (isRefresh_) {
            // Newer posts go in front of the old ones, unless there are more of them than one page
            // holds. With a limit of 20, a total_new of 5 keeps the old rows below the new ones,
            // while 30 drops them, as the posts in between were not loaded.
            if (list_->total_new() > list_->limit())
                weiboes_.clear();
            weiboes_.insert(weiboes_.begin(), page.begin(), page.end());
        } else {
            weiboes_.insert(weiboes_.end(), page.begin(), page.end());
        }
        if (table_) {
            table_->nextPageArrived();
            table_->setTailViewWithStyle(-1);
            table_->reloadData();
            if (table_->pyxView())
                table_->pyxView()->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
        }
    } else {
        common::hideActvityIndicator(this);
        if (table_ && table_->pyxView())
            table_->pyxView()->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
        // A next page that failed stops its spinner and says so; a refresh says so here.
        if (!table_ || !table_->nextPageFailed(list_->error()))
            toast(ContextError::errorString(list_->error().code()));
    }
    // Cleared last, so a scroll callback raised by the table changes above finds the controller
    // still busy and asks for no page.
    isBusy_ = false;
}

void InviteSongViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    table_ = new TableViewPyx(view()->bounds());
    table_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table_->setKdelegate(this);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
    // Replays a createList call made before the view existed. It comes after the table is in
    // place, because onList fills that table.
    if (pendingLoad_) {
        pendingLoad_ = false;
        createList(QString(), type_, isRefresh_);
    }
}

void InviteSongViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (!table_)
        return;
    // Downloads may have moved on while another screen was in front, so the visible rows are drawn
    // again from their present state.
    table_->reloadRowsAtIndexPaths(table_->indexPathsForVisibleRows(), ui::TableView::RowAnimationNone);
    auto *header = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    // Both frames end at y 0 (-150 + 150 and -480 + 480), so the header sits directly above the
    // first row; the second only makes it taller.
    header->setFrame(QRectF(0, -480, 320, 480));
    header->setDelegate(this);
    table_->setPyxView(header);
    const int mode = StudioText::livingMode();
    // In modes 1 and 2 a row can't be selected, but its button still works and asks for the mic
    // instead of opening the sheet.
    table_->setAllowsSelection(!(mode == 1 || mode == 2));
}

void InviteSongViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    ScreenFactory::itemDownloads()->unattachDelegate(this);
    list_->cancelRequest();
}

bool InviteSongViewController::needMore(ui::TableView *) { return list_->hasMoreData(); }

// Repeats the last list type with isRefresh false, which makes createList ask for the following
// page and onList append it.
void InviteSongViewController::doMore(ui::TableView *) { createList(QString(), type_, false); }

void InviteSongViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    createList(QString(), type_, true);
}

QDateTime InviteSongViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

int InviteSongViewController::numberOfRowsInSection(ui::TableView *, int) { return int(weiboes_.size()); }

ui::TableViewCell *InviteSongViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    static const QString id = QStringLiteral("InviteSongTableViewCell");
    auto *cell = qobject_cast<InviteSongTableViewCell *>(table->dequeueReusableCellWithIdentifier(id));
    if (!cell) {
        cell = new InviteSongTableViewCell(id);
        auto *selected = new ui::View(cell->bounds());
        selected->setBackgroundColor(QColor(216, 199, 233));
        cell->setSelectedBackgroundView(selected);
    }
    const int row = indexPath.row;
    // An index outside the list gives back a cell that is not filled in, since the table must get
    // a cell in any case.
    if (row < 0 || row >= int(weiboes_.size()) || !weiboes_[size_t(row)])
        return cell;
    auto song = createSongWithWeibo(*weiboes_[size_t(row)]);
    cell->drawInviteSongTableViewCell(song.get());
    cell->diangeButton()->indexPath = indexPath;
    cell->diangeButton()->row = row;
    cell->setInviteSongTableViewDelegate(this);
    // Noted again on every drawing, because a refresh that puts posts in front moves the rows.
    // Posts sharing an fcid share one entry, and the row drawn last holds it.
    downloadSongIndexPath_.insert(song->fcid(), indexPath);
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    downloads->attach(*song, this, this);
    KSimpleProgressView *bar = cell->progressView();
    KTableViewButton *button = cell->diangeButton();
    // These are starting values for the branches below, which change only what differs. Without
    // them a reused cell would keep the hidden bar or the disabled button of its former row.
    AccompanyDownload::colourProgress(bar);
    bar->setHidden(false);
    button->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_botton")));
    button->setEnabled(true);
    // The order decides the outcome: a paused item offers to resume before the other two states
    // are even asked about.
    if (downloads->isPaused(*song)) {
        bar->setHidden(true);
        button->setTitle(QStringLiteral("续传"));
    } else if (downloads->hasLocalItem(*song)) {
        bar->setHidden(true);
        const QString title = StudioText::singTitle(song->isInvite(), true);
        if (!title.isNull())
            button->setTitle(title);
        button->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing")));
    } else if (downloads->isDownloading(*song)) {
        button->setEnabled(false);
        const float p = downloads->progressForItem(*song);
        bar->setValue(p);
        bar->label()->setText(AccompanyDownload::progressText(p));
    } else {
        bar->setHidden(true);
        button->setTitle(QStringLiteral("要合唱"));
    }
    cell->colorImageView()->setImage(ui::Image::named(KSongTableView::stripeImage(row)));
    // Only the last row carries the shadow: with 12 posts that is row 11. It is set for every row
    // because cells are reused.
    cell->lastCellShadow()->setHidden(row != int(weiboes_.size()) - 1);
    return cell;
}

void InviteSongViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    const int mode = StudioText::livingMode();
    const int row = indexPath.row;
    if (mode != 1 && mode != 2 && row >= 0 && row < int(weiboes_.size()) && weiboes_[size_t(row)]) {
        KSongTableView::pushChorusTakes(this, weiboes_[size_t(row)]->fcid());
    }
    // Runs in every mode and also for an invalid row, so no row stays highlighted.
    table->deselectRowAtIndexPath(indexPath, true);
}

void InviteSongViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (!table_)
        return;
    if (table_->pyxView())
        table_->pyxView()->pyxRefreshScrollViewDidScroll(scrollView);
    askNextPage();
}

void InviteSongViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (table_ && table_->pyxView())
        table_->pyxView()->pyxRefreshScrollViewDidEndDragging(scrollView);
    askNextPage();
}

void InviteSongViewController::askNextPage() {
    // A short list (under six rows) is one page; a refresh on its way is waited for.
    if (table_ && weiboes_.size() >= 6 && !isBusy_)
        table_->askNextPageAtEnd(0, -1);
}

// The button carries the index path of its last drawing, and the list may have become shorter
// since, hence the range check. A paused recording that isn't local yet takes the download path
// again.
void InviteSongViewController::InviteSongButtonDidClicked(InviteSongTableViewCell *cell, KTableViewButton *button) {
    if (!cell || !button)
        return;
    const int row = button->indexPath.row;
    if (row < 0 || row >= int(weiboes_.size()) || !weiboes_[size_t(row)])
        return;
    const auto post = weiboes_[size_t(row)];
    selectSong_ = createSongWithWeibo(*post);
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    if (!downloads->hasLocalItem(*selectSong_)) {
        button->setEnabled(false);
        cell->progressView()->setHidden(false);
        downloadSongIndexPath_.insert(selectSong_->fcid(), button->indexPath);
        // A new tap gets the full number of retries, whatever an earlier attempt has used up.
        detailAttempts_.remove(selectSong_->fcid());
        getBanzouDetail(post);
        return;
    }
    const int mode = StudioText::livingMode();
    if (mode == 1 || mode == 2) {
        const auto entries = SongQueue::shared().getDownloadSongs(selectSong_->uid());
        // Observers get the first entry of the download queue, or null when the queue has none.
        // The pointer is borrowed from entries, which keeps the song alive during the call.
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), entries.isEmpty() ? nullptr : entries.first().get());
    } else if (mode == 0) {
        CustomUIActionSheet::allocSongInviteWithDelegate(this);
    }
}

void InviteSongViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // Without a chosen invitation the sheet isn't the chorus sheet of this screen, so the base
    // class handles the button.
    if (!selectSong_) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    CustomUIActionSheet::chorusChosen(this, selectSong_.get(), buttonIndex);
}

// Starts over with a fresh Song each time, so a retry never sees the size of an earlier attempt.
// Each early exit after the null check gives the row back, because the tap has disabled its
// button.
void InviteSongViewController::getBanzouDetail(const std::shared_ptr<WeiBo> &post) {
    if (!post)
        return;
    selectSong_ = createSongWithWeibo(*post);
    if (selectSong_->fcid().isEmpty()) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        // The empty id still finds the row, as the tap stored its index path under that same empty
        // key.
        restoreRow(selectSong_->fcid());
        return;
    }
    // A post without an id cannot be asked for its recording: the row is given back.
    if (post->tid().isEmpty()) {
        restoreRow(selectSong_->fcid());
        return;
    }
    QPointer<InviteSongViewController> self(this);
    // The post is held weakly while the song is held strongly. If the lists let go of the post
    // before the answer, lock() gives null and retryDetails stops; the song must last until its
    // size is read.
    std::weak_ptr<WeiBo> weakPost = post;
    const auto song = selectSong_;
    song->getVerifyCode([self, weakPost, song](Song *, bool) {
        if (!self)
            return;
        if (song->size() < 1)   // failed, or answered without a size
            self->retryDetails(weakPost.lock());
        else
            self->downLoadSong(song);
    });
}

// Counts failures per fcid and waits twice as long each time: attempt 1 waits 2.0 * 1 = 2 s,
// attempt 2 waits 4 s and attempt 3 waits 8 s. A fourth failure exceeds kMaxDetailRetries, so the
// user is told, the row is given back and the count is forgotten.
void InviteSongViewController::retryDetails(const std::shared_ptr<WeiBo> &post) {
    if (!post)
        return;
    const QString fcid = post->fcid();
    const int attempt = detailAttempts_.value(fcid) + 1;
    if (attempt > kMaxDetailRetries) {
        detailAttempts_.remove(fcid);
        toast(StudioText::localized(QStringLiteral("NetWorking Proplem")));
        restoreRow(fcid);
        return;
    }
    detailAttempts_.insert(fcid, attempt);
    QPointer<InviteSongViewController> self(this);
    std::weak_ptr<WeiBo> weakPost = post;
    fnd::afterDelay(this, 2.0 * (1 << (attempt - 1)), [self, weakPost] {
        if (self)
            self->getBanzouDetail(weakPost.lock());
    });
}

// Returns the first match, or null when a refresh has removed the post; retryDetails then does
// nothing.
std::shared_ptr<WeiBo> InviteSongViewController::postForFcid(const QString &fcid) const {
    for (const auto &p : weiboes_)
        if (p && p->fcid() == fcid)
            return p;
    return nullptr;
}

// Gives null for an id with no recorded row and for a row that is not on screen, so callers have
// to check. The qualified call asks the table for a cell it already shows, not the data source
// method of the same name, which would build one.
InviteSongTableViewCell *InviteSongViewController::visibleCell(const QString &fcid) {
    if (!table_ || !downloadSongIndexPath_.contains(fcid))
        return nullptr;
    return qobject_cast<InviteSongTableViewCell *>(table_->ui::TableView::cellForRowAtIndexPath(downloadSongIndexPath_.value(fcid)));
}

// Undoes what the tap did to the row. An off-screen row needs nothing, as cellForRowAtIndexPath
// sets both when it is next drawn.
void InviteSongViewController::restoreRow(const QString &fcid) {
    if (InviteSongTableViewCell *cell = visibleCell(fcid)) {
        cell->diangeButton()->setEnabled(true);
        cell->progressView()->setHidden(true);
    }
}

void InviteSongViewController::downLoadSong(const std::shared_ptr<Song> &song) {
    if (!song)
        return;
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    if (selectSong_)
        downloads->attach(*selectSong_, this, this);
    if (song->fcid().isEmpty()) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        return;
    }
    if (!selectSong_ || selectSong_->size() < 1) {
        retryDetails(postForFcid(song->fcid()));
        return;
    }
    // The details are complete, so later failures for this recording count from one again.
    detailAttempts_.remove(song->fcid());
    if (downloads->hasLocalItem(*song))
        return;
    // Read before start(), which may change the state. A resumed download shows the progress it
    // had reached, a new one starts its text at 0.
    const bool paused = downloads->isPaused(*song);
    if (InviteSongTableViewCell *cell = visibleCell(song->fcid())) {
        cell->diangeButton()->setEnabled(false);
        cell->progressView()->label()->setText(AccompanyDownload::progressText(paused ? downloads->progressForItem(*song) : 0.f));
    }
    const auto kind = AccompanyDownload::start(song, this, this, this, {});
    // Only a download that has really started is announced; other outcomes of start() pass without
    // a message here.
    if (kind == AccompanyDownload::Kind::Started)
        toast(StudioText::localized(QStringLiteral("Already push to DownloadQueue")));
}

// Progress for an off-screen row is only logged. Nothing is lost, because the row asks for the
// current progress when it is drawn again.
void InviteSongViewController::progressChanged(Song *item, float progress) {
    InviteSongTableViewCell *cell = item ? visibleCell(item->fcid()) : nullptr;
    if (!cell) {
        appLog(QStringLiteral("not found indexpath"));
        return;
    }
    appLog(QStringLiteral("progressChanged indexPath is %1").arg(downloadSongIndexPath_.value(item->fcid()).row));
    cell->progressView()->label()->setText(AccompanyDownload::progressText(progress));
    cell->progressView()->setValue(progress);
    cell->diangeButton()->setEnabled(false);
}

// Gives the row the same look as the local branch of cellForRowAtIndexPath; the two must be
// changed together. The toast too appears only while the row is on screen.
void InviteSongViewController::downloadFinished(Song *item) {
    InviteSongTableViewCell *cell = item ? visibleCell(item->fcid()) : nullptr;
    if (!cell)
        return;
    cell->diangeButton()->setEnabled(true);
    cell->progressView()->setHidden(true);
    const QString title = StudioText::singTitle(item->isInvite(), true);
    if (!title.isNull())
        cell->diangeButton()->setTitle(title);
    cell->diangeButton()->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing")));
    toast(QStringLiteral("歌曲下载完毕"));
}

// Leaves the row looking like a paused one. The next tap finds no local recording and goes through
// getBanzouDetail again, with a fresh retry count.
void InviteSongViewController::downloadError(Song *item) {
    InviteSongTableViewCell *cell = item ? visibleCell(item->fcid()) : nullptr;
    if (!cell)
        return;
    cell->diangeButton()->setEnabled(true);
    cell->progressView()->setHidden(true);
    cell->diangeButton()->setTitle(QStringLiteral("续传"));
}
