#pragma once
// ui::TableView: a scroll view of rows in sections (plain or grouped), with header and footer
// titles or views per section, a table header and footer view, cell reuse by identifier (a cell
// scrolled out waits in a pool and is handed out again by dequeueReusableCellWithIdentifier),
// selection with highlight and animated deselection, swipe-to-delete ("删除"), section index
// titles and scrolling to a row. The data source and delegate are weak.
//
// Row layout is computed on reload; cells exist only for the rows on screen. In the plain
// style a section's header stays pinned to the top of the visible area while its rows scroll
// under it, until the next section pushes it up. Grouped rows are inset from the sides and
// the first and last row of a section have rounded outer corners.
//
// Row and section inserts, deletes and reloads (alone or between beginUpdates/endUpdates)
// animate: leaving rows fade or slide out, new rows come in, the rows below slide to their new
// places. Deletes and reloads name rows as they were before the update, inserts as they are
// after it. The data source's counts must agree with the changes; when they do not, the
// mismatch is logged and the table reloads everything.
//
// Edit mode (setEditing) shows a red minus circle on each deletable row; tapping it reveals the
// same "删除" button a left swipe does, and tapping that commits the delete to the data source.
// It also shows a grip at the right end of each row the data source lets move
// (canMoveRowAtIndexPath): the row follows a finger that drags the grip, and letting go over
// another row of its section calls moveRowAtIndexPath(from, to) and reloads the table.

#include "IndexPath.h"
#include "ScrollView.h"
#include "TableViewCell.h"
#include "WeakRef.h"

#include <QHash>
#include <QMap>

#include <memory>
#include <vector>

namespace ui {

class TableViewDataSource;
class TableViewDelegate;
class Label;
class TableRowMenu;

class TableView : public ScrollView {
    Q_OBJECT
public:
    enum Style { Plain, Grouped };
    enum ScrollPosition { ScrollPositionNone, ScrollPositionTop, ScrollPositionMiddle, ScrollPositionBottom };
    enum RowAnimation { RowAnimationFade, RowAnimationRight, RowAnimationLeft, RowAnimationTop, RowAnimationBottom,
                        RowAnimationNone, RowAnimationMiddle, RowAnimationAutomatic = 100 };
    enum SeparatorStyle { SeparatorStyleNone, SeparatorStyleSingleLine, SeparatorStyleSingleLineEtched };

    explicit TableView(const QRectF &frame = QRectF(), Style style = Plain);
    ~TableView() override;
    Style style() const { return style_; }

    TableViewDataSource *dataSource() const;
    void setDataSource(TableViewDataSource *ds);
    TableViewDelegate *tableDelegate() const;
    // Sets both the table delegate and the scroll view delegate.
    void setDelegate(TableViewDelegate *d);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; headerHeightSet_ = true; }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; footerHeightSet_ = true; }
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor &c);
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle s);
    View *tableHeaderView() const { return header_; }
    void setTableHeaderView(View *v);
    View *tableFooterView() const { return footer_; }
    void setTableFooterView(View *v);
    View *backgroundView() const { return backgroundView_; }
    void setBackgroundView(View *v);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    virtual void reloadData();
    void reloadSections(const QList<int> &sections, RowAnimation animation = RowAnimationNone);
    void reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimationNone);
    void insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimationNone);
    void deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimationNone);
    void insertSections(const QList<int> &sections, RowAnimation animation = RowAnimationNone);
    void deleteSections(const QList<int> &sections, RowAnimation animation = RowAnimationNone);
    void beginUpdates();
    void endUpdates();
    // Row and section animations last this long (seconds).
    static constexpr double kUpdateDuration = 0.3;

    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);
    TableViewCell *cellForRowAtIndexPath(const IndexPath &path) const;   // visible cells only
    QList<TableViewCell *> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    IndexPath indexPathForCell(const TableViewCell *cell) const;
    IndexPath indexPathForRowAtPoint(const QPointF &point) const;   // content coordinates
    QRectF rectForRowAtIndexPath(const IndexPath &path) const;
    QRectF rectForSection(int section) const;
    QRectF rectForHeaderInSection(int section) const;
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    IndexPath indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath &path, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath &path, bool animated);
    void scrollToRowAtIndexPath(const IndexPath &path, ScrollPosition position, bool animated);
    void scrollToTop(bool animated) { setContentOffset(QPointF(0, -contentInset().top), animated); }

    // The long-press edit menu of the rows (shown only for rows the delegate offers one for).
    TableRowMenu *rowMenu() const { return rowMenu_; }
    // The row a grip drag holds (invalid when none) and the row it would drop on.
    IndexPath reorderingRow() const { return dragFrom_; }
    IndexPath reorderTarget() const { return dragTo_; }
    static constexpr double kReorderGripWidth = 40;

    // The cells made and reused (tests and benchmarks look at these).
    int cellsCreated() const { return created_; }
    int reusePoolSize() const;

    void layoutSubviews() override;
    void touchesBegan(const Touch &touch) override;
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;
    void touchesCancelled(const Touch &touch) override;

protected:
    void didScroll() override;

private:
    struct Updates;
    struct Section {
        double top = 0, headerHeight = 0, footerHeight = 0;
        std::vector<double> rowTops, rowHeights;
        QString headerTitle, footerTitle;
        View *headerView = nullptr, *footerView = nullptr;
        double bottom() const;
    };
    void computeGeometry();
    void layoutCells();
    QList<IndexPath> rowsIn(const QRectF &rect) const;
    TableViewCell *makeCell(const IndexPath &ip);
    void placeCell(TableViewCell *cell, const IndexPath &ip);
    void layoutSectionViews(const QRectF &visible);
    void enqueue(TableViewCell *cell);
    bool canDeleteRow(const IndexPath &ip);
    bool canMoveRow(const IndexPath &ip);
    void showReorderGrip(TableViewCell *cell, bool shown);
    bool beginReorder(const QPointF &at);
    void endReorder(bool drop);
    void showDeleteConfirmation(TableViewCell *cell);
    void hideDeleteConfirmation();
    void toggleDeleteConfirmation(TableViewCell *cell);
    Updates &pending();
    void commitUpdates();
    void applyUpdates(const Updates &u);
    View *makeTitleView(const QString &title, bool header);
    Style style_;
    double rowHeight_ = 44, headerHeight_ = 22, footerHeight_ = 22;
    bool headerHeightSet_ = false, footerHeightSet_ = false;
    QColor separatorColor_ = QColor(224, 224, 224);
    SeparatorStyle separatorStyle_ = SeparatorStyleSingleLine;
    View *header_ = nullptr, *footer_ = nullptr, *backgroundView_ = nullptr;
    View *indexBar_ = nullptr;
    QStringList indexTitles_;
    std::vector<Section> sections_;
    QList<View *> ownedSectionViews_;
    QMap<IndexPath, TableViewCell *> visible_;
    QHash<QString, QList<TableViewCell *>> pool_;
    IndexPath selected_;
    IndexPath pressed_;
    QPointer<TableViewCell> deleting_;
    IndexPath dragFrom_, dragTo_;
    QPointer<TableViewCell> dragCell_;
    double dragGrab_ = 0;   // the finger's distance below the dragged row's top
    bool allowsSelection_ = true, editing_ = false, loaded_ = false, swiped_ = false;
    int updates_ = 0;
    std::unique_ptr<Updates> pending_;
    int created_ = 0;
    double contentBottom_ = 0;
    WeakRef<TableViewDataSource> dataSource_;
    WeakRef<TableViewDelegate> tableDelegate_;
    TableRowMenu *rowMenu_ = nullptr;   // child
};

}  // namespace ui
