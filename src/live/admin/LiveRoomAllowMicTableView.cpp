/*
 * Serves both allow-mic screens: the owning screen fills one of the two row vectors and reloads,
 * and the type decides which vector is counted and drawn. Cells are reused, so a cell is redrawn
 * and given the screen's pointer again each time it is handed out. Button taps then go from the
 * cell straight to the screen, while scrolling passes through this table.
 */
#include "LiveRoomAllowMicTableView.h"

#include "Account.h"
#include "AllowMicCellDelegate.h"
#include "AppLog.h"
#include "LiveRoomAllowMicTableViewCell.h"
#include "LiveUser.h"

LiveRoomAllowMicTableView::LiveRoomAllowMicTableView(const QRectF &frame) : TableViewPyx(frame) {
    setDataSource(this);
    setRowHeight(LiveRoomAllowMicTableViewCell::kRowHeight);
    setSeparatorStyle(SeparatorStyleNone);
    setBackgroundColor(QColor(238, 238, 240));
}

LiveRoomAllowMicTableView::~LiveRoomAllowMicTableView() = default;

// The screen is held as a QObject so that QPointer can null it when it is destroyed, then cast
// across to the interface. The result is null for a screen that is gone or does not implement it,
// so callers test it.
AllowMicCellDelegate *LiveRoomAllowMicTableView::micDelegate() const {
    return dynamic_cast<AllowMicCellDelegate *>(micDelegate_.data());
}

int LiveRoomAllowMicTableView::numberOfRowsInSection(ui::TableView *, int section) {
    if (section != 0)
        return 0;
    // A type other than 1 counts as search results, here and in the cell method alike.
    return int(liveRoomAllowMicTableViewType == 1 ? whiteListRows.size() : searchRows.size());
}

double LiveRoomAllowMicTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return LiveRoomAllowMicTableViewCell::kRowHeight;
}

ui::TableViewCell *LiveRoomAllowMicTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    static const QString kId = QStringLiteral("LiveRoomAllowMicTableViewCell");
    auto *cell = qobject_cast<LiveRoomAllowMicTableViewCell *>(dequeueReusableCellWithIdentifier(kId));
    if (!cell)
        cell = new LiveRoomAllowMicTableViewCell(kId);
    const int count = numberOfRowsInSection(this, 0);
    if (liveRoomAllowMicTableViewType == 1) {
        if (const auto &user = whiteListRows.at(size_t(path.row)))
            cell->drawAllocMicCell(*user, QStringLiteral("del"), path);
    } else if (const auto &user = searchRows.at(size_t(path.row))) {
        cell->drawSearchPeopleCell(*user, alreadyInWhiteListPeople.contains(user->uid()) ? QStringLiteral("title") : QStringLiteral("add"),
                                   path);
    }
    // Set both ways, because a reused cell may have been the last row before: of 20 rows, row 19
    // shows the shadow and a cell moved to row 3 loses it.
    cell->setShowsShadow(path.row == count - 1);
    cell->setMicDelegate(micDelegate_);
    return cell;
}

void LiveRoomAllowMicTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    appLog(QStringLiteral("didSelectRowAtIndexPath is %1").arg(path.row));
}

void LiveRoomAllowMicTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    if (AllowMicCellDelegate *d = micDelegate())
        d->allowMicListDidScroll(scrollView);
}
