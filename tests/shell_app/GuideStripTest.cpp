// The turned page strip: cells reused as it scrolls sideways, sections with upright headers,
// offsets in the strip's own directions, and selection and lookup.

#include "BrisaTableView.h"
#include "BrisaTableViewDelegate.h"
#include "Geometry.h"
#include "TableView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "Window.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct Pages : QObject, BrisaTableViewDelegate {
    int made = 0;
    QList<ui::IndexPath> filled;
    QList<std::pair<ui::View *, ui::View *>> selections;
    int closes = 0;
    ui::View *viewForRect(BrisaTableView *, const QRectF &rect) override {
        ++made;
        auto *v = new ui::View(rect);
        v->setBackgroundColor(made % 2 ? QColor(240, 160, 60) : QColor(60, 140, 240));
        return v;
    }
    void setDataForView(BrisaTableView *, ui::View *, const ui::IndexPath &p) override { filled << p; }
    int numberOfSections(BrisaTableView *) override { return 2; }
    int numberOfCells(BrisaTableView *, int) override { return 3; }
    double heightOrWidthForCell(BrisaTableView *, const ui::IndexPath &) override { return 100; }
    ui::View *viewForHeaderInSection(BrisaTableView *, int section) override {
        if (section != 1)
            return nullptr;
        auto *v = new ui::View(QRectF(0, 0, 30, 10));
        v->setBackgroundColor(Qt::black);
        return v;
    }
    void selectedView(BrisaTableView *, ui::View *selected, const ui::IndexPath &, ui::View *deselected) override {
        selections << std::make_pair(selected, deselected);
    }
    bool respondsToCloseButtonClick() const override { return true; }
    void closeButtonClick(ui::View *) override { ++closes; }
};

}  // namespace

TEST(GuideStrip, ATurnedTableOfReusedCellsWithUprightSections) {
    uitest::Instant instant;
    uitest::ShownWindow window;
    Pages pages;
    auto *strip = new BrisaTableView(QRectF(0, 0, 320, 200), 3, 100);
    strip->setDelegate(&pages);
    window->addSubview(strip);
    strip->reloadData();
    window->layoutIfNeeded();

    ui::TableView *table = strip->tableView();
    EXPECT_EQ(table->tag(), BrisaTableView::kTableTag);
    EXPECT_EQ(table->bounds().size(), QSizeF(200, 320));
    EXPECT_EQ(table->frame().toRect(), QRect(0, 0, 320, 200));   // turned, it covers the strip
    EXPECT_EQ(strip->visibleViews().size(), 3);
    ui::View *first = strip->viewAtIndexPath(ui::IndexPath::make(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tag(), BrisaTableView::kContentTag);
    EXPECT_EQ(first->superview()->tag(), BrisaTableView::kContainerTag);
    // The content stands upright: its corners map to a 100 x 200 page at the strip's left.
    EXPECT_EQ(first->convertPointToView(QPointF(0, 0), strip).toPoint(), QPoint(0, 0));
    EXPECT_EQ(first->convertPointToView(QPointF(100, 200), strip).toPoint(), QPoint(100, 200));
    const QString png = sv::test::artifactDir() + "/guide_strip.png";
    EXPECT_TRUE(window->saveScreenshot(png));

    // Scrolled to the end of the second section: the cells come back from the pool, and the
    // section's 30-point header stands upright before its first cell.
    const QList<ui::View *> before = strip->visibleViews();
    const int made = pages.made;
    strip->setContentOffset(QPointF(310, 0));
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset(), QPointF(0, 310));
    EXPECT_EQ(strip->contentOffset(), QPointF(310, 0));
    EXPECT_LE(pages.made, made + 1);
    ui::View *s1r0 = strip->viewAtIndexPath(ui::IndexPath::make(0, 1));
    ASSERT_NE(s1r0, nullptr);
    EXPECT_TRUE(before.contains(s1r0) || pages.made > made);
    EXPECT_EQ(strip->indexPathForView(s1r0), ui::IndexPath::make(0, 1));
    EXPECT_EQ(s1r0->convertPointToView(QPointF(0, 0), strip).toPoint(), QPoint(20, 0));
    EXPECT_TRUE(pages.filled.contains(ui::IndexPath::make(2, 1)));
    EXPECT_EQ(BrisaTableView::offsetForView(s1r0, s1r0->superview()), QPointF(0, 0));

    // Selection: recorded, scrolled to, and reported with the previous view.
    strip->setSelectedIndexPath(ui::IndexPath::make(0, 1));
    ASSERT_EQ(pages.selections.size(), 1);
    EXPECT_EQ(pages.selections[0].first, s1r0);
    EXPECT_EQ(pages.selections[0].second, nullptr);
    strip->setSelectedIndexPath(ui::IndexPath::make(0, 1));   // the same: nothing
    EXPECT_EQ(pages.selections.size(), 1);
    strip->selectCellAtIndexPath(ui::IndexPath::make(2, 0), false);
    EXPECT_EQ(strip->selectedIndexPath(), ui::IndexPath::make(2, 0));
    EXPECT_EQ(strip->contentOffset(), QPointF(200, 0));

    // A tap on the last cell of a section asks to close; another cell does nothing.
    strip->didSelectRowAtIndexPath(table, ui::IndexPath::make(1, 0));
    EXPECT_EQ(pages.closes, 0);
    strip->didSelectRowAtIndexPath(table, ui::IndexPath::make(2, 1));
    EXPECT_EQ(pages.closes, 1);
}
