#include "TableView.h"

#include "Label.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace ui {
namespace {

// The column of section index titles at the right edge; a touch scrolls to the section.
class IndexBar : public View {
public:
    IndexBar(TableView *table) : View(QRectF()), table_(table) {}
    QStringList titles;
    std::function<void(int)> onPick;
    void drawRect(QPainter *p, const QRectF &rect) override {
        if (titles.isEmpty())
            return;
        const double h = std::min(16.0, rect.height() / titles.size());
        const double top = rect.top() + (rect.height() - h * titles.size()) / 2;
        for (int i = 0; i < titles.size(); ++i)
            Label::drawText(p, QRectF(rect.left(), top + i * h, rect.width(), h), titles[i],
                            Font::boldSystemFontOfSize(11), QColor(80, 80, 80), TextAlignment::Center, 1,
                            LineBreakMode::Clip);
    }
    void pick(const Touch &t) {
        if (titles.isEmpty())
            return;
        const double h = std::min(16.0, height() / titles.size());
        const double top = (height() - h * titles.size()) / 2;
        const int i = std::clamp(int((t.locationInView(this).y() - top) / h), 0, int(titles.size()) - 1);
        if (onPick)
            onPick(i);
    }
    void touchesBegan(const Touch &t) override { pick(t); }
    void touchesMoved(const Touch &t) override { pick(t); }
    void touchesEnded(const Touch &) override {}
    void touchesCancelled(const Touch &) override {}

private:
    TableView *table_;
};

}  // namespace

double TableView::Section::bottom() const {
    double y = top + headerHeight;
    for (double h : rowHeights)
        y += h;
    return y + footerHeight;
}

TableView::TableView(const QRectF &frame, Style style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == Grouped ? QColor(239, 239, 244) : QColor(Qt::white));
    setAlwaysBounceVertical(true);
    if (style == Grouped) {
        headerHeight_ = 10;
        footerHeight_ = 10;
        separatorColor_ = QColor(200, 200, 200);
    }
}

TableView::~TableView() = default;

TableViewDataSource *TableView::dataSource() const {
    if (dataSourceTracked_ && !dataSourceObject_)
        return nullptr;
    return dataSource_;
}

void TableView::setDataSource(TableViewDataSource *ds) {
    dataSource_ = ds;
    dataSourceObject_ = dynamic_cast<QObject *>(ds);
    dataSourceTracked_ = dataSourceObject_ != nullptr;
    loaded_ = false;
    setNeedsLayout();
}

TableViewDelegate *TableView::tableDelegate() const {
    if (tableDelegateTracked_ && !tableDelegateObject_)
        return nullptr;
    return tableDelegate_;
}

void TableView::setDelegate(TableViewDelegate *d) {
    tableDelegate_ = d;
    tableDelegateObject_ = dynamic_cast<QObject *>(d);
    tableDelegateTracked_ = tableDelegateObject_ != nullptr;
    ScrollView::setDelegate(d);
}

void TableView::setSeparatorColor(const QColor &c) {
    separatorColor_ = c;
    for (TableViewCell *cell : visible_)
        cell->setSeparatorColor(separatorStyle_ == SeparatorStyleNone ? QColor(Qt::transparent) : c);
}

void TableView::setSeparatorStyle(SeparatorStyle s) {
    separatorStyle_ = s;
    setSeparatorColor(separatorColor_);
}

void TableView::setTableHeaderView(View *v) {
    if (header_ && header_ != v)
        header_->removeFromSuperviewAndDelete();
    header_ = v;
    if (v)
        addSubview(v);
    if (loaded_)
        reloadData();
}

void TableView::setTableFooterView(View *v) {
    if (footer_ && footer_ != v)
        footer_->removeFromSuperviewAndDelete();
    footer_ = v;
    if (v)
        addSubview(v);
    if (loaded_) {
        computeGeometry();
        layoutCells();
    }
}

void TableView::setBackgroundView(View *v) {
    if (backgroundView_ && backgroundView_ != v)
        backgroundView_->removeFromSuperviewAndDelete();
    backgroundView_ = v;
    if (v)
        insertSubview(v, 0);
    setNeedsLayout();
}

int TableView::numberOfRowsInSection(int section) const {
    return section >= 0 && section < int(sections_.size()) ? int(sections_[section].rowHeights.size()) : 0;
}

View *TableView::makeTitleView(const QString &title, bool header) {
    auto *v = new View;
    auto *l = new Label;
    if (style_ == Plain) {
        v->setBackgroundColor(QColor(163, 173, 182, 230));
        l->setFont(Font::boldSystemFontOfSize(17));
        l->setTextColor(Qt::white);
        l->setShadowColor(QColor(0, 0, 0, 110));
        l->setShadowOffset(QPointF(0, 1));
    } else {
        l->setFont(header ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(15));
        l->setTextColor(QColor(76, 86, 108));
        l->setShadowColor(Qt::white);
        l->setShadowOffset(QPointF(0, 1));
        l->setTextAlignment(header ? TextAlignment::Left : TextAlignment::Center);
    }
    l->setText(title);
    l->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->addSubview(l);
    v->setFrame(QRectF(0, 0, width(), header ? headerHeight_ : footerHeight_));
    l->setFrame(QRectF(style_ == Plain ? 12 : 20, 0, width() - 40, v->height()));
    return v;
}

void TableView::computeGeometry() {
    TableViewDataSource *ds = dataSource();
    TableViewDelegate *del = tableDelegate();
    QList<View *> oldViews;
    for (const Section &s : sections_)
        for (View *v : {s.headerView, s.footerView})
            if (v)
                oldViews << v;
    sections_.clear();
    QList<View *> keep;
    double y = header_ ? header_->height() : 0;
    const int n = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    sections_.resize(n);
    for (int s = 0; s < n; ++s) {
        Section &sec = sections_[s];
        sec.top = y;
        sec.headerTitle = ds->titleForHeaderInSection(this, s);
        sec.footerTitle = ds->titleForFooterInSection(this, s);
        View *hv = del ? del->viewForHeaderInSection(this, s) : nullptr;
        double hh = del ? del->heightForHeaderInSection(this, s) : -1;
        if (hh < 0)
            hh = (hv || !sec.headerTitle.isEmpty()) ? headerHeight_ : (style_ == Grouped ? 10 : 0);
        if (!hv && !sec.headerTitle.isEmpty() && hh > 0)
            hv = makeTitleView(sec.headerTitle, true);
        sec.headerHeight = hh;
        sec.headerView = hv;
        y += hh;
        const int rows = std::max(0, ds->numberOfRowsInSection(this, s));
        sec.rowTops.reserve(rows);
        sec.rowHeights.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            double h = del ? del->heightForRowAtIndexPath(this, IndexPath::make(r, s)) : -1;
            if (h < 0)
                h = rowHeight_;
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        View *fv = del ? del->viewForFooterInSection(this, s) : nullptr;
        double fh = del ? del->heightForFooterInSection(this, s) : -1;
        if (fh < 0)
            fh = (fv || !sec.footerTitle.isEmpty()) ? footerHeight_ : (style_ == Grouped ? 10 : 0);
        if (!fv && !sec.footerTitle.isEmpty() && fh > 0)
            fv = makeTitleView(sec.footerTitle, false);
        sec.footerHeight = fh;
        sec.footerView = fv;
        y += fh;
        for (View *v : {hv, fv})
            if (v) {
                keep << v;
                if (v->superview() != this)
                    addSubview(v);
            }
    }
    // Section views handed out before and not handed again go.
    for (View *v : oldViews)
        if (!keep.contains(v))
            v->removeFromSuperviewAndDelete();
    contentBottom_ = y;
    if (footer_)
        y += footer_->height();
    setContentSize(QSizeF(width(), y));
    indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(this) : QStringList();
}

void TableView::reloadData() {
    loaded_ = true;
    hideDeleteConfirmation();
    for (TableViewCell *c : visible_)
        enqueue(c);
    visible_.clear();
    computeGeometry();
    if (selected_.isValid() && (selected_.section >= numberOfSections() || selected_.row >= numberOfRowsInSection(selected_.section)))
        selected_ = IndexPath();
    layoutCells();
}

void TableView::reloadSections(const QList<int> &, RowAnimation) { reloadData(); }
void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &, RowAnimation) { reloadData(); }
void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &, RowAnimation) { if (!updates_) reloadData(); }
void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &, RowAnimation) {
    if (selected_.isValid())
        selected_ = IndexPath();
    if (!updates_)
        reloadData();
}
void TableView::insertSections(const QList<int> &, RowAnimation) { if (!updates_) reloadData(); }
void TableView::deleteSections(const QList<int> &, RowAnimation) { if (!updates_) reloadData(); }
void TableView::beginUpdates() { ++updates_; }
void TableView::endUpdates() {
    if (updates_ > 0 && --updates_ == 0)
        reloadData();
}

void TableView::enqueue(TableViewCell *cell) {
    if (!cell)
        return;
    cell->setHighlighted(false);
    if (cell->reuseIdentifier().isEmpty()) {
        cell->removeFromSuperviewAndDelete();
        return;
    }
    cell->setHidden(true);
    pool_[cell->reuseIdentifier()].append(cell);
}

int TableView::reusePoolSize() const {
    int n = 0;
    for (const auto &l : pool_)
        n += l.size();
    return n;
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->isEmpty())
        return nullptr;
    TableViewCell *cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const { return visible_.value(path, nullptr); }

QList<TableViewCell *> TableView::visibleCells() const { return visible_.values(); }
QList<IndexPath> TableView::indexPathsForVisibleRows() const { return visible_.keys(); }

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const {
    for (auto it = visible_.begin(); it != visible_.end(); ++it)
        if (it.value() == cell)
            return it.key();
    return {};
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &p) const {
    if (p.section < 0 || p.section >= int(sections_.size()))
        return {};
    const Section &s = sections_[p.section];
    if (p.row < 0 || p.row >= int(s.rowTops.size()))
        return {};
    return QRectF(0, s.rowTops[p.row], width(), s.rowHeights[p.row]);
}

QRectF TableView::rectForSection(int section) const {
    if (section < 0 || section >= int(sections_.size()))
        return {};
    const Section &s = sections_[section];
    return QRectF(0, s.top, width(), s.bottom() - s.top);
}

QRectF TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= int(sections_.size()))
        return {};
    return QRectF(0, sections_[section].top, width(), sections_[section].headerHeight);
}

IndexPath TableView::indexPathForRowAtPoint(const QPointF &point) const {
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section &sec = sections_[s];
        if (sec.rowTops.empty() || point.y() < sec.rowTops.front() || point.y() >= sec.rowTops.back() + sec.rowHeights.back())
            continue;
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), point.y());
        const int r = int(it - sec.rowTops.begin()) - 1;
        if (r >= 0)
            return IndexPath::make(r, s);
    }
    return {};
}

void TableView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
        return;
    }
    layoutCells();
}

void TableView::didScroll() {
    ScrollView::didScroll();
    if (loaded_)
        layoutCells();
}

void TableView::layoutCells() {
    TableViewDataSource *ds = dataSource();
    const QRectF visible(contentOffset(), bounds().size());
    const double inset = style_ == Grouped ? 10 : 0;
    const double w = width();
    QList<IndexPath> needed;
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section &sec = sections_[s];
        if (sec.rowTops.empty())
            continue;
        if (sec.rowTops.front() >= visible.bottom() || sec.rowTops.back() + sec.rowHeights.back() <= visible.top())
            continue;
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), visible.top());
        int r = std::max(0, int(it - sec.rowTops.begin()) - 1);
        for (; r < int(sec.rowTops.size()) && sec.rowTops[r] < visible.bottom(); ++r)
            if (sec.rowTops[r] + sec.rowHeights[r] > visible.top())
                needed << IndexPath::make(r, s);
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!needed.contains(it.key())) {
            if (it.value() == deleting_)
                hideDeleteConfirmation();
            enqueue(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    TableViewDelegate *del = tableDelegate();
    const QColor sep = separatorStyle_ == SeparatorStyleNone ? QColor(Qt::transparent) : separatorColor_;
    for (const IndexPath &ip : needed) {
        TableViewCell *cell = visible_.value(ip, nullptr);
        const QRectF r(inset, sections_[ip.section].rowTops[ip.row], w - 2 * inset, sections_[ip.section].rowHeights[ip.row]);
        if (!cell) {
            cell = ds ? ds->cellForRowAtIndexPath(this, ip) : nullptr;
            if (!cell)
                continue;
            if (cell->superview() != this) {
                ++created_;
                insertSubview(cell, backgroundView_ ? 1 : 0);
            }
            cell->setHidden(false);
            cell->setFrame(r);
            cell->setSeparatorColor(sep);
            cell->setSelected(ip == selected_, false);
            visible_.insert(ip, cell);
            if (del)
                del->willDisplayCell(this, cell, ip);
            if (editing_ && ds && ds->canEditRowAtIndexPath(this, ip))
                cell->showDeleteButton(del ? del->titleForDeleteConfirmationButtonForRowAtIndexPath(this, ip)
                                           : QString::fromUtf8("删除"),
                                       [this, ip] {
                                           if (auto *d = dataSource())
                                               d->commitEditingStyle(this, TableViewCellEditingStyle::Delete, ip);
                                       });
        } else if (cell->frame() != r) {
            cell->setFrame(r);
        }
    }
    for (const Section &sec : sections_) {
        if (sec.headerView) {
            sec.headerView->setFrame(QRectF(0, sec.top, w, sec.headerHeight));
            bringSubviewToFront(sec.headerView);
        }
        if (sec.footerView) {
            sec.footerView->setFrame(QRectF(0, sec.bottom() - sec.footerHeight, w, sec.footerHeight));
            bringSubviewToFront(sec.footerView);
        }
    }
    if (header_)
        header_->setFrame(QRectF(0, 0, w, header_->height()));
    if (footer_)
        footer_->setFrame(QRectF(0, contentBottom_, w, footer_->height()));
    if (backgroundView_)
        backgroundView_->setFrame(visible);
    if (!indexTitles_.isEmpty()) {
        if (!indexBar_) {
            auto *bar = new IndexBar(this);
            bar->onPick = [this](int i) {
                TableViewDataSource *d = dataSource();
                if (!d || i >= indexTitles_.size())
                    return;
                const int s = d->sectionForSectionIndexTitle(this, indexTitles_[i], i);
                if (s >= 0 && s < numberOfSections())
                    setContentOffset(QPointF(contentOffset().x(),
                                             std::min(rectForSection(s).top(), maximumOffset().y())));
            };
            indexBar_ = bar;
            addSubview(bar);
        }
        static_cast<IndexBar *>(indexBar_)->titles = indexTitles_;
        indexBar_->setFrame(QRectF(w - 20, visible.top(), 20, visible.height()));
        bringSubviewToFront(indexBar_);
        indexBar_->update();
    } else if (indexBar_) {
        indexBar_->removeFromSuperviewAndDelete();
        indexBar_ = nullptr;
    }
}

void TableView::setEditing(bool editing, bool) {
    editing_ = editing;
    if (!editing) {
        for (TableViewCell *c : visible_)
            c->hideDeleteButton();
        deleting_ = nullptr;
    }
    for (TableViewCell *c : visible_)
        enqueue(c);
    visible_.clear();
    layoutCells();
}

void TableView::hideDeleteConfirmation() {
    if (deleting_ && !editing_)
        deleting_->hideDeleteButton();
    deleting_ = nullptr;
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, ScrollPosition position) {
    if (selected_.isValid() && selected_ != path)
        if (TableViewCell *old = cellForRowAtIndexPath(selected_))
            old->setSelected(false, animated);
    selected_ = path;
    if (TableViewCell *c = cellForRowAtIndexPath(path))
        c->setSelected(true, animated);
    if (position != ScrollPositionNone && path.isValid())
        scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &path, bool animated) {
    if (selected_ == path)
        selected_ = IndexPath();
    if (TableViewCell *c = cellForRowAtIndexPath(path)) {
        if (animated && !View::animationsInstant()) {
            QPointer<TableViewCell> cell(c);
            View::animate(0.3, [] {}, [cell](bool) {
                if (cell)
                    cell->setSelected(false, true);
            });
        } else {
            c->setSelected(false, animated);
        }
    }
}

void TableView::scrollToRowAtIndexPath(const IndexPath &path, ScrollPosition position, bool animated) {
    const QRectF r = rectForRowAtIndexPath(path);
    if (r.isNull())
        return;
    QPointF o = contentOffset();
    switch (position) {
    case ScrollPositionTop: o.setY(r.top()); break;
    case ScrollPositionMiddle: o.setY(r.center().y() - height() / 2); break;
    case ScrollPositionBottom: o.setY(r.bottom() - height()); break;
    case ScrollPositionNone:
        if (r.top() < o.y()) o.setY(r.top());
        else if (r.bottom() > o.y() + height()) o.setY(r.bottom() - height());
        break;
    }
    o.setY(std::clamp(o.y(), minimumOffset().y(), maximumOffset().y()));
    setContentOffset(o, animated);
}

void TableView::touchesBegan(const Touch &touch) {
    pressed_ = IndexPath();
    swiped_ = false;
    if (deleting_) {
        // A touch anywhere else closes the delete confirmation.
        hideDeleteConfirmation();
        return;
    }
    if (!allowsSelection_ || editing_)
        return;
    const IndexPath ip = indexPathForRowAtPoint(touch.locationInView(this));
    if (!ip.isValid())
        return;
    pressed_ = ip;
    if (TableViewCell *c = cellForRowAtIndexPath(ip))
        c->setHighlighted(true, false);
}

void TableView::touchesMoved(const Touch &touch) {
    if (!pressed_.isValid())
        return;
    const QPointF d = touch.locationInView(this) - touch.previousLocationInView(this);
    (void)d;
    const QTransform inv = transformToWindow().inverted();
    const QPointF moved = inv.map(touch.windowLocation()) - inv.map(touch.start_);
    if (moved.x() < -30 && std::abs(moved.y()) < 20) {
        TableViewDataSource *ds = dataSource();
        TableViewDelegate *del = tableDelegate();
        const IndexPath ip = pressed_;
        if (ds && ds->canEditRowAtIndexPath(this, ip) &&
            (!del || del->editingStyleForRowAtIndexPath(this, ip) == TableViewCellEditingStyle::Delete)) {
            if (TableViewCell *c = cellForRowAtIndexPath(ip)) {
                c->setHighlighted(false, false);
                c->showDeleteButton(del ? del->titleForDeleteConfirmationButtonForRowAtIndexPath(this, ip)
                                        : QString::fromUtf8("删除"),
                                    [this, ip] {
                                        deleting_ = nullptr;
                                        if (auto *d2 = dataSource())
                                            d2->commitEditingStyle(this, TableViewCellEditingStyle::Delete, ip);
                                    });
                deleting_ = c;
            }
            pressed_ = IndexPath();
            swiped_ = true;
        }
    }
}

void TableView::touchesEnded(const Touch &) {
    const IndexPath ip = pressed_;
    pressed_ = IndexPath();
    if (!ip.isValid())
        return;
    TableViewCell *cell = cellForRowAtIndexPath(ip);
    if (cell)
        cell->setHighlighted(false, false);
    TableViewDelegate *del = tableDelegate();
    const IndexPath target = del ? del->willSelectRowAtIndexPath(this, ip) : ip;
    if (!target.isValid())
        return;
    if (selected_.isValid() && selected_ != target) {
        const IndexPath old = selected_;
        if (TableViewCell *oc = cellForRowAtIndexPath(old))
            oc->setSelected(false, false);
        selected_ = IndexPath();
        if (del)
            del->didDeselectRowAtIndexPath(this, old);
    }
    selected_ = target;
    if (TableViewCell *c = cellForRowAtIndexPath(target))
        c->setSelected(true, false);
    if (auto *d = tableDelegate())
        d->didSelectRowAtIndexPath(this, target);
}

void TableView::touchesCancelled(const Touch &) {
    if (pressed_.isValid())
        if (TableViewCell *c = cellForRowAtIndexPath(pressed_))
            c->setHighlighted(false, false);
    pressed_ = IndexPath();
}

}  // namespace ui
