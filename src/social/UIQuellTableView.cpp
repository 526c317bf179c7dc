/*
 * Turns the data source's messages into time-ordered sections of measured rows and serves them to
 * the base table, whose data source and delegate are this object itself. reloadData does the work:
 * it fetches, sorts, measures and groups the bubbles into sections_. The table's callbacks then
 * only look rows up there, so new messages or a changed snap interval show after the next
 * reloadData. Taps and scrolling are passed on to the outer delegate, and scrolling and the end of
 * a drag to the pull header.
 */
#include "UIQuellTableView.h"

#include "KUIControl.h"
#include "Label.h"
#include "PYXRefreshTableHeaderView.h"
#include "StringDate.h"
#include "SystemLog.h"
#include "UIQuellTableViewCell.h"

#include <algorithm>

UIQuellTableView::UIQuellTableView(const QRectF &frame)
    : ui::TableView(frame, Plain), templateCell_(std::make_unique<UIQuellTableViewCell>()) {
    setBackgroundColor(Qt::transparent);
    setSeparatorStyle(SeparatorStyleNone);
    setDataSource(this);
    setDelegate(this);
}

UIQuellTableView::~UIQuellTableView() = default;

void UIQuellTableView::setPyxView(PYXRefreshTableHeaderView *header) {
    // Setting the same header again must stop here, or the code below would delete the header it
    // is about to keep.
    if (header == pyxView_)
        return;
    if (pyxView_) {
        pyxView_->removeFromSuperview();
        pyxView_->deleteLater();
    }
    pyxView_ = header;
    if (header) {
        // Placed directly above the content: with bounds 400 high it spans -400 to 0 and comes
        // into sight only when the table is pulled down.
        header->setFrame(QRectF(0, -bounds().height(), frame().width(), bounds().height()));
        addSubview(header);
    }
}

void UIQuellTableView::reloadData() {
    // Pointers handed out earlier by rowAt end here. With no source or no rows the base class
    // still reloads, so old rows leave the screen.
    sections_.clear();
    UIQuellTableViewDataSource *ds = quellDataSource_.get();
    const int n = ds ? ds->rowsForQuellTable(this) : 0;
    if (n < 1) {
        ui::TableView::reloadData();
        return;
    }
    std::vector<NSQuellDataPtr> bubbles;
    bubbles.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (NSQuellDataPtr b = ds->quellTableViewDataForRow(this, i))
            bubbles.push_back(std::move(b));
    // Stable, so bubbles with equal dates keep the order the source gave them.
    std::stable_sort(bubbles.begin(), bubbles.end(),
                     [](const NSQuellDataPtr &a, const NSQuellDataPtr &b) { return a->date < b->date; });

    ui::Label *label = templateCell_->contentLabel();
    const QRectF bubbleFrame = templateCell_->quellView()->frame();
    const QRectF labelFrame = label->frame();
    const QString kept = label->text();
    // The height of a single "A" is the measure for one line. The template's own text is put back
    // afterwards.
    label->setText(QStringLiteral("A"));
    const double oneLine = label->sizeThatFits(QSizeF(labelFrame.width(), 2000)).height();
    label->setText(kept);

    double previous = 0;
    std::vector<NSQuellDataInternal> *current = nullptr;
    const int count = int(bubbles.size());
    for (int i = 0; i < count; ++i) {
        NSQuellDataInternal row;
        row.data = bubbles[size_t(i)];
        // True for the last three bubbles: of 10, indexes 7 to 9. The flag is written into the
        // bubble itself, not into the row.
        row.data->isScroll = count - i < 4;
        label->setText(row.data->text.isNull() ? QStringLiteral("") : row.data->text);
        row.labelSize = label->sizeThatFits(QSizeF(UIQuellTableViewCell::kTextWidth, 2000));
        // The template's bubble is 20 higher than its label. Text 17 high gives 37, below 45, so
        // the row gets 75; text 50 high gives 70 and a row of 100.
        double height = row.labelSize.height() + bubbleFrame.height() - labelFrame.height();
        height = height < 45 ? 75 : height + 30;
        // The half point absorbs small differences between two measurements.
        row.isSingleLine = row.labelSize.height() <= oneLine + 0.5;
        // The gap is counted from the previous bubble, not from the section's first: with 60
        // seconds, bubbles at 0, 50 and 100 share one section. A gap of exactly 60 does not split.
        // The first bubble opens a section whatever its date.
        if (row.data->date - previous > snapInterval_ || !current) {
            current = &sections_[i];
            // Fixed notation keeps the digits of a large time value, which the default format
            // would shorten to an exponent. The header adds 30 to this row's height.
            row.header = date::dateStringSinceNow(QString::number(row.data->date, 'f', 6));
            height += 30;
        }
        row.height = height;
        current->push_back(std::move(row));
        // Read from the sorted list, because row has just been moved away.
        previous = bubbles[size_t(i)]->date;
    }
    label->setText(kept);
    ui::TableView::reloadData();
}

const std::vector<NSQuellDataInternal> *UIQuellTableView::section(int index) const {
    if (index < 0 || index >= int(sections_.size()))
        return nullptr;
    // Section numbers are positions, not keys: sections starting at bubbles 0, 5 and 9 are numbers
    // 0, 1 and 2.
    return &std::next(sections_.begin(), index)->second;
}

const NSQuellDataInternal *UIQuellTableView::rowAt(const ui::IndexPath &path) const {
    const auto *rows = section(path.section);
    if (!rows || path.row < 0 || path.row >= int(rows->size()))
        return nullptr;
    return &(*rows)[size_t(path.row)];
}

int UIQuellTableView::numberOfSectionsInTableView(ui::TableView *) { return int(sections_.size()); }

int UIQuellTableView::numberOfRowsInSection(ui::TableView *, int index) {
    const auto *rows = section(index);
    return rows ? int(rows->size()) : 0;
}

ui::TableViewCell *UIQuellTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = qobject_cast<UIQuellTableViewCell *>(
        dequeueReusableCellWithIdentifier(QString::fromLatin1(UIQuellTableViewCell::kReuseIdentifier)));
    if (!cell)
        cell = new UIQuellTableViewCell;
    auto *selected = new ui::View(cell->frame());
    selected->setBackgroundColor(Qt::transparent);
    cell->setSelectedBackgroundView(selected);
    if (const NSQuellDataInternal *row = rowAt(path))
        cell->setDataInternal(*row);
    return cell;
}

double UIQuellTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const NSQuellDataInternal *row = rowAt(path);
    return row ? row->height : 0;
}

void UIQuellTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const NSQuellDataInternal *row = rowAt(path);
    if (row && quellDelegate_)
        quellDelegate_->delegateMessagesForIndexPath(row->data);
    // Runs for a path without a row as well, so no selection is left behind.
    deselectRowAtIndexPath(path, true);
}

void UIQuellTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidScroll(scrollView);
    if (quellDelegate_)
        quellDelegate_->scrollViewDidScroll(scrollView);
}

void UIQuellTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    // Only the pull header hears of this; the outer delegate's interface has no call for it.
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidEndDragging(scrollView);
}
