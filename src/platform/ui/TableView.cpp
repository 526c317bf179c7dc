/*
 * Lays out rows in sections and keeps cells in place only for the rows in view. computeGeometry
 * asks the data source and delegate for counts, heights and section views and stores them in
 * sections_; layoutCells then compares the visible area with visible_, pools the cells that left
 * and places or makes the others. Scrolling runs the second step alone, reloadData runs both, and
 * row or section changes are gathered in a batch that applyUpdates checks and animates. The keys
 * of visible_ index sections_ directly, so the two must change together. Touches go first to an
 * open delete confirmation, then to reordering in edit mode, then to selection and swipes.
 */
#include "TableView.h"

#include "Label.h"
#include "PanGestureRecognizer.h"
#include "SystemLog.h"
#include "TableRowMenu.h"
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
    // Receives the position of the title, not a section; the data source turns one into the other.
    std::function<void(int)> onPick;
    void drawRect(QPainter *p, const QRectF &rect) override {
        if (titles.isEmpty())
            return;
        // A line is 16 points high, or lower when the titles would not fit, and the block is
        // centred. pick() repeats these sums, so both must change together or a touch would choose
        // another title than the one drawn under it.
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
        // With 26 titles in 520 points, a line is 16 high and the block starts at 52, so a touch
        // at y 100 gives 48 / 16 = 3. Touches above or below the block are clamped to the first or
        // last title.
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

// Where an item that stays through an update lands: its rank among the items that stay,
// counted again among the places the inserts leave free. -1 when the item itself goes. Both
// lists are sorted.
int mapForward(int index, const std::vector<int> &removed, const std::vector<int> &inserted) {
    if (std::binary_search(removed.begin(), removed.end(), index))
        return -1;
    // For index 3 with 1 removed and 0 and 3 inserted: one removed item lies before it, so its
    // rank is 2. The insert at 0 pushes it to 3, the insert at 3 then takes that place and pushes
    // it to 4. The loop may stop at the first insert beyond n only because the list is sorted.
    int n = index - int(std::lower_bound(removed.begin(), removed.end(), index) - removed.begin());
    for (int i : inserted) {
        if (i > n)
            break;
        ++n;
    }
    return n;
}

// The other way: where an item after the update was before it; -1 for an inserted one.
int mapBack(int index, const std::vector<int> &removed, const std::vector<int> &inserted) {
    // Seen backwards, the inserted items are the ones that vanish and the removed ones those that
    // appear, so swapping the lists is enough. With the same lists, 4 maps back to 3.
    return mapForward(index, inserted, removed);
}

// QMap walks its keys in ascending order, which gives the sorted lists that mapForward's binary
// search needs.
std::vector<int> sortedKeys(const QMap<int, TableView::RowAnimation> &m) { return {m.keyBegin(), m.keyEnd()}; }

template <class K>
void note(QMap<K, TableView::RowAnimation> &changes, const QList<K> &keys, TableView::RowAnimation animation) {
    // Naming a place twice in a batch keeps one entry with the later animation, so the counts
    // checked in applyUpdates are not inflated.
    for (const K &k : keys)
        changes.insert(k, animation);
}

// The reorder grip of a row in edit mode: three grey bars. It takes the touches on its part of
// the row (rather than a button under it) and hands them up to the table.
class ReorderGrip : public View {
public:
    ReorderGrip() : View(QRectF()) {
        setBackgroundColor(Qt::transparent);
        setAutoresizingMask(FlexibleLeftMargin | FlexibleHeight);
        setObjectName(QStringLiteral("TableViewReorderGrip"));
    }
    void drawRect(QPainter *p, const QRectF &rect) override {
        const double w = 18, x = rect.center().x() - w / 2, mid = rect.center().y();
        for (double dy : {-5.0, 0.0, 5.0})
            p->fillRect(QRectF(x, mid + dy - 1, w, 2), QColor(170, 170, 176));
    }
};

ReorderGrip *gripOf(TableViewCell *cell) {
    for (View *v : cell->subviews())
        if (auto *g = dynamic_cast<ReorderGrip *>(v))
            return g;
    return nullptr;
}

}  // namespace

// What a batch of updates changes. Deletes and reloads name rows and sections as they were,
// inserts as they will be.
struct TableView::Updates {
    QMap<IndexPath, RowAnimation> deletedRows, insertedRows, reloadedRows;
    QMap<int, RowAnimation> deletedSections, insertedSections, reloadedSections;
};

double TableView::Section::bottom() const {
    // Added up from the heights on each call, so the cost grows with the rows of the section. The
    // footer's height is included; callers subtract it to find where the footer begins.
    double y = top + headerHeight;
    for (double h : rowHeights)
        y += h;
    return y + footerHeight;
}

TableView::TableView(const QRectF &frame, Style style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == Grouped ? QColor(239, 239, 244) : QColor(Qt::white));
    setAlwaysBounceVertical(true);
    // A finger that holds a row's grip drags the row, not the table.
    PanGestureRecognizer *pan = panGestureRecognizer();
    // The test that was set before is captured and still asked while no row is held. Where there
    // was none, the pan may begin.
    pan->beginTest = [this, scrolls = pan->beginTest](const QPointF &d) {
        return !dragFrom_.isValid() && (!scrolls || scrolls(d));
    };
    if (style == Grouped) {
        headerHeight_ = 10;
        footerHeight_ = 10;
        separatorColor_ = QColor(200, 200, 200);
    }
    // The menu attaches its own long press recogniser to the table and has the table as its parent
    // object.
    rowMenu_ = new TableRowMenu(this);
}

TableView::~TableView() = default;

TableViewDataSource *TableView::dataSource() const {
    return dataSource_;
}

void TableView::setDataSource(TableViewDataSource *ds) {
    dataSource_ = ds;
    // Nothing is asked of the new source here: the next layout pass finds loaded_ false and does a
    // full reload.
    loaded_ = false;
    setNeedsLayout();
}

TableViewDelegate *TableView::tableDelegate() const {
    return tableDelegate_;
}

void TableView::setDelegate(TableViewDelegate *d) {
    // The same object is kept twice, here with its table type and in ScrollView for the scrolling
    // calls, so both must be set together.
    tableDelegate_ = d;
    ScrollView::setDelegate(d);
}

void TableView::setSeparatorColor(const QColor &c) {
    // The colour is remembered even while the style shows no separators, so setSeparatorStyle can
    // bring it back by passing the stored value through here again.
    separatorColor_ = c;
    for (TableViewCell *cell : visible_)
        cell->setSeparatorColor(separatorStyle_ == SeparatorStyleNone ? QColor(Qt::transparent) : c);
}

void TableView::setSeparatorStyle(SeparatorStyle s) {
    separatorStyle_ = s;
    setSeparatorColor(separatorColor_);
}

void TableView::setTableHeaderView(View *v) {
    // The table deletes the header it replaces; setting the same view again leaves it alive.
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
        // The footer lies below all rows, so new geometry and a layout pass are enough and the
        // cells on screen stay. A new header shifts the rows and takes a reload instead.
        computeGeometry();
        layoutCells();
    }
}

void TableView::setBackgroundView(View *v) {
    if (backgroundView_ && backgroundView_ != v)
        backgroundView_->removeFromSuperviewAndDelete();
    backgroundView_ = v;
    // It goes in at the bottom of the stack. Cells are later inserted at index 1 rather than 0
    // while it exists, which keeps them above it.
    if (v)
        insertSubview(v, 0);
    setNeedsLayout();
}

int TableView::numberOfRowsInSection(int section) const {
    // Answers from the last computed geometry, not from the data source, so it can lag behind the
    // data until a reload or update. A section out of range counts as empty.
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
    // This frame is a starting size with the default height. layoutSectionViews later gives the
    // view its section's real height, for example 36 for a grouped title, and the flexible label
    // follows.
    v->setFrame(QRectF(0, 0, width(), header ? headerHeight_ : footerHeight_));
    l->setFrame(QRectF(style_ == Plain ? 12 : 20, 0, width() - 40, v->height()));
    return v;
}

void TableView::computeGeometry() {
    TableViewDataSource *ds = dataSource();
    TableViewDelegate *del = tableDelegate();
    QList<View *> oldViews;
    // Gathered before sections_ is cleared, as that is where these views are recorded. Those not
    // handed out again below are deleted, so a delegate that wants to keep a section view must
    // return it on each pass.
    for (const Section &s : sections_)
        for (View *v : {s.headerView, s.footerView})
            if (v)
                oldViews << v;
    sections_.clear();
    QList<View *> keep;
    // y runs down the whole content: table header, then each section's header, rows and footer.
    // Every stored top is therefore in content coordinates and needs no further offset.
    double y = header_ ? header_->height() : 0;
    // A missing data source or a negative count gives an empty table.
    const int n = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    sections_.resize(n);
    for (int s = 0; s < n; ++s) {
        Section &sec = sections_[s];
        sec.top = y;
        sec.headerTitle = ds->titleForHeaderInSection(this, s);
        sec.footerTitle = ds->titleForFooterInSection(this, s);
        View *hv = del ? del->viewForHeaderInSection(this, s) : nullptr;
        double hh = del ? del->heightForHeaderInSection(this, s) : -1;
        // A negative height, also used when there is no delegate, means the default: headerHeight_
        // when there is a view or title to show, else a gap of 10 in a grouped table and nothing
        // in a plain one.
        if (hh < 0)
            hh = (hv || !sec.headerTitle.isEmpty()) ? headerHeight_ : (style_ == Grouped ? 10 : 0);
        // The grouped default of 10 would cut off a title, so it becomes 36 unless a header height
        // was set on the table. A view from the delegate is not enlarged.
        if (style_ == Grouped && !hv && !sec.headerTitle.isEmpty() && !headerHeightSet_ && hh == headerHeight_)
            hh = 36;   // a grouped title needs room above its rows
        // The delegate's own view wins over the title, and a height of zero leaves the title
        // undrawn.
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
            // Tops and heights are filled side by side and share the row as index. Tops never have
            // to be summed again, and their ascending order lets the lookups below use a binary
            // search.
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        View *fv = del ? del->viewForFooterInSection(this, s) : nullptr;
        double fh = del ? del->heightForFooterInSection(this, s) : -1;
        if (fh < 0)
            fh = (fv || !sec.footerTitle.isEmpty()) ? footerHeight_ : (style_ == Grouped ? 10 : 0);
        if (style_ == Grouped && !fv && !sec.footerTitle.isEmpty() && !footerHeightSet_ && fh == footerHeight_)
            fh = 30;
        if (!fv && !sec.footerTitle.isEmpty() && fh > 0)
            fv = makeTitleView(sec.footerTitle, false);
        sec.footerHeight = fh;
        sec.footerView = fv;
        y += fh;
        for (View *v : {hv, fv})
            if (v) {
                keep << v;
                // A view that is already in the table is not added again, so the delegate may
                // return the same one each time.
                if (v->superview() != this)
                    addSubview(v);
            }
    }
    // Section views handed out before and not handed again go.
    for (View *v : oldViews)
        if (!keep.contains(v))
            v->removeFromSuperviewAndDelete();
    // Taken before the footer's height is added: layoutCells puts the footer at this position.
    contentBottom_ = y;
    if (footer_)
        y += footer_->height();
    setContentSize(QSizeF(width(), y));
    indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(this) : QStringList();
}

void TableView::reloadData() {
    loaded_ = true;
    hideDeleteConfirmation();
    // The cells go to the pool before layoutCells runs, so the rows made there can reuse them.
    for (TableViewCell *c : visible_)
        enqueue(c);
    visible_.clear();
    computeGeometry();
    // The selection stays on the same index path if that still exists, whatever row the data now
    // has there. The section is tested first, then the row within it.
    if (selected_.isValid() && (selected_.section >= numberOfSections() || selected_.row >= numberOfRowsInSection(selected_.section)))
        selected_ = IndexPath();
    layoutCells();
}

TableView::Updates &TableView::pending() {
    if (!pending_)
        pending_ = std::make_unique<Updates>();
    return *pending_;
}

void TableView::reloadSections(const QList<int> &sections, RowAnimation animation) {
    // The change is noted first and then offered for commit. Outside beginUpdates it is applied at
    // once as a batch of its own; inside, commitUpdates returns and the note waits for the
    // outermost endUpdates. The other change methods work the same way.
    note(pending().reloadedSections, sections, animation);
    commitUpdates();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation) {
    note(pending().reloadedRows, paths, animation);
    commitUpdates();
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation) {
    note(pending().insertedRows, paths, animation);
    commitUpdates();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation) {
    note(pending().deletedRows, paths, animation);
    commitUpdates();
}

void TableView::insertSections(const QList<int> &sections, RowAnimation animation) {
    note(pending().insertedSections, sections, animation);
    commitUpdates();
}

void TableView::deleteSections(const QList<int> &sections, RowAnimation animation) {
    note(pending().deletedSections, sections, animation);
    commitUpdates();
}

void TableView::beginUpdates() { ++updates_; }

void TableView::endUpdates() {
    // Calls nest, and the outermost end applies the batch. An end without a begin is ignored, so
    // the counter cannot go negative.
    if (updates_ > 0 && --updates_ == 0) {
        // An empty batch still moves the rows to heights the delegate now answers.
        pending();
        commitUpdates();
    }
}

void TableView::commitUpdates() {
    if (updates_ > 0 || !pending_)
        return;
    // Moved out before it is applied, so a change requested from a callback during the update
    // starts a fresh batch instead of altering the one being read.
    const std::unique_ptr<Updates> u = std::move(pending_);
    applyUpdates(*u);
}

// Works in four stages: check the batch against the data source's new counts, carry the visible
// cells and the selection over to their new places, rebuild the geometry, then animate from the
// old places to the new. The data source must already hold the new data when this runs. A batch
// that does not add up is logged and becomes a plain reload without animation.
void TableView::applyUpdates(const Updates &u) {
    TableViewDataSource *ds = dataSource();
    if (!loaded_ || !ds) {
        reloadData();
        return;
    }
    // Copied because computeGeometry overwrites sections_, while the old row counts serve the
    // checks and the old row tops serve as starting points for the animation.
    const std::vector<Section> old = sections_;
    const int oldCount = int(old.size());
    const std::vector<int> delS = sortedKeys(u.deletedSections), insS = sortedKeys(u.insertedSections);
    const int newCount = std::max(0, ds->numberOfSectionsInTableView(this));

    // The data source must agree with what the update says, as it does on the phone.
    QString problem;
    auto outside = [](int i, int count) { return i < 0 || i >= count; };
    for (int s : delS)
        if (outside(s, oldCount))
            problem = QString("deleting section %1 of %2").arg(s).arg(oldCount);
    for (auto it = u.reloadedSections.keyBegin(); it != u.reloadedSections.keyEnd(); ++it)
        if (outside(*it, oldCount))
            problem = QString("reloading section %1 of %2").arg(*it).arg(oldCount);
    for (int s : insS)
        if (outside(s, newCount))
            problem = QString("inserting section %1 of %2").arg(s).arg(newCount);
    // For example, 3 sections with 1 deleted and 2 inserted must now be 4. Reloaded sections do
    // not enter the sum.
    if (problem.isEmpty() && newCount != oldCount - int(delS.size()) + int(insS.size()))
        problem = QString("%1 sections after the update, %2 before, %3 inserted, %4 deleted")
                      .arg(newCount).arg(oldCount).arg(insS.size()).arg(delS.size());
    // delR is indexed by sections as they were and insR by sections as they will be. Mixing the
    // two up would go wrong as soon as a section is inserted or deleted.
    std::vector<std::vector<int>> delR(std::max(0, oldCount)), insR(std::max(0, newCount));
    if (problem.isEmpty()) {
        for (const auto *rows : {&u.deletedRows, &u.reloadedRows})
            for (auto it = rows->keyBegin(); it != rows->keyEnd(); ++it)
                if (outside(it->section, oldCount) || outside(it->row, int(old[it->section].rowHeights.size())))
                    problem = QString("row %1 of section %2 did not exist").arg(it->row).arg(it->section);
        for (auto it = u.insertedRows.keyBegin(); it != u.insertedRows.keyEnd(); ++it)
            if (outside(it->section, newCount) || it->row < 0)
                problem = QString("inserting row %1 into section %2").arg(it->row).arg(it->section);
    }
    if (problem.isEmpty()) {
        for (auto it = u.deletedRows.keyBegin(); it != u.deletedRows.keyEnd(); ++it)
            delR[it->section].push_back(it->row);   // keys come sorted, so each list is too
        for (auto it = u.insertedRows.keyBegin(); it != u.insertedRows.keyEnd(); ++it)
            insR[it->section].push_back(it->row);
        for (int t = 0; t < newCount && problem.isEmpty(); ++t) {
            // Each section's count is asked once here for the check; computeGeometry asks again
            // when it builds the new layout.
            const int rows = std::max(0, ds->numberOfRowsInSection(this, t));
            if (!insR[t].empty() && insR[t].back() >= rows)
                problem = QString("inserting row %1 into section %2 of %3 rows").arg(insR[t].back()).arg(t).arg(rows);
            const int s = mapBack(t, delS, insS);
            // Inserted and reloaded sections may have any number of rows, so there is no old count
            // to compare them with.
            if (s < 0 || u.reloadedSections.contains(s))
                continue;
            const int before = int(old[s].rowHeights.size());
            // With 5 rows before, 2 deleted and 1 inserted, the data source must answer 4.
            // Reloaded rows are in neither list and change nothing here.
            const int expected = before - int(delR[s].size()) + int(insR[t].size());
            if (rows != expected)
                problem = QString("%1 rows in section %2 after the update, %3 before, %4 inserted, %5 deleted")
                              .arg(rows).arg(t).arg(before).arg(insR[t].size()).arg(delR[s].size());
        }
    }
    if (!problem.isEmpty()) {
        fnd::systemLog("Invalid table update (" + problem + "); reloading the whole table");
        reloadData();
        return;
    }

    // Old place to new place and back; invalid where a row goes or comes.
    auto forward = [&](const IndexPath &ip) -> IndexPath {
        // A reloaded row keeps its place and does not shift its neighbours, but its cell is
        // replaced. It is treated as leaving here and as coming in back(), so a new cell is asked
        // for.
        if (outside(ip.section, oldCount) || u.reloadedSections.contains(ip.section) || u.reloadedRows.contains(ip))
            return {};
        const int t = mapForward(ip.section, delS, insS);
        const int r = t < 0 ? -1 : mapForward(ip.row, delR[ip.section], insR[t]);
        return r < 0 ? IndexPath() : IndexPath::make(r, t);
    };
    auto back = [&](const IndexPath &ip) -> IndexPath {
        const int s = mapBack(ip.section, delS, insS);
        if (s < 0 || u.reloadedSections.contains(s))
            return {};
        const int r = mapBack(ip.row, delR[s], insR[ip.section]);
        const IndexPath was = IndexPath::make(r, s);
        return r < 0 || u.reloadedRows.contains(was) ? IndexPath() : was;
    };
    // The section's animation wins over that of a single row, as the row goes with its section. A
    // row not named at all gets no animation.
    auto leaving = [&](const IndexPath &ip) {
        if (u.deletedSections.contains(ip.section))
            return u.deletedSections.value(ip.section);
        if (u.reloadedSections.contains(ip.section))
            return u.reloadedSections.value(ip.section);
        return u.deletedRows.value(ip, u.reloadedRows.value(ip, RowAnimationNone));
    };
    auto coming = [&](const IndexPath &ip) {
        if (u.insertedSections.contains(ip.section))
            return u.insertedSections.value(ip.section);
        // The section exists before the update at this point, because inserted ones have returned
        // above, so s is a valid index into delR.
        const int s = mapBack(ip.section, delS, insS);
        if (u.reloadedSections.contains(s))
            return u.reloadedSections.value(s);
        const IndexPath was = IndexPath::make(mapBack(ip.row, delR[s], insR[ip.section]), s);
        return u.insertedRows.value(ip, u.reloadedRows.value(was, RowAnimationNone));
    };

    hideDeleteConfirmation();
    QMap<IndexPath, TableViewCell *> kept;
    QList<QPair<QPointer<TableViewCell>, RowAnimation>> gone;
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        const IndexPath to = forward(it.key());
        if (to.isValid()) {
            kept.insert(to, it.value());
            continue;
        }
        const RowAnimation a = leaving(it.key());
        // Without an animation the cell goes to the pool at once and can serve a row of this same
        // update. An animated one stays out of the pool until it has left the view, or it might be
        // reused while still moving.
        if (a == RowAnimationNone || View::animationsInstant())
            enqueue(it.value());
        else
            gone << qMakePair(QPointer<TableViewCell>(it.value()), a);
    }
    // The selection follows its row to the new place and is dropped when the row is deleted or
    // reloaded.
    if (selected_.isValid())
        selected_ = forward(selected_);
    // Keyed by the new places before the geometry is rebuilt, because from then on placeCell looks
    // these keys up in the new sections_.
    visible_ = kept;
    QSet<View *> oldSectionViews;
    for (const Section &sec : old)
        oldSectionViews << sec.headerView << sec.footerView;
    computeGeometry();

    QPointF offset = contentOffset();
    if (offset.y() > maximumOffset().y())
        offset.setY(maximumOffset().y());   // the content got shorter
    // The area that will show after the update, worked out ahead so that the cells it needs exist
    // before the animation starts.
    const QRectF target(offset, bounds().size());
    const double w = width();
    // Rows coming into view start where they were, or outside for new ones.
    QList<QPointer<TableViewCell>> fadingIn;
    for (const IndexPath &ip : rowsIn(target)) {
        if (visible_.contains(ip))
            continue;
        TableViewCell *cell = makeCell(ip);
        if (!cell)
            continue;
        const QRectF r = cell->frame();
        const IndexPath was = back(ip);
        if (was.isValid()) {
            // makeCell has put the cell at its final place. It is moved back to the row's old top
            // here, and layoutCells inside the animation brings it down or up from there.
            cell->setFrame(QRectF(r.x(), old[was.section].rowTops[was.row], r.width(), r.height()));
            continue;
        }
        switch (coming(ip)) {
        case RowAnimationNone: break;
        case RowAnimationLeft: cell->setFrame(r.translated(-w, 0)); break;
        case RowAnimationRight: cell->setFrame(r.translated(w, 0)); break;
        case RowAnimationTop: cell->setFrame(r.translated(0, -r.height())); cell->setAlpha(0); break;
        case RowAnimationBottom: cell->setFrame(r.translated(0, r.height())); cell->setAlpha(0); break;
        default: cell->setAlpha(0); break;
        }
        if (cell->alpha() < 1)
            fadingIn << cell;
    }
    // Section views made by this update appear in place; the others move with their rows.
    for (const Section &sec : sections_)
        for (View *v : {sec.headerView, sec.footerView})
            if (v && !oldSectionViews.contains(v))
                v->setFrame(QRectF(0, v == sec.headerView ? sec.top : sec.bottom() - sec.footerHeight, w,
                                   v == sec.headerView ? sec.headerHeight : sec.footerHeight));
    for (const auto &g : gone)
        insertSubview(g.first, backgroundView_ ? 1 : 0);   // under the rows that stay

    QPointer<TableView> self(this);
    View::animate(kUpdateDuration, [&] {
        // The offset, the rows and the fades change within one animation block, so they run
        // together. layoutCells gives the cells their final frames.
        if (offset != contentOffset())
            setContentOffset(offset);
        layoutCells();
        for (const auto &c : fadingIn)
            if (c)
                c->setAlpha(1);
        for (const auto &g : gone) {
            TableViewCell *c = g.first;
            const QRectF f = c->frame();
            switch (g.second) {
            case RowAnimationLeft: c->setFrame(f.translated(-w, 0)); break;
            case RowAnimationRight: c->setFrame(f.translated(w, 0)); break;
            case RowAnimationTop: c->setFrame(f.translated(0, -f.height())); c->setAlpha(0); break;
            case RowAnimationBottom: c->setFrame(f.translated(0, f.height())); c->setAlpha(0); break;
            default: c->setAlpha(0); break;
            }
        }
    }, [self, gone](bool) {
        for (const auto &g : gone)
            if (self && g.first) {
                // A pooled cell must be opaque again, or the next row to use it would stay
                // invisible. Both the table and the cell may be gone by the time the animation
                // ends.
                g.first->setAlpha(1);
                self->enqueue(g.first);
            }
    });
}

void TableView::enqueue(TableViewCell *cell) {
    if (!cell)
        return;
    cell->setHighlighted(false);
    // A cell without an identifier could never be asked for again, so it is deleted. The others
    // stay as hidden subviews of the table, which spares adding them again.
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
    // The most recently pooled cell is taken first. It is still hidden; makeCell shows it once the
    // data source has returned it.
    TableViewCell *cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const { return visible_.value(path, nullptr); }

QList<TableViewCell *> TableView::visibleCells() const { return visible_.values(); }
QList<IndexPath> TableView::indexPathsForVisibleRows() const { return visible_.keys(); }

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const {
    // Searches the cells in place, so a pooled cell, or one that is null, gives an invalid path.
    for (auto it = visible_.begin(); it != visible_.end(); ++it)
        if (it.value() == cell)
            return it.key();
    return {};
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &p) const {
    // A path outside the table gives a null rectangle, which scrollToRowAtIndexPath takes as a
    // reason not to move.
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
        // upper_bound finds the first row that starts below the point, so the row before it holds
        // the point. With tops 0, 44 and 88, y 50 finds index 2 and gives row 1. Only y is
        // compared; points on headers, footers or gaps have already been passed over.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), point.y());
        const int r = int(it - sec.rowTops.begin()) - 1;
        if (r >= 0)
            return IndexPath::make(r, s);
    }
    return {};
}

void TableView::layoutSubviews() {
    // The first layout pass loads the table, so cells are not requested before the view is laid
    // out, unless reloadData is called earlier.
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

QList<IndexPath> TableView::rowsIn(const QRectF &visible) const {
    QList<IndexPath> rows;
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section &sec = sections_[s];
        if (sec.rowTops.empty())
            continue;
        if (sec.rowTops.front() >= visible.bottom() || sec.rowTops.back() + sec.rowHeights.back() <= visible.top())
            continue;
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), visible.top());
        // Starts at the row that crosses the upper edge, so the rows above it are not walked. For
        // rows 44 high from 0 and a view from 50 to 150, this is row 1 and the loop ends after row
        // 3. Rows that merely touch an edge are left out.
        int r = std::max(0, int(it - sec.rowTops.begin()) - 1);
        for (; r < int(sec.rowTops.size()) && sec.rowTops[r] < visible.bottom(); ++r)
            if (sec.rowTops[r] + sec.rowHeights[r] > visible.top())
                rows << IndexPath::make(r, s);
    }
    return rows;
}

void TableView::placeCell(TableViewCell *cell, const IndexPath &ip) {
    const Section &sec = sections_[ip.section];
    const double inset = style_ == Grouped ? 10 : 0;
    const QRectF r(inset, sec.rowTops[ip.row], width() - 2 * inset, sec.rowHeights[ip.row]);
    if (cell->frame() != r)
        cell->setFrame(r);
    if (style_ != Grouped)
        return;
    // The first and last rows of a section round their outer corners.
    unsigned corners = 0;
    // A section with a single row is both first and last, so it gets all four corners.
    if (ip.row == 0)
        corners |= Layer::CornerTopLeft | Layer::CornerTopRight;
    if (ip.row == int(sec.rowTops.size()) - 1)
        corners |= Layer::CornerBottomLeft | Layer::CornerBottomRight;
    Layer *layer = cell->layer();
    const double radius = corners ? 8 : 0;
    // The layer is touched only when something differs, as this runs for each visible cell on
    // every scroll step. A reused cell may carry corners from its last row, so a middle row must
    // reset the radius to 0.
    if (layer->cornerRadius() != radius || (corners && layer->maskedCorners() != corners)) {
        layer->setCornerRadius(radius);
        if (corners)
            layer->setMaskedCorners(corners);
        layer->setMasksToBounds(corners != 0);
    }
}

TableViewCell *TableView::makeCell(const IndexPath &ip) {
    TableViewDataSource *ds = dataSource();
    TableViewCell *cell = ds ? ds->cellForRowAtIndexPath(this, ip) : nullptr;
    if (!cell)
        return nullptr;
    // A cell from the pool is still a subview, so created_ counts only those that were new to the
    // table.
    if (cell->superview() != this) {
        ++created_;
        insertSubview(cell, backgroundView_ ? 1 : 0);
    }
    cell->setHidden(false);
    placeCell(cell, ip);
    cell->setSeparatorColor(separatorStyle_ == SeparatorStyleNone ? QColor(Qt::transparent) : separatorColor_);
    cell->setSelected(ip == selected_, false);
    // Entered before the delegate is called, so that it can already find the cell by its path from
    // willDisplayCell.
    visible_.insert(ip, cell);
    if (TableViewDelegate *del = tableDelegate())
        del->willDisplayCell(this, cell, ip);
    QPointer<TableViewCell> c(cell);
    // Set again each time a cell is handed out. It holds the cell and not the path, because the
    // cell may stand for another row by the time it is tapped.
    cell->setEditingControlHandler([this, c] { toggleDeleteConfirmation(c); });
    // Editing state is set without animation, since a reused cell may still have the state of its
    // previous row.
    cell->setEditing(editing_ && canDeleteRow(ip), false);
    showReorderGrip(cell, editing_ && canMoveRow(ip));
    return cell;
}

void TableView::layoutCells() {
    const QRectF visible(contentOffset(), bounds().size());
    const double w = width();
    const QList<IndexPath> needed = rowsIn(visible);
    // Cells that left the view are pooled before new ones are made, so scrolling by one row can
    // reuse the cell just freed instead of creating another.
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
    for (const IndexPath &ip : needed) {
        if (TableViewCell *cell = visible_.value(ip, nullptr))
            placeCell(cell, ip);
        else
            makeCell(ip);
    }
    // Section views are raised after the cells are placed, and the index bar after them, so
    // headers cover rows and the bar covers headers.
    layoutSectionViews(visible);
    if (header_)
        header_->setFrame(QRectF(0, 0, w, header_->height()));
    if (footer_)
        footer_->setFrame(QRectF(0, contentBottom_, w, footer_->height()));
    // Moved to the visible area on each pass, so the background stands still while the content
    // scrolls over it.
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

void TableView::layoutSectionViews(const QRectF &visible) {
    const double w = width();
    // Plain headers stay at the top of what shows (below the inset) while their section is
    // under it; the end of the section pushes them up.
    const double pinAt = visible.top() + contentInset().top;
    for (const Section &sec : sections_) {
        if (sec.headerView) {
            double y = sec.top;
            if (style_ == Plain)
                y = std::max(sec.top, std::min(pinAt, sec.bottom() - sec.headerHeight));
            const QRectF r(0, y, w, sec.headerHeight);
            if (sec.headerView->frame() != r)
                sec.headerView->setFrame(r);
            bringSubviewToFront(sec.headerView);
        }
        if (sec.footerView) {
            const QRectF r(0, sec.bottom() - sec.footerHeight, w, sec.footerHeight);
            if (sec.footerView->frame() != r)
                sec.footerView->setFrame(r);
            bringSubviewToFront(sec.footerView);
        }
    }
}

bool TableView::canDeleteRow(const IndexPath &ip) {
    TableViewDataSource *ds = dataSource();
    TableViewDelegate *del = tableDelegate();
    // Without a delegate, a row that the data source lets be edited counts as deletable.
    return ds && ds->canEditRowAtIndexPath(this, ip) &&
           (!del || del->editingStyleForRowAtIndexPath(this, ip) == TableViewCellEditingStyle::Delete);
}

void TableView::setEditing(bool editing, bool animated) {
    // Leaving edit mode puts a row that is being dragged back in its place without telling the
    // data source.
    if (!editing)
        endReorder(false);
    editing_ = editing;
    hideDeleteConfirmation();
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        it.value()->setEditing(editing && canDeleteRow(it.key()), animated);
        showReorderGrip(it.value(), editing && canMoveRow(it.key()));
    }
}

bool TableView::canMoveRow(const IndexPath &ip) {
    TableViewDataSource *ds = dataSource();
    return ds && ip.isValid() && ds->canMoveRowAtIndexPath(this, ip);
}

void TableView::showReorderGrip(TableViewCell *cell, bool shown) {
    ReorderGrip *grip = gripOf(cell);
    if (!shown) {
        if (grip)
            grip->setHidden(true);
        return;
    }
    if (!grip) {
        grip = new ReorderGrip;
        cell->addSubview(grip);
    }
    grip->setFrame(QRectF(cell->width() - kReorderGripWidth, 0, kReorderGripWidth, cell->height()));
    grip->setHidden(false);
    cell->bringSubviewToFront(grip);
}

bool TableView::beginReorder(const QPointF &at) {
    const IndexPath ip = indexPathForRowAtPoint(at);
    TableViewCell *cell = ip.isValid() ? cellForRowAtIndexPath(ip) : nullptr;
    // The touch must fall on the strip at the right edge where the grip sits, and the row must
    // have a cell.
    if (!cell || !canMoveRow(ip) || at.x() < width() - kReorderGripWidth)
        return false;
    dragFrom_ = dragTo_ = ip;
    dragCell_ = cell;
    // The distance from the row's top to the finger. touchesMoved subtracts it, so the row does
    // not jump to the finger when the drag begins.
    dragGrab_ = at.y() - cell->frame().top();
    bringSubviewToFront(cell);
    return true;
}

void TableView::endReorder(bool drop) {
    if (!dragFrom_.isValid())
        return;
    const IndexPath from = dragFrom_, to = dragTo_;
    // The drag state is cleared before the data source is called, so a call back into the table
    // finds no drag and cannot end it a second time.
    dragFrom_ = dragTo_ = IndexPath();
    TableViewCell *cell = dragCell_;
    dragCell_ = nullptr;
    TableViewDataSource *ds = dataSource();
    // The data source moves its own data, and the reload then reads the new order. A drop on the
    // starting row or a cancelled drag reports nothing.
    if (drop && ds && to.isValid() && to != from) {
        ds->moveRowAtIndexPath(this, from, to);
        reloadData();
        return;
    }
    // Nothing moved: the row goes back to its place.
    const IndexPath now = cell ? indexPathForCell(cell) : IndexPath();
    if (now.isValid())
        placeCell(cell, now);
}

void TableView::showDeleteConfirmation(TableViewCell *cell) {
    // Closes the one that is open first, so no more than one row shows its delete button.
    hideDeleteConfirmation();
    const IndexPath ip = indexPathForCell(cell);
    if (!ip.isValid())
        return;
    TableViewDelegate *del = tableDelegate();
    QPointer<TableViewCell> c(cell);
    cell->showDeleteButton(del ? del->titleForDeleteConfirmationButtonForRowAtIndexPath(this, ip) : QString::fromUtf8("删除"),
                           [this, c] {
                               // The row is looked up now: updates since may have moved it.
                               const IndexPath at = indexPathForCell(c);
                               // Cleared before the data source acts, so an update it makes from
                               // commitEditingStyle finds no confirmation left to close.
                               deleting_ = nullptr;
                               if (auto *d = dataSource(); d && at.isValid())
                                   d->commitEditingStyle(this, TableViewCellEditingStyle::Delete, at);
                           });
    deleting_ = cell;
}

void TableView::hideDeleteConfirmation() {
    if (deleting_)
        deleting_->hideDeleteButton();
    deleting_ = nullptr;
}

void TableView::toggleDeleteConfirmation(TableViewCell *cell) {
    if (!cell)
        return;
    if (cell == deleting_)
        hideDeleteConfirmation();
    else
        showDeleteConfirmation(cell);
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, ScrollPosition position) {
    if (selected_.isValid() && selected_ != path)
        if (TableViewCell *old = cellForRowAtIndexPath(selected_))
            old->setSelected(false, animated);
    // An invalid path clears the selection, as the old row has just been unselected. The delegate
    // is not told of selections made through this method, only of those made by touch.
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
            // The animation changes nothing; its completion is what starts the cell's fade. The
            // table's own selection has already ended above.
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
        // Moves as little as needed: with a height of 400 and offset 0, a row from 500 to 544
        // scrolls to 144, while a row already in full view does not scroll at all.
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
        // pressed_ is invalid by now, so the touch that closes the confirmation does not also
        // select a row.
        return;
    }
    if (editing_) {
        endReorder(false);
        // In edit mode a touch can only start a drag. Whether it did or not, no row is pressed, so
        // none is selected on release.
        beginReorder(touch.locationInView(this));
        return;
    }
    if (!allowsSelection_)
        return;
    const QPointF at = touch.locationInView(this);
    for (const Section &sec : sections_)
        if (sec.headerView && sec.headerView->frame().contains(at))
            return;   // a pinned header covers the row
    const IndexPath ip = indexPathForRowAtPoint(at);
    if (!ip.isValid())
        return;
    pressed_ = ip;
    if (TableViewCell *c = cellForRowAtIndexPath(ip))
        c->setHighlighted(true, false);
}

void TableView::touchesMoved(const Touch &touch) {
    if (dragFrom_.isValid()) {
        // The held row follows the finger inside its section; the row under the finger is where
        // it would land.
        const QPointF at = touch.locationInView(this);
        const QRectF section = rectForSection(dragFrom_.section);
        if (dragCell_) {
            QRectF r = dragCell_->frame();
            // The row stays within its section's rectangle. The inner max keeps the limits in
            // order when the row is taller than the section's remaining room.
            r.moveTop(std::clamp(at.y() - dragGrab_, section.top(), std::max(section.top(), section.bottom() - r.height())));
            dragCell_->setFrame(r);
        }
        // A section's bottom edge already belongs to what follows, hence the 1 taken off. Over a
        // header or footer no row is found, and dragTo_ keeps the last row that was.
        const IndexPath over = indexPathForRowAtPoint(QPointF(width() / 2, std::clamp(at.y(), section.top(), section.bottom() - 1)));
        if (over.isValid() && over.section == dragFrom_.section)
            dragTo_ = over;
        return;
    }
    if (!pressed_.isValid())
        return;
    const QPointF d = touch.locationInView(this) - touch.previousLocationInView(this);
    (void)d;
    const QTransform inv = transformToWindow().inverted();
    // Both points go through the same present transform, so the difference is the finger's whole
    // way since the touch began, even if the content has scrolled meanwhile.
    const QPointF moved = inv.map(touch.windowLocation()) - inv.map(touch.start_);
    // Only a mostly level move to the left counts: (-35, 8) opens the confirmation, while (-35,
    // 25) does not.
    if (moved.x() < -30 && std::abs(moved.y()) < 20) {
        const IndexPath ip = pressed_;
        if (canDeleteRow(ip)) {
            if (TableViewCell *c = cellForRowAtIndexPath(ip)) {
                c->setHighlighted(false, false);
                showDeleteConfirmation(c);
            }
            // The press ends here, so lifting the finger after the swipe does not select the row.
            pressed_ = IndexPath();
            swiped_ = true;
        }
    }
}

void TableView::touchesEnded(const Touch &) {
    if (dragFrom_.isValid()) {
        endReorder(true);
        return;
    }
    const IndexPath ip = pressed_;
    pressed_ = IndexPath();
    if (!ip.isValid())
        return;
    TableViewCell *cell = cellForRowAtIndexPath(ip);
    if (cell)
        cell->setHighlighted(false, false);
    TableViewDelegate *del = tableDelegate();
    // The delegate may send the selection to another row or refuse it with an invalid path. The
    // old selection is still untouched at this point, so a refusal leaves it as it was.
    const IndexPath target = del ? del->willSelectRowAtIndexPath(this, ip) : ip;
    if (!target.isValid())
        return;
    // The old row is unselected and reported before the new one is set. A tap on the row already
    // selected skips this step but still reaches didSelectRowAtIndexPath.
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
    // Read again instead of using del, so if a callback above set another delegate, that one is
    // told.
    if (auto *d = tableDelegate())
        d->didSelectRowAtIndexPath(this, target);
}

void TableView::touchesCancelled(const Touch &) {
    // A cancelled drag returns the row to its place, and a cancelled press removes the highlight
    // without selecting.
    endReorder(false);
    if (pressed_.isValid())
        if (TableViewCell *c = cellForRowAtIndexPath(pressed_))
            c->setHighlighted(false, false);
    pressed_ = IndexPath();
}

}  // namespace ui
