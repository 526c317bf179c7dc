#pragma once
// MyPivotLauncherView: the paged grid that arranges the store's pictures: 3 x 3 tiles of 106
// points a page (5 x 2 of 96 in landscape), side by side. Holding a tile for a second starts editing (close buttons show,
// the pager stops); a held tile follows the finger and takes the place under it, except the
// first two places, which never move. While editing, the movable tiles wobble (neighbours in
// opposite phase) and the held one is lifted, larger and see-through. Ending editing drops empty pages and writes the new order
// into the store's main list (each tile's tag - 2000 is its picture's index there).

#include "MyPivotLauncherItemDelegate.h"
#include "View.h"

#include <QList>
#include <QPointer>

class FileManager;
class MyPivotLauncherItem;
class MyPivotLauncherScrollView;
class MyPivotLauncherViewDelegate;

class MyPivotLauncherView : public ui::View, public MyPivotLauncherItemDelegate {
    Q_OBJECT
public:
    using Page = QList<MyPivotLauncherItem *>;
    static constexpr double kHoldSeconds = 1.0;
    // While editing the movable tiles wobble between these scales, one step every kWobbleStep.
    static constexpr double kWobbleStep = 0.05;
    static constexpr double kWobbleScale = 0.9;
    static constexpr double kLiftScale = 1.4;
    static constexpr double kLiftAlpha = 0.7;
    // Pages of 3 x 3 tiles of 106 points upright, 5 x 2 of 96 when the view is wider than tall.
    static constexpr int kPortraitColumns = 3, kPortraitRows = 3, kLandscapeColumns = 5, kLandscapeRows = 2;
    static constexpr double kPortraitTile = 106, kLandscapeTile = 96;
    // A closed tile fades and shrinks to nothing in this time before it leaves its page.
    static constexpr double kCloseSeconds = 0.1;
    static constexpr double kClosedScale = 0.01;

    explicit MyPivotLauncherView(const QRectF &frame);
    ~MyPivotLauncherView() override;

    // Not owned.
    void setDelegate(MyPivotLauncherViewDelegate *delegate) { delegate_ = delegate; }
    // The grid takes the tiles over.
    void setPages(const QList<Page> &pages);
    QList<Page> pages() const { return pages_; }
    MyPivotLauncherScrollView *pagesScrollView() const { return pagesScrollView_; }
    int columnCount() const { return columnCount_; }
    int rowCount() const { return rowCount_; }
    bool editing() const { return editing_; }
    MyPivotLauncherItem *draggedItem() const { return draggedItem_; }

    void layoutLauncher();
    void layoutItems();
    void beginEditing();
    void endEditing();
    // Writes the tiles' order into the store's main list; false when it could not be written.
    bool savePages(const FileManager &store) const;
    void setStore(const FileManager *store) { store_ = store; }

    // A tile's touch down, its release, and the finger's move while one is held.
    void itemTouchedDown(MyPivotLauncherItem *item);
    void itemTouchedUp(MyPivotLauncherItem *item);
    void dragItemTo(const QPointF &pointInView);
    void didDeleteItem(MyPivotLauncherItem *item) override;

    void touchesMoved(const ui::Touch &touch) override;

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    void lift(MyPivotLauncherItem *item);
    void wobble();
    int currentPage() const;
    QRectF frameFor(int page, int index) const;

    QList<Page> pages_;
    MyPivotLauncherScrollView *pagesScrollView_ = nullptr;
    MyPivotLauncherViewDelegate *delegate_ = nullptr;
    const FileManager *store_ = nullptr;
    int columnCount_ = kPortraitColumns, rowCount_ = kPortraitRows;
    double itemWidth_ = kPortraitTile, itemHeight_ = kPortraitTile;
    bool editing_ = false;
    bool itemsAdded_ = false;
    bool wobblePhase_ = false;
    QPointer<MyPivotLauncherItem> draggedItem_;
};
