/*
 * Keeps a chat list's lines and serves as the table's own data source and delegate. New lines
 * enter through appendLine, or wait in parked_ until flushParked moves them over; neither path
 * redraws, so the caller has to reload before the rows match lines_. Row heights and cells are
 * both derived from the same line, looked up through lineAt. Taps, avatar taps and scrolling are
 * passed to the chat delegate, which may be gone at any time and is therefore fetched anew for
 * each event.
 */
#include "ChatTableView.h"

#include "AppLog.h"
#include "ChatCell.h"
#include "ChatTableViewDelegate.h"
#include "Font.h"
#include "Account.h"
#include "Session.h"
#include "SVSocketMessage.h"
#include "TableRowMenu.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>

ChatTableView::ChatTableView(const QRectF &frame, int chatTableType) : ui::TableView(frame, Plain), type_(chatTableType) {
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(SeparatorStyleNone);
    setTag(chatTableType);
}

// A cross-cast from the watched QObject, since the delegate interface is not itself a QObject. It
// gives null when the object is gone or does not implement the interface, so each caller tests the
// result.
ChatTableViewDelegate *ChatTableView::chatTableDelegate() const { return dynamic_cast<ChatTableViewDelegate *>(delegate_.data()); }

// Must run before the push, because it makes room for one line: at 150 lines it erases 150 - 149 =
// 1 and the push brings the count back to 150, while at 149 it erases nothing. Erasing from the
// front shifts the later indexes, so a row number kept from before may then mean another line.
void ChatTableView::applyLimit(std::vector<Line> &lines) const {
    if (int(lines.size()) >= kMaxLines)
        lines.erase(lines.begin(), lines.begin() + (lines.size() - (kMaxLines - 1)));
}

void ChatTableView::appendLine(const Line &line) {
    if (!line)
        return;
    applyLimit(lines_);
    lines_.push_back(line);
}

void ChatTableView::park(const Line &line) {
    if (!line)
        return;
    // Older held-back lines would be cut by the line limit anyway once they go in.
    applyLimit(parked_);
    parked_.push_back(line);
}

bool ChatTableView::flushParked() {
    if (parked_.empty())
        return false;
    // Going through appendLine applies the limit line by line: with 150 lines listed and 10
    // parked, the 10 oldest listed ones drop out. appendLine touches only lines_, so the loop over
    // parked_ stays valid until the clear.
    for (const Line &l : parked_)
        appendLine(l);
    parked_.clear();
    return true;
}

bool ChatTableView::isLastCell() const {
    // The rows drawn now, not the lines held: lines appended since the last reload have no row
    // yet, and counting them would make the user look scrolled up, so every later line would be
    // held back and the list would never be redrawn.
    const int rows = numberOfRowsInSection(0);
    if (rows == 0)
        return true;
    const QList<ui::IndexPath> visible = indexPathsForVisibleRows();
    if (visible.isEmpty())
        return true;
    // With 40 drawn rows, seeing rows 30 to 39 counts as being at the end, and seeing 25 to 34
    // does not.
    for (const ui::IndexPath &p : visible)
        if (p.section == 0 && p.row == rows - 1)
            return true;
    return false;
}

// Aims at the last drawn row, so lines appended since the last reload are not reached; reload
// first.
void ChatTableView::scrollToBottom(bool animated) {
    const int rows = numberOfRowsInSection(0);
    if (rows <= 0)
        return;
    scrollToRowAtIndexPath(ui::IndexPath{0, rows - 1}, ScrollPositionBottom, animated);
}

const ui::Font &ChatTableView::lineFont() {
    static const ui::Font font = ui::Font::fontWithName(QStringLiteral("Helvetica"), 15);
    return font;
}

// A text measuring 17.3 high gives 18 + 1 = 19, which is under 20 and yields the minimum 42; one
// measuring 34.6 gives 36 and a row of 58. ChatCell subtracts the same 22 for its label, so the
// two must change together.
double ChatTableView::rowHeight(const SVSocketMessage &line) {
    const double width = line.gid.isEmpty() ? kChatTextWidth : kGiftTextWidth;
    const double h = line.text.isEmpty() ? 0 : std::ceil(lineFont().sizeOfText(line.text, QSizeF(width, 3000)).height()) + 1;
    return rowHeightFor(h);
}

// The pointer leads into lines_ and holds only until that vector next changes; use it at once and
// do not store it.
const ChatTableView::Line *ChatTableView::lineAt(int row) const {
    return row >= 0 && row < int(lines_.size()) && lines_[size_t(row)] ? &lines_[size_t(row)] : nullptr;
}

// Decided by cmd, not by the system uid, so a system-coloured line with another cmd can still be
// copied.
bool ChatTableView::shouldShowMenuForRow(int row) const {
    const Line *l = lineAt(row);
    return l && (*l)->cmd != QLatin1String("server");
}

void ChatTableView::copyLine(int row) {
    // Also guards the dereference below, as it is false for a row without a line.
    if (!shouldShowMenuForRow(row))
        return;
    QGuiApplication::clipboard()->setText((*lineAt(row))->text);
    appLog(QGuiApplication::clipboard()->text());
}

ui::TableViewCell *ChatTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const Line *l = lineAt(path.row);
    // Two reuse pools are needed because a cell gets its picture view only at construction; a
    // plain cell reused for a gift line would have none.
    const QString id = l && !(*l)->gid.isEmpty() ? QStringLiteral("ChatGiftCell") : QStringLiteral("ChatCell");
    auto *cell = static_cast<ChatCell *>(dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = new ChatCell(id);
    // The cell keeps this action, so the list is held weakly and checked when the tap comes.
    QPointer<ChatTableView> self(this);
    cell->setHeadAction([self](const std::shared_ptr<SVSocketMessage> &line) {
        if (!self || !line || line->uid == QLatin1String(kSystemUid))
            return;
        Account *me = Session::sharedSession()->account();
        // Without an account there is no uid to compare, and the tap goes through.
        if (me && line->uid == me->uid())
            return;
        if (ChatTableViewDelegate *d = self->chatTableDelegate())
            d->showHeadView(line->uid);
    });
    if (l)
        cell->cellForChat(*l);
    return cell;
}

double ChatTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const Line *l = lineAt(path.row);
    return l ? rowHeight(**l) : rowHeightFor(0);
}

void ChatTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, false);
    if (type_ == 2)
        return;
    if (ChatTableViewDelegate *d = chatTableDelegate())
        d->didSelectIndex(this, path);
}

bool ChatTableView::shouldShowMenuForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    return path.section == 0 && shouldShowMenuForRow(path.row);
}

bool ChatTableView::canPerformAction(ui::TableView *, const QString &action, const ui::IndexPath &) {
    return action == ui::TableRowMenu::kCopy;
}

void ChatTableView::performAction(ui::TableView *, const QString &action, const ui::IndexPath &path) {
    if (action == ui::TableRowMenu::kCopy && path.section == 0)
        copyLine(path.row);
}

void ChatTableView::scrollViewDidScroll(ui::ScrollView *) {
    if (ChatTableViewDelegate *d = chatTableDelegate())
        d->cancelPerform();
}

void ChatTableView::scrollViewDidEndDragging(ui::ScrollView *, bool decelerate) {
    // The list is still gliding, so startPerform is left to scrollViewDidEndDecelerating; calling
    // it here too would report the end before the movement stops.
    if (decelerate)
        return;
    if (ChatTableViewDelegate *d = chatTableDelegate())
        d->startPerform();
}

void ChatTableView::scrollViewDidEndDecelerating(ui::ScrollView *) {
    if (ChatTableViewDelegate *d = chatTableDelegate())
        d->startPerform();
}
