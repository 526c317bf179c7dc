/*
 * Pages the results of one Channel into rows_ and gives them to the song table. doSearch starts a
 * request, onChannelStatus merges its answer, and the table asks for the next page through
 * needMore and doMore. isNeedSearch_ also acts as the lock on requests: doSearch clears it and an
 * answer of status 3 or 4 sets it again. setSearch must run before viewDidLoad, which starts the
 * first search only if that flag is set.
 */
#include "SongTableViewController.h"

#include "Channel.h"
#include "ContextError.h"
#include "KSongTableView.h"
#include "ScreenCommon.h"
#include "Song.h"
#include "SongQueue.h"
#include "StudioText.h"
#include "ViewControllerCustom.h"
#include "iVelum.h"

#include <QSet>

SongTableViewController::SongTableViewController(QObject *parent)
    : KBaseViewController(parent), m_searchChannel(std::make_unique<Channel>()) {
    m_searchChannel->initWithURLAndTitle(QString(), QStringLiteral("搜索"));
    rows_.reserve(10);
}

SongTableViewController::~SongTableViewController() {
    SongQueue::shared().removeDownloadObserver(this);
    m_searchChannel->cancelRequest();
}

void SongTableViewController::setSearch(const QString &key, int type, int tableType) {
    m_searchKeywords = key;
    m_searchType = type;
    m_tableType = tableType;
    if (type == 5)
        m_searchChannel->setDirectAPIPath(key);
    isNeedSearch_ = true;
}

void SongTableViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    m_tableView = new KSongTableView(view()->bounds());
    m_tableView->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    m_tableView->setKdelegate(this);
    m_tableView->setType(m_tableType);
    m_tableView->setHiddenTabBar(true);
    view()->addSubview(m_tableView);
    if (isNeedSearch_)
        doSearch();
}

void SongTableViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, false);
    QPointer<SongTableViewController> self(this);
    // Removed first, so that a screen appearing again without having disappeared does not end up
    // with two observers.
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().addDownloadObserver(this, [self](const fnd::KeyChange &) {
        if (self && self->m_tableView)
            self->m_tableView->updateProgress();
    });
}

void SongTableViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    m_searchChannel->cancelRequest();
    SongQueue::shared().removeDownloadObserver(this);
}

void SongTableViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    m_searchChannel->cancelRequest();
}

void SongTableViewController::doSearch() {
    isNeedSearch_ = false;
    m_searchChannel->key = m_searchKeywords;
    m_searchChannel->type = m_searchType;
    QPointer<SongTableViewController> self(this);
    m_searchChannel->initWithObserverContext(this, nullptr, [self](const fnd::KeyChange &change) {
        if (self)
            self->onChannelStatus(int(change.newValue.toInt64()));
    });
    common::showActivityIndicator(this);
    m_searchChannel->refresh();
}

void SongTableViewController::onChannelStatus(int status) {
    if (status == 3) {
        vccustom::setTitleBoard(this, m_searchChannel.get(), this);
        common::hideActvityIndicator(this);
        // Page 0 is a fresh list, either the first load or a sub-list picked in didSelectAtIndex.
        // The old rows are dropped only here, so they stay on screen until the new ones have
        // arrived.
        if (pages_ == 0) {
            rows_.clear();
            exhausted_ = false;
            if (m_tableView)
                m_tableView->scrollToTop(false);
        }
        // Filled from the rows already shown and extended inside the loop, so it catches repeats
        // across pages as well as within one. With rows A, B and a page B, C, C, only one C is
        // appended and added is 1.
        QSet<QString> shown;
        for (const auto &s : rows_)
            shown.insert(s->uid());
        int added = 0;
        for (const auto &song : m_searchChannel->songs) {
            // Rows are told apart by their accompaniment: a repeated or duplicated item is shown once.
            if (!song || shown.contains(song->uid()))
                continue;
            shown.insert(song->uid());
            rows_.append(song);
            ++added;
        }
        if (m_tableView) {
            m_tableView->setTableDataSource(rows_);
            m_tableView->reloadData();
        }
        // An empty first page ends up here as well. Once set, exhausted_ is cleared only by the
        // next fresh list.
        if (added == 0) {
            exhausted_ = true;
            if (iVelum *toast = iVelum::makeText(StudioText::localized(QStringLiteral("Sorry Don't Have Song Of The singer Right Now"))))
                toast->show();
        }
        isNeedSearch_ = true;
        // Counts successful pages only: if the first page fails, pages_ stays 0 and a later
        // success still replaces the rows.
        ++pages_;
    } else if (status == 4) {
        if (iVelum *toast = iVelum::makeText(ContextError::errorString(m_searchChannel->error().code())))
            toast->show();
        if (m_tableView)
            m_tableView->reloadData();
        isNeedSearch_ = true;
        common::hideActvityIndicator(this);
    }
}

bool SongTableViewController::needMore(ui::TableView *) {
    // No page is requested while one is on its way. Skipped duplicates can keep rows_ below the
    // total for good: with a total of 45 and two repeats the list stops at 43, and only exhausted_
    // ends the paging.
    if (!isNeedSearch_ || exhausted_)
        return false;
    return rows_.isEmpty() || rows_.size() < m_searchChannel->total;
}

void SongTableViewController::doMore(ui::TableView *) { doSearch(); }

void SongTableViewController::didSelectAtIndex(const ui::IndexPath &indexPath) {
    common::showActivityIndicator(this);
    // Reset before the item is selected, so that the next successful answer replaces the rows
    // instead of being appended to them.
    pages_ = 0;
    m_searchChannel->selectItem(indexPath.row);
}
