/*
 * Turns an array of users into WaitMicCell rows and passes what the user does with them on to the
 * delegate. The owner fills waitMicArray, userTableType, room and, for applications,
 * applyStatusDic, and then reloads; cellForRowAtIndexPath reads them afresh for each row. Taps,
 * approvals and paging go out through waitDelegate(), which yields null once the owner has been
 * destroyed, so each use checks it first.
 */
#include "WaitMicTableView.h"

#include "KBaseViewController.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "UIAsyncImageView.h"
#include "View.h"
#include "WaitMicCell.h"

#include <QPointer>

namespace {
// Each identifier keeps its own pool of reusable cells. Types 0 and 2 share one because their rows
// are built alike.
QString rowIdentifier(int type) {
    switch (type) {
    case 1:
        return QStringLiteral("AudienceCell");
    case 3:
        return QStringLiteral("FamilyMemeberCell");
    case 4:
        return QStringLiteral("FamilyApplyCell");
    default:
        return QStringLiteral("WaitMicCell");
    }
}
}  // namespace

WaitMicTableView::WaitMicTableView(const QRectF &frame) : TableViewPyx(frame, Plain) {
    setDataSource(this);
    setSeparatorStyle(SeparatorStyleNone);
}

WaitMicTableView::~WaitMicTableView() = default;

double WaitMicTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return WaitMicCell::kRowHeight; }

// Sets every property that differs between rows, in both directions, since a dequeued cell still
// carries the state of the row it showed last.
ui::TableViewCell *WaitMicTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const QString id = rowIdentifier(userTableType);
    auto *cell = dynamic_cast<WaitMicCell *>(dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = new WaitMicCell(id);
    // A cell has to be returned even when the row has no user, so a row past the end or a null
    // entry gets one that is not filled in.
    if (path.row < 0 || path.row >= int(waitMicArray.size()) || !waitMicArray[size_t(path.row)])
        return cell;
    const std::shared_ptr<LiveUser> &user = waitMicArray[size_t(path.row)];
    const bool queue = userTableType == 0 || userTableType == 2;
    QString nameText = user->name;
    if (queue) {
        // The first row is the singer's.
        if (path.row == 0)
            user->onmic = true;
        else
            nameText = QStringLiteral("%1.%2").arg(path.row).arg(user->name);
    }
    // The deductions add up: a verified user in the first row of a queue gets 160 - 10 - 30 = 120
    // points, and one further down a family list 148 - 30 = 118.
    double maxWidth = (userTableType == 3 || userTableType == 4) ? kMaxFamilyNameWidth : kMaxNameWidth;
    if (path.row == 0)
        maxWidth -= 10;
    if (user->isAuthAccount())
        maxWidth -= 30;
    cell->layoutName(nameText, maxWidth);
    cell->lastCellShadow()->setHidden(true);
    // Has to precede cellForWaitCell, which chooses the song line and the state mark from it.
    cell->userType = userTableType;
    const bool own = user->uid == ModelSupport::currentUid();
    cell->setSelectionStyle(own ? ui::TableViewCell::SelectionStyleNone : ui::TableViewCell::SelectionStyleBlue);
    // The own row neither highlights nor opens a card, so its avatar takes no touches either.
    cell->UserHeadImageView()->setEnabled(!own);
    if (!own) {
        auto *selected = new ui::View(QRectF(0, 0, 320, WaitMicCell::kRowHeight));
        selected->setBackgroundColor(QColor(216, 199, 233));
        cell->setSelectedBackgroundView(selected);
    } else {
        cell->setSelectedBackgroundView(nullptr);
    }
    cell->cellForWaitCell(user);
    WaitMicTableViewDelegate *d = waitDelegate();
    cell->viewController = d ? d->viewController() : nullptr;
    cell->room = room;

    KTableViewButton *apply = cell->applyButton();
    // Drops the handler left from the row this cell showed before; otherwise one tap could also
    // approve that earlier path.
    apply->removeTarget(this);
    apply->setHidden(true);
    cell->applyStatusLabel()->setHidden(true);
    if (userTableType == 4) {
        // A row with no entry counts as pending. The keys are row numbers, not users, so the owner
        // must keep this table in step with waitMicArray when rows are added or removed.
        const int status = applyStatusDic.value(path.row, 0);
        if (status == 1 || status == 2) {
            apply->setHidden(true);
            cell->applyStatusLabel()->setHidden(false);
            cell->applyStatusLabel()->setText(status == 1 ? QStringLiteral("已同意") : QStringLiteral("已拒绝"));
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        } else {
            apply->setHidden(false);
            apply->indexPath = path;
            if (status == 0) {
                // The handler keeps the path it was built with and a weak pointer to the table. If
                // rows shift, a reload is needed before the button refers to the right
                // application.
                QPointer<WaitMicTableView> self(this);
                apply->addTarget(this, [self, path](ui::Control *) {
                    if (!self)
                        return;
                    if (WaitMicTableViewDelegate *dd = self->waitDelegate())
                        dd->approveApply(path);
                }, ui::ControlEventTouchUpInside);
            }
        }
    }
    return cell;
}

void WaitMicTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // Clears the highlight before the delegate runs, so the row is not left selected under
    // whatever the delegate opens.
    deselectRowAtIndexPath(path, false);
    if (WaitMicTableViewDelegate *d = waitDelegate())
        d->didSelectIndex(path);
}

void WaitMicTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    askNextPageBelow();
}

void WaitMicTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    TableViewPyx::scrollViewDidEndDragging(scrollView, decelerate);
    askNextPageBelow();
}

// Called both while scrolling and at the end of a drag. An empty list asks for nothing, and the
// offset moves, for example from 500 to 490, only when askNextPageAtEnd reports success.
void WaitMicTableView::askNextPageBelow() {
    // 40 points past the end; the rows step back a little so the spinner shows.
    if (!waitMicArray.empty() && askNextPageAtEnd(kMoreDistance))
        setContentOffset(contentOffset() - QPointF(0, 10), false);
}

// Without a delegate there is no next page, so the list simply ends.
bool WaitMicTableView::ownerHasNextPage() {
    WaitMicTableViewDelegate *d = waitDelegate();
    return d && d->needMore(this);
}

void WaitMicTableView::askOwnerForNextPage() {
    if (WaitMicTableViewDelegate *d = waitDelegate())
        d->doMore(this);
}
