// Tables: reuse of cells scrolled out, selection by click, deletion by swipe, a strip turned by
// -90 degrees, and delegates that are gone.
#include "UiTestSupport.h"
#include "TestSupport.h"
#include "Button.h"

#include "Label.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ui;
using uitest::ShownWindow;

namespace {
struct Rows : QObject, TableViewDataSource, TableViewDelegate {
    int count = 100;
    QList<IndexPath> selected;
    QList<IndexPath> deleted;
    int cellRequests = 0;
    int numberOfRowsInSection(TableView *, int) override { return count; }
    TableViewCell *cellForRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        ++cellRequests;
        TableViewCell *c = t->dequeueReusableCellWithIdentifier("row");
        if (!c)
            c = new TableViewCell(TableViewCell::StyleSubtitle, "row");
        c->textLabel()->setText(QString("行 %1").arg(ip.row));
        c->detailTextLabel()->setText("detail");
        return c;
    }
    void didSelectRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        selected << ip;
        t->deselectRowAtIndexPath(ip, true);
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    void commitEditingStyle(TableView *t, TableViewCellEditingStyle, const IndexPath &ip) override {
        deleted << ip;
        --count;
        t->deleteRowsAtIndexPaths({ip});
    }
};
}  // namespace

TEST(Table, CellScrolledOutIsReusedForTheNextRow) {
    uitest::Instant instant;
    ShownWindow w;
    auto *t = new TableView(QRectF(0, 0, 320, 440));
    Rows rows;
    t->setDataSource(&rows);
    t->setDelegate(&rows);
    w->addSubview(t);
    t->reloadData();
    EXPECT_EQ(t->contentSize().height(), 100 * 44);
    ASSERT_EQ(t->visibleCells().size(), 10);
    TableViewCell *first = t->cellForRowAtIndexPath(IndexPath::make(0, 0));
    ASSERT_NE(first, nullptr);
    // One row further: row 0 leaves, row 10 comes in the same cell object.
    t->setContentOffset(QPointF(0, 44));
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath::make(0, 0)), nullptr);
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath::make(10, 0)), first);
    EXPECT_EQ(first->frame(), QRectF(0, 440, 320, 44));
    // Through the whole list, never more cells than fit on screen plus one.
    for (int y = 0; y <= 100 * 44 - 440; y += 37)
        t->setContentOffset(QPointF(0, y));
    EXPECT_LE(t->cellsCreated(), 11);
    EXPECT_EQ(t->indexPathForRowAtPoint(QPointF(10, 44 * 57 + 3)), IndexPath::make(57, 0));
}

TEST(Table, ClickSelectsDragScrollsAndSwipeDeletes) {
    ShownWindow w;
    auto *t = new TableView(QRectF(0, 0, 320, 440));
    Rows rows;
    t->setDataSource(&rows);
    t->setDelegate(&rows);
    w->addSubview(t);
    uitest::tap(w.window, QPointF(100, 44 * 2 + 20));
    ASSERT_EQ(rows.selected.size(), 1);
    EXPECT_EQ(rows.selected.first(), IndexPath::make(2, 0));

    // A vertical drag scrolls and takes the touch from the cell: nothing is selected.
    uitest::drag(w.window, QPointF(160, 400), QPointF(160, 200));
    EXPECT_GT(t->contentOffset().y(), 100);
    EXPECT_EQ(rows.selected.size(), 1);

    // A left swipe on a row shows "删除"; tapping it deletes the row.
    t->setContentOffset(QPointF(0, 0), false);   // also stops the deceleration
    EXPECT_FALSE(t->isDecelerating());
    uitest::drag(w.window, QPointF(250, 44 * 3 + 20), QPointF(150, 44 * 3 + 22), 4);
    TableViewCell *cell = t->cellForRowAtIndexPath(IndexPath::make(3, 0));
    ASSERT_TRUE(cell && cell->isShowingDeleteConfirmation());
    EXPECT_EQ(cell->deleteButton()->currentTitle(), QString::fromUtf8("删除"));
    uitest::tapView(cell->deleteButton());
    ASSERT_EQ(rows.deleted.size(), 1);
    EXPECT_EQ(rows.deleted.first(), IndexPath::make(3, 0));
    EXPECT_EQ(t->numberOfRowsInSection(0), 99);
}

TEST(Table, StripTurnedByMinusNinetyDegreesScrollsSideways) {
    uitest::Instant instant;
    ShownWindow w;
    // The usual horizontal strip: a tall narrow table turned a quarter turn back.
    auto *t = new TableView(QRectF(0, 0, 80, 320));
    t->setCenter(QPointF(160, 300));
    t->setTransform(rotation(-M_PI_2));
    Rows rows;
    t->setDataSource(&rows);
    t->setDelegate(&rows);
    t->setRowHeight(80);
    w->addSubview(t);
    t->reloadData();
    EXPECT_NEAR(t->frame().width(), 320, 1e-6);
    EXPECT_NEAR(t->frame().height(), 80, 1e-6);
    // The leftmost quarter of the strip is row 0.
    uitest::tap(w.window, QPointF(40, 300));
    ASSERT_EQ(rows.selected.size(), 1);
    EXPECT_EQ(rows.selected.first(), IndexPath::make(0, 0));
    // Dragging right to left moves the content forward.
    uitest::drag(w.window, QPointF(300, 300), QPointF(100, 300));
    EXPECT_GT(t->contentOffset().y(), 100);
}

TEST(Table, DestroyedDataSourceAndDelegateAreNeverCalled) {
    uitest::Instant instant;
    ShownWindow w;
    auto *t = new TableView(QRectF(0, 0, 320, 440));
    auto rows = std::make_unique<Rows>();
    t->setDataSource(rows.get());
    t->setDelegate(rows.get());
    w->addSubview(t);
    t->reloadData();
    rows.reset();
    t->reloadData();   // would crash if the table kept calling
    EXPECT_EQ(t->numberOfSections(), 0);
    uitest::tap(w.window, QPointF(100, 20));
    t->setContentOffset(QPointF(0, 10));
}
