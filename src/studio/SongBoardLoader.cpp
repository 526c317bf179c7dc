/*
 * Loads a song board in two passes, the cached copy first and the server's answer second, then
 * pages the songs below it. readFromCache draws what was stored and goes on to refreshCategory,
 * whose result arrives in onBoardStatus. Scrolling goes through needMore and doMore to the
 * channel, which reports to onChannelStatus. The board object exists from construction on, while
 * the table and the channel may be null and are tested before use. The table has to be set before
 * a fill, because the channel is taken from the board only when there is a table.
 */
#include "SongBoardLoader.h"

#include "Channel.h"
#include "DianGeTableView.h"
#include "KBaseViewController.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongBoardFill.h"
#include "SquareV3.h"
#include "StudioText.h"
#include "iVelum.h"

namespace {
// Only the addresses matter: they keep the board's observation and the channel's apart under the
// one owner.
int kBoardContext, kSongsContext;
}

SongBoardLoader::SongBoardLoader(KBaseViewController *owner, int cacheSlot, bool live)
    : owner_(owner), cacheSlot_(cacheSlot), live_(live), category_(std::make_unique<SquareV3>()) {}

SongBoardLoader::~SongBoardLoader() { cancel(); }

// The owner holds this loader: while the owner is there, so is the loader.

void SongBoardLoader::setTable(DianGeTableView *table) { table_ = table; }

void SongBoardLoader::readFromCache() {
    ++cacheReads_;
    QPointer<KBaseViewController> owner(owner_);
    SongBoardFill::readCache(cacheSlot_, owner_, [owner, this](const fnd::Value &list) {
        // If the view went during the read, the whole chain ends here, the server refresh
        // included.
        if (!owner || !owner->isViewLoaded())
            return;
        // The result is not needed: without a cached entry the board stays as it was, and the
        // refresh below still has to run.
        SongBoardFill::applyCache(*category_, list);
        fillDatas();
        shown_ = true;
        if (table_)
            table_->reloadData();
        refreshCategory();
    });
}

void SongBoardLoader::refreshCategory() {
    QPointer<KBaseViewController> owner(owner_);
    category_->initWithObserverContext(owner_, &kBoardContext, [owner, this](const fnd::KeyChange &c) {
        if (owner)
            onBoardStatus(int(c.newValue.toInt64()));
    });
    if (live_)
        category_->refreshLive();
    else
        category_->refresh();
}

void SongBoardLoader::fillDatas() {
    groups_ = category_->allItems;
    if (table_)
        channel_ = SongBoardFill::fill(*table_, groups_, channel_, live_);
}

void SongBoardLoader::onBoardStatus(int status) {
    common::hideActvityIndicator(owner_);
    if (status != 3)
        return;
    fillDatas();
    if (table_ && SongBoardFill::worthCaching(*table_, *category_)) {
        // What is stored is a separate square filled from the items, not the live one that carries
        // the observer and the request.
        SquareV3 cache;
        cache.fillWithArray(category_->allItems);
        Session::sharedSession()->setCacheObject(cacheSlot_, cache);
    }
    if (table_)
        table_->reloadData();
}

void SongBoardLoader::onChannelStatus(int status) {
    if (status == 3 && channel_) {
        if (channel_->songs.empty())
            if (iVelum *toast = iVelum::makeText(StudioText::localized(QStringLiteral("Sorry Don't Have Song Of The singer Right Now"))))
                toast->show();
        if (table_) {
            // The page is merged before the reload, so the table draws the new rows at once.
            SongBoardFill::addPage(*table_, *channel_);
            table_->reloadData();
        }
        common::hideActvityIndicator(owner_);
    } else if (status == 4) {
        common::hideActvityIndicator(owner_);
        if (table_)
            table_->reloadData();
    }
}

bool SongBoardLoader::needMore(ui::TableView *table) const {
    // A running request blocks another one, so repeated scrolling does not ask for the same page
    // twice.
    if (!table_ || table != table_ || !channel_ || channel_->isStarted())
        return false;
    // With a total of 45 and 20 songs listed there is more to load; at 45 of 45 paging ends.
    return table_->songsArray.size() < channel_->total;
}

void SongBoardLoader::doMore(ui::TableView *table) {
    if (!channel_ || table != table_)
        return;
    channel_->type = 5;
    QPointer<KBaseViewController> owner(owner_);
    // The observer is set before the request starts, so its first status is not missed.
    channel_->initWithObserverContext(owner_, &kSongsContext, [owner, this](const fnd::KeyChange &c) {
        if (owner)
            onChannelStatus(int(c.newValue.toInt64()));
    });
    channel_->gotoNextPage();
}

void SongBoardLoader::cancel() {
    category_->cancelRequest();
    if (channel_)
        channel_->cancelRequest();
}

void SongBoardLoader::forgetView(bool dropBoard) {
    if (channel_)
        channel_->cancelRequest();
    // Dropping the channel and the groups loses nothing for good: unless dropBoard is set,
    // category_ keeps its items and fillDatas can rebuild both.
    channel_.reset();
    groups_.clear();
    if (dropBoard) {
        category_->cancelRequest();
        // Replaced at once rather than reset, because the other methods use category_ without a
        // null test.
        category_ = std::make_unique<SquareV3>();
    }
}
