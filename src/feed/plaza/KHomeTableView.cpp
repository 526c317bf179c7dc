/*
 * Draws a board as a table that is its own data source and delegate. The owner fills sourceData
 * and rangeData, matched by row index, and then reloads; each row built reads its block and its
 * window from them. A recommendation row stores its index in the header picture's customTag, and a
 * tap on that picture comes back through toNextVC, which turns the block's request object into a
 * fresh list for the grid screen. Pull events go from the scroll callbacks to the pull header, and
 * from there to homeDelegate, which decides what to load. The owner calls finishPYXHead once the
 * rows are up to date.
 */
#include "KHomeTableView.h"

#include "HomeTableCell.h"
#include "HomeTableDelegate.h"
#include "KBaseViewController.h"
#include "KGrideViewController.h"
#include "RoomList.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "SquareCategoryItem.h"
#include "UIAsyncImageView.h"
#include "UserList.h"
#include "WeiBoList.h"
#include "Window.h"

#include <QDateTime>

#include <algorithm>

namespace {
// Added below the last block only; placeholder rows do not get it.
constexpr double kLastRowExtra = 5;
}

KHomeTableView::KHomeTableView(const QRectF &frame) : UITableViewCustomer(frame) {
    myInit();
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(SeparatorStyleNone);
    setBackgroundColor(Qt::transparent);
}

QString KHomeTableView::headerImageName(int k) {
    static const QString names[] = {QStringLiteral("mainpage_top_weibo.png"), QStringLiteral("mainpage_top_user.png"),
                                    QStringLiteral("mainpage_latest_upload_weibo.png")};
    // An index outside 0 to 2 is clamped, so 5 gives the last name and -1 the first.
    return names[std::clamp(k, 0, 2)];
}

// Null until homeDelegate is set, and again once the owner has cleared it; toNextVC then opens
// nothing.
KBaseViewController *KHomeTableView::viewController() const { return homeDelegate ? homeDelegate->homeScreen() : nullptr; }

// ---- rows ----

int KHomeTableView::numberOfRowsInSection(ui::TableView *, int) {
    return sourceData.empty() ? kPlaceholderRows : int(sourceData.size());
}

double KHomeTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    // Placeholder rows and rows past the end of the data take the plain block height, so the
    // vector is never read out of range.
    if (sourceData.empty() || indexPath.row < 0 || size_t(indexPath.row) >= sourceData.size())
        return HomeTableCell::kBlockHeight;
    const double h = sourceData[size_t(indexPath.row)].type == 1 ? HomeTableCell::kBannerHeight : HomeTableCell::kBlockHeight;
    // With three blocks only row 2 gets the extra points.
    return size_t(indexPath.row) + 1 == sourceData.size() ? h + kLastRowExtra : h;
}

void KHomeTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    deselectRowAtIndexPath(indexPath, false);
}

ui::TableViewCell *KHomeTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<HomeTableCell *>(dequeueReusableCellWithIdentifier(HomeTableCell::identifier()));
    if (!cell)
        cell = new HomeTableCell();
    const int row = indexPath.row;
    UIAsyncImageView *header = cell->classButton();
    // Cells are reused, so the target left from an earlier row is taken off first. Otherwise a
    // placeholder could still open a list, and a recommendation row could register the same
    // handler twice.
    header->removeTarget(this, ui::ControlEventTouchUpInside);
    if (sourceData.empty()) {
        cell->hideAllExceptADs(false);
        // A null block with an empty window puts the cell in its placeholder state, where just the
        // header picture is chosen here.
        cell->cellForItem(nullptr, 0, 0);
        cell->row = row;
        header->setImage(ui::Image::named(headerImageName(row % 3)));
        // The bottom shadow belongs to the last row alone, so it is set for each row, shown or
        // hidden, because a reused cell keeps its former state.
        cell->buttomShadowImageView()->setHidden(row != kPlaceholderRows - 1);
        return cell;
    }
    if (size_t(row) >= sourceData.size())
        return cell;
    const SquareCategoryItem &block = sourceData[size_t(row)];
    // A row with no entry in rangeData gets location 0 and length 0, that is, an empty window,
    // instead of a read past the end.
    const Range range = size_t(row) < rangeData.size() ? rangeData[size_t(row)] : Range{};
    cell->viewController = viewController();
    cell->cellForItem(&block, range.location, range.length);
    cell->row = row;
    cell->buttomShadowImageView()->setHidden(size_t(row) + 1 != sourceData.size());
    // Rows built after the banner rely on this flag for their header picture; it is not set back
    // to 0 in this class.
    if (block.type == 1)
        showADV = 1;
    if (block.type == 3) {
        // With a banner in row 0, rows 1, 2, 3 and 4 give k = 0, 1, 2 and 0. Without one, rows 0,
        // 1 and 2 give 0, 1 and 2. Row 0 with the flag set gives -1 % 3 = -1, which the next line
        // turns into 0.
        const int k = (showADV ? row - 1 : row) % 3;
        header->setImage(ui::Image::named(headerImageName(k > 0 ? k : 0)));
        // toNextVC finds the block through this tag, so it must be the row in sourceData and not
        // the picture index k.
        header->customTag = row;
        header->addTarget(this, &KHomeTableView::toNextVC, ui::ControlEventTouchUpInside);
    }
    return cell;
}

// ---- opening a block ----

void KHomeTableView::toNextVC(ui::Control *control) {
    auto *header = qobject_cast<UIAsyncImageView *>(control);
    if (!header)
        return;
    const int tag = header->customTag;
    static const char *const events[][2] = {{"song_recommand_click", "enter_song_recommand_list"},
                                            {"account_recommand_click", "enter_account_recommand_list"},
                                            {"song_lastest_click", "enter_song_lastest_list"},
                                            {"room_recommand_click", "enter_room_recommand_click"}};
    // The event table has four entries; a tap on a later row opens its list without logging an
    // event.
    if (tag >= 0 && tag < 4)
        SVTallyxLog::mcEvent(3, QLatin1String(events[tag][0]), fnd::Value(QLatin1String(events[tag][1])));
    KBaseViewController *screen = viewController();
    // The table may have been reloaded with fewer blocks since the header was tagged, so the tag
    // is checked against the present data before it is used as an index.
    if (!screen || tag < 0 || size_t(tag) >= sourceData.size())
        return;
    const RadioRequestObj *list = sourceData[size_t(tag)].rrobj.get();
    auto *grid = new KGrideViewController;
    grid->setImage(header->image());
    // Each case builds a new list object that takes over just the access type and address, so
    // paging in the grid screen leaves the block's own items on this page untouched. The type
    // given to the grid must match the list handed over: 1 for users, 0 for posts, 5 for rooms.
    if (list) {
        // The screen pages the whole list itself, from the block's own address.
        switch (list->dataType) {
        case 2: {
            auto users = std::make_unique<UserList>();
            users->type = 5;
            users->accessType = list->accessType;
            users->setDirectAPIPath(list->directAPIPath());
            grid->setUserList(std::move(users));
            grid->setType(1);
            break;
        }
        case 4:
        case 16: {
            auto posts = std::make_unique<WeiBoList>();
            posts->reset();
            posts->accessType = list->accessType;
            // Posts with access type 3 get list type 17, all others 18.
            posts->setType(list->accessType == 3 ? 17 : 18);
            posts->setDirectAPIPath(list->directAPIPath());
            grid->setWeiboList(std::move(posts));
            grid->setType(0);
            break;
        }
        case 13: {
            auto rooms = std::make_unique<RoomList>();
            rooms->accessType = list->accessType;
            rooms->setDirectAPIPath(list->directAPIPath());
            grid->setRoomList(std::move(rooms));
            grid->setType(5);
            break;
        }
        default: break;
        }
    }
    AnimationInfo info(animationInfoForView(header));
    // The highlight is cleared before the snapshot, so that the flying picture does not carry the
    // pressed look of the tap.
    header->setHighlighted(false);
    info.image = header->snapshot();
    common::pushController(screen, grid, info);
}

fnd::Value KHomeTableView::animationInfoForView(ui::View *view) const {
    // A null view gives an empty value, with none of the keys below.
    if (!view)
        return {};
    const QPointF origin = view->convertPointToView(QPointF(0, 0), nullptr);
    return fnd::Value{{"type", 3},
                      {"x0", origin.x()},
                      {"y0", origin.y()},
                      {"x1", 5},
                      {"y1", 25},
                      {"width", view->bounds().width()},
                      {"height", view->bounds().height()}};
}

// ---- pull header ----

void KHomeTableView::createPYXHead() { createPYXHead(this); }

void KHomeTableView::createPYXHead(QObject *delegate) {
    // A second call does nothing: the header and the delegate of the first call stay until
    // removePYXHead.
    if (head_)
        return;
    const double h = bounds().height();
    // The header is as tall as the table and ends where the rows begin: a table 460 high puts it
    // at y = -460, out of sight until the rows are pulled down.
    head_ = new PYXRefreshTableHeaderView(QRectF(0, -h, frame().width(), h));
    head_->setDelegate(delegate ? delegate : this);
    addSubview(head_);
}

void KHomeTableView::removePYXHead() {
    if (head_)
        head_->removeFromSuperviewAndDelete();
    head_ = nullptr;
}

void KHomeTableView::finishPYXHead() {
    QPointer<KHomeTableView> self(this);
    // The header is told a moment later. By then the table may be gone or its header removed, so
    // both are checked again when the call runs.
    fnd::Scheduler::instance().afterDelay(this, 0.05, [self] {
        if (self && self->head_)
            self->head_->pyxRefreshScrollViewDataSourceDidFinishedLoading(self);
    });
}

bool KHomeTableView::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    // Without a delegate the answer is false, so the header does not count as loading.
    return homeDelegate && homeDelegate->shouldPyxHeadLoading(this);
}

void KHomeTableView::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    SVTallyxLog::mcEvent(3, QStringLiteral("home_table_refresh"), fnd::Value(QStringLiteral("home_table_refresh")));
    if (homeDelegate)
        homeDelegate->triggerPyxHead(this);
}

QDateTime KHomeTableView::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

void KHomeTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    // The base class handles the scroll first; the header is then told, if there is one, since it
    // follows the pull only through these two callbacks.
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    if (head_)
        head_->pyxRefreshScrollViewDidScroll(scrollView);
}

void KHomeTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    if (head_)
        head_->pyxRefreshScrollViewDidEndDragging(scrollView);
}
