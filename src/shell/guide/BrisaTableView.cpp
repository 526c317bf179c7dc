/*
 * Stands between the inner table and the strip's own delegate: the table asks this class for
 * counts, sizes, cells and section views, and it passes the questions on, falling back to the
 * stored count and size when there is no delegate or no usable answer. In a horizontal strip the
 * table is turned one way and its contents the other, so sizes and offsets swap axes here. Content
 * views are found again by tag, and section views are cached until reloadData.
 */
#include "BrisaTableView.h"

#include "AppLog.h"
#include "BrisaTableViewDelegate.h"
#include "Geometry.h"
#include "TableView.h"
#include "TableViewCell.h"

#include <cmath>

BrisaTableView::BrisaTableView(const QRectF &frame, int numberOfColumns, double width)
    : BrisaTableView(frame, Horizontal, numberOfColumns, width) {}

BrisaTableView *BrisaTableView::withRows(const QRectF &frame, int numberOfRows, double height) {
    return new BrisaTableView(frame, Vertical, numberOfRows, height);
}

// The count and size are set before the table exists, because the table takes this strip as its
// data source. With no delegate yet, a question asked this early is answered from those two
// values.
BrisaTableView::BrisaTableView(const QRectF &frame, Orientation o, int count, double size)
    : ui::View(frame), orientation_(o), cells_(count), size_(size) {
    createTableWithOrientation(o);
}

// A horizontal table gets the strip's sides swapped but keeps its centre, so the quarter turn
// lands it on the strip. With W = 320 and H = 100 the frame is (110, -110, 100, 320), centred at
// (160, 50) like the strip itself.
void BrisaTableView::createTableWithOrientation(Orientation o) {
    orientation_ = o;
    const double W = width(), H = height();
    if (o == Horizontal) {
        // Turned a quarter turn back, the table covers the strip and scrolls sideways.
        table_ = new ui::TableView(QRectF(std::floor((W - H) / 2), std::floor((H - W) / 2), H, W));
        table_->setTransform(ui::rotation(-M_PI / 2));
    } else {
        table_ = new ui::TableView(QRectF(0, 0, W, H));
    }
    table_->setTag(kTableTag);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setShowsVerticalScrollIndicator(false);
    table_->setShowsHorizontalScrollIndicator(false);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table_->setPagingEnabled(true);
    addSubview(table_);
}

ui::TableView *BrisaTableView::tableView() const { return table_; }

void BrisaTableView::reloadData() {
    // The caches must be emptied before the table reloads, or it would be handed the old headers
    // and footers instead of new ones from the delegate.
    headers_.clear();
    footers_.clear();
    table_->reloadData();
}

// Along a horizontal strip x is the table's y, so the pair is swapped here and swapped back in
// setContentOffset: a table offset of (0, 640) reads as (640, 0).
QPointF BrisaTableView::contentOffset() const {
    const QPointF p = table_->contentOffset();
    return orientation_ == Horizontal ? QPointF(p.y(), p.x()) : p;
}

void BrisaTableView::setContentOffset(const QPointF &offset, bool animated) {
    table_->setContentOffset(orientation_ == Horizontal ? QPointF(offset.y(), offset.x()) : offset, animated);
}

// Gives the extent along the scroll direction. Zero and negative answers both select the default
// size, unlike the counts below, where zero is a real answer and only a negative one falls back.
double BrisaTableView::cellSize(const ui::IndexPath &path) {
    const double s = delegate_ ? delegate_->heightOrWidthForCell(this, path) : -1;
    return s > 0 ? s : size_;
}

int BrisaTableView::numberOfSectionsInTableView(ui::TableView *) {
    const int n = delegate_ ? delegate_->numberOfSections(this) : -1;
    return n >= 0 ? n : 1;
}

int BrisaTableView::numberOfRowsInSection(ui::TableView *, int section) {
    const int n = delegate_ ? delegate_->numberOfCells(this, section) : -1;
    return n >= 0 ? n : cells_;
}

double BrisaTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) { return cellSize(indexPath); }

// The view tree is built only for a new cell; a dequeued one keeps its container and content view.
// The delegate's setDataForView therefore runs on every request and has to overwrite whatever an
// earlier row left behind.
ui::TableViewCell *BrisaTableView::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    const double s = cellSize(indexPath);
    const double cross = orientation_ == Horizontal ? height() : width();
    const QString identifier = QString::fromLatin1(kCellIdentifier);
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, identifier);
        cell->setBounds(QRectF(0, 0, cross, s));
        cell->contentView()->setFrame(cell->bounds());
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        // The container is sized upright, then centred and turned to match the cell: with s = 320
        // and cross = 100, a 320 x 100 container covers a cell 100 wide and 320 high.
        const QSizeF size = orientation_ == Horizontal ? QSizeF(s, cross) : QSizeF(cross, s);
        auto *container = new ui::View(QRectF(QPointF(0, 0), size));
        container->setCenter(QPointF(cross / 2, s / 2));
        container->setBackgroundColor(cellBackground_);
        container->setClipsToBounds(true);
        container->setTag(kContainerTag);
        if (orientation_ == Horizontal)
            container->setTransform(ui::rotation(M_PI / 2));
        ui::View *content = delegate_ ? delegate_->viewForRect(this, container->bounds()) : nullptr;
        // A plain view fills in when the delegate supplies none, so the lookups by tag still find
        // a content view.
        if (!content)
            content = new ui::View(container->bounds());
        content->setFrame(container->bounds());
        // This replaces a tag the delegate may have set; data filling, selection and the visible
        // view list all rely on it.
        content->setTag(kContentTag);
        container->addSubview(content);
        cell->contentView()->addSubview(container);
    }
    cell->setBounds(QRectF(0, 0, cross, s));
    if (delegate_)
        delegate_->setDataForView(this, cell->viewWithTag(kContentTag), indexPath);
    return cell;
}

// Measures the unturned content: its width runs along a horizontal strip and becomes the table's
// header or footer height. No view means 0.
double BrisaTableView::holderSize(ui::View *content) const {
    if (!content)
        return 0;
    return orientation_ == Horizontal ? content->width() : content->height();
}

// Wraps a section view of width w in an H x w holder and turns it upright inside. The property
// marks the holder, so a repeated request for the same cached view returns that holder instead of
// wrapping it twice.
ui::View *BrisaTableView::turnedHolder(ui::View *content) {
    if (!content || orientation_ != Horizontal)
        return content;
    if (content->superview() && content->superview()->property("brisaHolder").toBool())
        return content->superview();   // turned already
    const double w = content->width(), H = height();
    auto *holder = new ui::View(QRectF(0, 0, H, w));
    holder->setProperty("brisaHolder", true);
    content->setFrame(QRectF(0, 0, w, H));
    content->setCenter(QPointF(H / 2, w / 2));
    content->setTransform(ui::rotation(M_PI / 2));
    holder->addSubview(content);
    return holder;
}

// The height and view callbacks both come through here, so they work on the same view and the
// delegate isn't asked for a second one. A null answer looks the same as no entry, so the delegate
// is asked again next time.
ui::View *BrisaTableView::sectionView(bool header, int section) {
    QHash<int, QPointer<ui::View>> &cache = header ? headers_ : footers_;
    if (!cache.value(section)) {   // not asked yet, none, or gone with the table's old header
        ui::View *v = nullptr;
        if (delegate_)
            v = header ? delegate_->viewForHeaderInSection(this, section) : delegate_->viewForFooterInSection(this, section);
        // A view that already has an owner or a superview is left where it is.
        if (v && !v->parent() && !v->superview())
            v->setParent(this);   // kept until a table shows it
        cache.insert(section, v);
    }
    return cache.value(section);
}

ui::View *BrisaTableView::viewForHeaderInSection(ui::TableView *, int section) { return turnedHolder(sectionView(true, section)); }

ui::View *BrisaTableView::viewForFooterInSection(ui::TableView *, int section) { return turnedHolder(sectionView(false, section)); }

double BrisaTableView::heightForHeaderInSection(ui::TableView *, int section) { return holderSize(sectionView(true, section)); }

double BrisaTableView::heightForFooterInSection(ui::TableView *, int section) { return holderSize(sectionView(false, section)); }

void BrisaTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    appLog(QStringLiteral("indexPath is [%1, %2]").arg(indexPath.section).arg(indexPath.row));
    // Rows count from 0, so with cells_ = 4 the closing row is 3. The stored count is used here,
    // not the delegate's numberOfCells answer.
    if (indexPath.row == cells_ - 1 && delegate_ && delegate_->respondsToCloseButtonClick())
        delegate_->closeButtonClick(nullptr);
}

// Reports once as the drag ends, whether or not the table goes on decelerating, so the offset may
// not be the final resting place.
void BrisaTableView::scrollViewDidEndDragging(ui::ScrollView *, bool) {
    if (delegate_)
        delegate_->scrolledToOffset(this, contentOffset());
}

void BrisaTableView::setSelectedIndexPath(const ui::IndexPath &path) {
    if (path == selected_)
        return;
    // The old view has to be looked up before selected_ changes. Either view passed to the
    // delegate can be null, for an invalid path or when the table returns no cell.
    ui::View *previous = viewAtIndexPath(selected_);
    selected_ = path;
    if (delegate_)
        delegate_->selectedView(this, viewAtIndexPath(path), path, previous);
}

// Unlike setSelectedIndexPath, this doesn't tell the delegate. The offset is in the table's own
// axes, so y is right for both orientations: row 3 at size 320 scrolls to y = 960.
void BrisaTableView::selectCellAtIndexPath(const ui::IndexPath &path, bool animated) {
    selected_ = path;
    table_->setContentOffset(QPointF(0, path.row * size_), animated);
}

QList<ui::View *> BrisaTableView::visibleViews() const {
    QList<ui::View *> out;
    for (ui::TableViewCell *cell : table_->visibleCells())
        if (ui::View *content = cell->viewWithTag(kContentTag))
            out << content;
    return out;
}

ui::View *BrisaTableView::viewAtIndexPath(const ui::IndexPath &path) const {
    if (!path.isValid())
        return nullptr;
    ui::TableViewCell *cell = table_->cellForRowAtIndexPath(path);
    return cell ? cell->viewWithTag(kContentTag) : nullptr;
}

// Matches only the content view itself, not a view nested in it, and only among visible cells;
// otherwise a default path is returned.
ui::IndexPath BrisaTableView::indexPathForView(const ui::View *view) const {
    for (ui::TableViewCell *cell : table_->visibleCells())
        if (cell->viewWithTag(kContentTag) == view)
            return table_->indexPathForCell(cell);
    return ui::IndexPath();
}

// A frame's origin is in its superview's coordinates, so the conversion starts there; without a
// superview the origin is returned unconverted.
QPointF BrisaTableView::offsetForView(const ui::View *view, const ui::View *toView) {
    return view->superview() ? view->superview()->convertPointToView(view->frame().topLeft(), toView) : view->frame().topLeft();
}

void BrisaTableView::setTableView(ui::TableView *table) { storedTable_ = table; }
