/*
 * Draws the conversation rows and serves as its own data source. Taps go to Pri_delegate, while
 * deletions and scroll events go to the table owner. Reaching the end asks for another page, and
 * that request stays open until reloadData or cancelLoad closes it.
 */
#include "kPrivateMessageListTableView.h"

#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "kPrivateLetterCell.h"
#include "kPrivateMessageListDelegate.h"

kPrivateMessageListTableView::kPrivateMessageListTableView(const QRectF &frame) : UITableViewCustomer(frame, Plain) {
    setBackgroundColor(Qt::transparent);
    setDataSource(this);
    setSeparatorStyle(SeparatorStyleNone);
}

kPrivateMessageListTableView::~kPrivateMessageListTableView() = default;

PYXRefreshTableHeaderView *kPrivateMessageListTableView::pyxView() const { return pyxView_; }

// The weak pointer yields null once the host is gone, and the cast yields null for an object
// without the interface, so callers must test the result.
kPrivateMessageListDelegate *kPrivateMessageListTableView::Pri_delegate() const {
    return dynamic_cast<kPrivateMessageListDelegate *>(priDelegate_.data());
}

void kPrivateMessageListTableView::setPyxView(PYXRefreshTableHeaderView *header) {
    // Without this test the same header would be passed both as the one to remove and as the one
    // to install.
    if (header == pyxView_)
        return;
    placePullHeader(pyxView_, header);
    pyxView_ = header;
}

void kPrivateMessageListTableView::reloadData() {
    UITableViewCustomer::reloadData();
    // Fresh rows count as the answer to a pending load-more, so the footer goes and the next page
    // may be asked for again.
    cancelLoad();
}

void kPrivateMessageListTableView::cancelLoad() {
    setTableFooterView(nullptr);
    nextPageArrived();
}

QString kPrivateMessageListTableView::partyOf(const PrivateMessage &m) { return m.isFromMe() ? m.toUid : m.fromUid; }

QString kPrivateMessageListTableView::partyNameOf(const PrivateMessage &m) {
    return m.isFromMe() ? m.toNickname : m.fromNickname;
}

ui::TableViewCell *kPrivateMessageListTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = qobject_cast<kPrivateLetterCell *>(
        dequeueReusableCellWithIdentifier(QString::fromLatin1(kPrivateLetterCell::kReuseIdentifier)));
    if (!cell)
        cell = new kPrivateLetterCell;
    const int count = int(sourceData_.size());
    // With 3 conversations, rows 1 to 3 read elements 0 to 2; row 0 and anything past the end take
    // the other branch and never index the vector.
    if (path.row >= 1 && path.row <= count) {
        // A reused cell may last have served as the other kind of row, so both branches set
        // visibility, selection style and frame again.
        cell->hideAllSubview(false);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleBlue);
        cell->cellForPrivateMessage(sourceData_[size_t(path.row - 1)]);
        cell->setFrame(QRectF(0, 0, 320, kRowHeight));
        cell->buttomImageView()->setHidden(path.row != count);
    } else {
        cell->hideAllSubview(true);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        cell->setFrame(QRectF(0, 0, 320, kNewRowHeight));
    }
    // Takes its size from the frame set just above, so it must come after both branches.
    auto *selected = new ui::View(cell->frame());
    selected->setBackgroundColor(QColor::fromRgbF(216 / 255.0, 199 / 255.0, 233 / 255.0, 1));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

double kPrivateMessageListTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    return path.row == 0 ? kNewRowHeight : kRowHeight;
}

void kPrivateMessageListTableView::commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle style,
                                                      const ui::IndexPath &path) {
    if (style != ui::TableViewCellEditingStyle::Delete || path.row < 1)
        return;
    // The owner receives an index into sourceData, not a table row: deleting row 3 reports 2. The
    // element is not erased here. Taps differ, passing the table row unshifted.
    if (KTableDelegate *owner = tableOwner())
        owner->onDeleteRows(this, {ui::IndexPath::make(path.row - 1, path.section)});
}

void kPrivateMessageListTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // The host may replace this list's rows from the tap: deselect first.
    deselectRowAtIndexPath(path, true);
    if (kPrivateMessageListDelegate *d = Pri_delegate())
        d->toChatViewController(path);
}

void kPrivateMessageListTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    if (KTableDelegate *owner = tableOwner())
        owner->newsScrollViewDidScroll(this, this);
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidScroll(this);
    askNextPageBelow();
}

// Runs during scrolling and again when a drag ends; the offset moves by 10 only if a page was
// really asked for.
void kPrivateMessageListTableView::askNextPageBelow() {
    // 40 points past the end; the rows step back a little so the spinner shows.
    if (askNextPageAtEnd(40, -1))
        setContentOffset(QPointF(contentOffset().x(), contentOffset().y() - 10), false);
}

void kPrivateMessageListTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidEndDragging(this);
    askNextPageBelow();
}
