/*
 * Runs a home page whose blocks come from a board loader and are shown by a KHomeTableView. When
 * the view loads, the cached board is read and drawn, and only then is the server asked; a
 * finished answer replaces the rows and is written back to the cache. Both paths end in
 * setRepeatData, which picks the blocks to show, gives each its window from refreshCount_, reloads
 * the table and closes the pull header. Pulls come back through triggerPyxHead, which either moves
 * the windows on or starts a new load.
 */
#include "KMainViewController.h"

#include "BoardLoading.h"
#include "KHomeTableView.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SquareCategoryItem.h"
#include "SquareV3.h"
#include "iVelum.h"

namespace {

constexpr int kHomeFinished = 3;
constexpr int kHomeFailed = 4;
// Both the size of a recommendation block's window and the step between two windows.
constexpr int kHomeWindow = 5;
constexpr int kBannerItems = 20;

}  // namespace

KMainViewController::KMainViewController(QObject *parent) : KBaseViewController(parent) {}

// The table holds a plain pointer to this object and may still exist at this point, so the pointer
// is cleared.
KMainViewController::~KMainViewController() {
    if (squareV3_)
        squareV3_->cancelRequest();
    if (homeTableView_)
        homeTableView_->homeDelegate = nullptr;
}

void KMainViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    auto *table = new KHomeTableView(view()->bounds());
    table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(table);
    homeTableView_ = table;
    // The order matters: addPYXHead needs the table, and the cache callback gives up if squareV3_
    // is still null.
    addPYXHead();
    squareV3_ = std::make_unique<SquareV3>();
    readFromCache();
    // Keeps the viewWillAppear that follows loading from building the rows a second time.
    hasSetData_ = true;
}

void KMainViewController::addPYXHead() {
    if (!homeTableView_)
        return;
    homeTableView_->homeDelegate = this;
    homeTableView_->setKdelegate(this);
    homeTableView_->createPYXHead();
    // Needs the header that createPYXHead has just made.
    homeTableView_->pyxRefreshHeadView()->setRefreshRestrict(1);
}

void KMainViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, false);
    common::hideNavBar(this, true);
    // True only after the page has been left, as viewWillDisappear clears the flag; the rows are
    // then rebuilt with the same windows, without a request.
    if (!hasSetData_) {
        setRepeatData();
        hasSetData_ = true;
    }
}

void KMainViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (squareV3_)
        squareV3_->cancelRequest();
    if (homeTableView_)
        homeTableView_->reloadData();
    hasSetData_ = false;
}

void KMainViewController::readFromCache() {
    QPointer<KMainViewController> self(this);
    BoardLoading::readCached(kCacheSlot, this, [self](const fnd::Value &board) {
        if (!self || !self->isViewLoaded() || !self->squareV3_)
            return;
        if (board.isDictionary())
            self->squareV3_->fromDict(board);
        // Set even when nothing was cached. The board is then empty, the table shows its
        // placeholders, and getData still runs.
        self->hasReadCache_ = true;
        self->setRepeatData();
        self->getData();
    });
}

void KMainViewController::getData() {
    if (squareV3_)
        squareV3_->cancelRequest();
    // A new loader for every load: a late answer of the previous one cannot touch the page.
    squareV3_ = std::make_unique<SquareV3>();
    QPointer<KMainViewController> self(this);
    SquareV3 *loader = squareV3_.get();
    loader->initWithObserverContext(this, loader, [self, loader](const fnd::KeyChange &change) {
        if (self)
            self->onStatus(loader, int(change.newValue.toInt64()));
    });
    loader->refreshWithHome();
}

void KMainViewController::onStatus(SquareV3 *loader, int status) {
    // Compares the pointers without using the loader, as a replaced loader no longer exists.
    if (loader != squareV3_.get() || !homeTableView_)
        return;
    if (status == kHomeFinished) {
        // The raw blocks go in first because setRepeatData falls back on sourceData when the
        // loader has none. An empty answer thus empties the page instead of leaving the old rows.
        homeTableView_->sourceData = squareV3_->allItems;
        setRepeatData();
        Session::sharedSession()->setCacheObject(kCacheSlot, *squareV3_);
    } else if (status == kHomeFailed) {
        if (iVelum *toast = iVelum::makeText(BoardLoading::networkProblemText()))
            toast->show();
        // After a failure the old rows and the cache stay as they are; the header must still be
        // closed.
        homeTableView_->reloadData();
        homeTableView_->finishPYXHead();
    }
}

void KMainViewController::setRepeatData() {
    if (!homeTableView_)
        return;
    // A load that has just started has no blocks yet, so the rows on screen serve as the source
    // meanwhile. The list is a copy, since sourceData is overwritten below.
    const std::vector<SquareCategoryItem> blocks =
        squareV3_ && !squareV3_->allItems.empty() ? squareV3_->allItems : homeTableView_->sourceData;
    std::vector<SquareCategoryItem> kept;
    std::vector<KHomeTableView::Range> ranges;
    for (const SquareCategoryItem &block : blocks) {
        if (block.type == 3) {
            kept.push_back(block);
            // Refresh counts 0, 1, 2 and 3 start the window at item 0, 5, 10 and 15; count 4
            // starts at 0 again.
            ranges.push_back({kHomeWindow * (refreshCount_ % 4), kHomeWindow});
        } else if (block.type == 1) {
            kept.push_back(block);
            ranges.push_back({0, kBannerItems});
        }
    }
    // Blocks of other types were dropped, and each kept block pushed one range, so both vectors
    // have the same length and order.
    homeTableView_->sourceData = std::move(kept);
    homeTableView_->rangeData = std::move(ranges);
    homeTableView_->reloadData();
    homeTableView_->finishPYXHead();
}

bool KMainViewController::shouldPyxHeadLoading(KHomeTableView *) { return squareV3_ && squareV3_->isStarted(); }

void KMainViewController::triggerPyxHead(KHomeTableView *table) {
    // A pull on an empty page loads at once and does not count as a turn.
    if (!table || table->sourceData.empty()) {
        getData();
        return;
    }
    // Pulls 1 to 3 turn the windows; pull 4 loads, and because 4 % 4 is 0 the new board starts at
    // its first items.
    ++refreshCount_;
    if (refreshCount_ % 4 == 0) {
        getData();
        return;
    }
    // The next five items of every block, without asking the server.
    QPointer<KMainViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, kTurnDelay, [self] {
        if (self)
            self->setRepeatData();
    });
}
