// Tables that change under the user: animated row and section updates (checked against the data
// source), edit mode with its minus circles, plain headers pinned while their section scrolls,
// grouped sections with rounded outer corners.
#include "UiTestSupport.h"
#include "TestSupport.h"

#include "Button.h"
#include "Label.h"
#include "Screenshot.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;
using uitest::ShownWindow;

namespace {

// Sections of row texts; each cell shows its row's text.
struct Model : QObject, TableViewDataSource, TableViewDelegate {
    QList<QStringList> sections;
    QList<IndexPath> selected;
    // Compared with the row number alone, so it applies to that row in each section. The default
    // of -1 matches no row, which leaves every row editable.
    int notDeletableRow = -1;
    TableView::RowAnimation deleteAnimation = TableView::RowAnimationFade;

    static QStringList rows(const QString &prefix, int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QString("%1%2").arg(prefix).arg(i);
        return l;
    }
    int numberOfSectionsInTableView(TableView *) override { return int(sections.size()); }
    // QList::value gives an empty list for a section that is out of range, so the answer there is
    // 0 rows. cellForRowAtIndexPath has no such fallback and needs a path that lies inside the
    // model.
    int numberOfRowsInSection(TableView *, int s) override { return int(sections.value(s).size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        TableViewCell *c = t->dequeueReusableCellWithIdentifier("r");
        if (!c)
            c = new TableViewCell(TableViewCell::StyleDefault, "r");
        // Set on new and reused cells alike, because a dequeued cell still belongs to whatever row
        // it showed before. The tests identify cells by this text.
        c->textLabel()->setText(sections[ip.section][ip.row]);
        return c;
    }
    QString titleForHeaderInSection(TableView *, int s) override { return QString("Section %1").arg(s); }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &ip) override { selected << ip; }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &ip) override { return ip.row != notDeletableRow; }
    // The model shrinks first and the table is told second. The table compares its counts with the
    // data source during an update, so the opposite order would look like a delete that never
    // happened.
    void commitEditingStyle(TableView *t, TableViewCellEditingStyle, const IndexPath &ip) override {
        sections[ip.section].removeAt(ip.row);
        t->deleteRowsAtIndexPaths({ip}, deleteAnimation);
    }
};

// A missing cell reads as a null string, so a text comparison fails normally instead of
// dereferencing null.
QString textOf(TableViewCell *c) { return c ? c->textLabel()->text() : QString(); }

// Every visible cell shows its row and sits in its row's rectangle; the counts are the model's.
void expectShowsModel(TableView *t, const Model &m) {
    // A failed ASSERT leaves only this helper, not the test that called it. The counts come first
    // because the loop below indexes the model with the table's own paths.
    ASSERT_EQ(t->numberOfSections(), m.sections.size());
    for (int s = 0; s < m.sections.size(); ++s)
        ASSERT_EQ(t->numberOfRowsInSection(s), m.sections[s].size()) << "section " << s;
    // Without this check a table that shows no cells would pass, since the loop below would have
    // nothing to compare.
    ASSERT_FALSE(t->visibleCells().isEmpty());
    for (const IndexPath &ip : t->indexPathsForVisibleRows()) {
        TableViewCell *c = t->cellForRowAtIndexPath(ip);
        EXPECT_EQ(textOf(c), m.sections[ip.section][ip.row]) << ip.section << "/" << ip.row;
        EXPECT_EQ(c->frame(), t->rectForRowAtIndexPath(ip)) << ip.section << "/" << ip.row;
        EXPECT_FALSE(c->isHidden());
        EXPECT_DOUBLE_EQ(c->alpha(), 1.0);
    }
}

// A plain or grouped table in a shown window with one Model as both data source and delegate. Fill
// model.sections first, then call load(). Members are destroyed in reverse order, so the model
// goes before the window that holds the table.
struct TableFixture {
    uitest::Instant instant;
    ShownWindow w;
    Model model;
    TableView *table;
    explicit TableFixture(TableView::Style style = TableView::Plain, QRectF frame = QRectF(0, 0, 320, 440)) {
        table = new TableView(frame, style);
        table->setDataSource(&model);
        table->setDelegate(&model);
        w->addSubview(table);
    }
    // Kept apart from the constructor because the sections are still empty there. The layout is
    // flushed at once so that a test can look at cells and frames without running the event loop.
    void load() {
        table->reloadData();
        View::flushLayouts();
    }
};

// One update to run on a fresh table. The change has to edit the model and also tell the table
// about it, with the model already in its final state when the update is applied.
struct UpdateCase {
    const char *name;
    std::function<void(Model &, TableView *)> change;
    QStringList keepsCellOf;   // rows whose cell object stays with them through the change
};

}  // namespace

// Each case starts from two sections of 12 rows. With a 22 high header and 44 high rows, a 440
// high table shows a0 to a9 at first, the last one starting at 22 + 9 * 44 = 418.
TEST(TableUpdates, CellsFollowTheirRowsThroughEveryKindOfUpdate) {
    const QList<UpdateCase> cases = {
        {"delete one row", [](Model &m, TableView *t) {
             m.sections[0].removeAt(1);
             t->deleteRowsAtIndexPaths({IndexPath::make(1, 0)}, TableView::RowAnimationLeft);
         }, {"a0", "a2", "a5"}},
        {"insert at the top", [](Model &m, TableView *t) {
             m.sections[0].insert(0, "new");
             t->insertRowsAtIndexPaths({IndexPath::make(0, 0)}, TableView::RowAnimationTop);
         }, {"a0", "a3"}},
        {"batch: deletes by old rows, inserts by new rows, reload", [](Model &m, TableView *t) {
             // The higher index goes first so that index 2 still means a2. The rows then become
             // a0, x, a1, a3, a5, y, a6 and so on: deletes name the old places 2 and 4, inserts
             // the final places 1 and 5.
             m.sections[0].removeAt(4);
             m.sections[0].removeAt(2);
             m.sections[0].insert(1, "x");
             m.sections[0].insert(5, "y");
             m.sections[0][0] = "a0 again";
             // The calls up to endUpdates count as one change. Applied one by one, their indices
             // would mean other rows, and the counts in between would not match the model, which
             // is already final.
             t->beginUpdates();
             t->deleteRowsAtIndexPaths({IndexPath::make(2, 0), IndexPath::make(4, 0)}, TableView::RowAnimationRight);
             t->insertRowsAtIndexPaths({IndexPath::make(1, 0), IndexPath::make(5, 0)}, TableView::RowAnimationBottom);
             t->reloadRowsAtIndexPaths({IndexPath::make(0, 0)}, TableView::RowAnimationFade);
             t->endUpdates();
         }, {"a1", "a3", "a5", "a6"}},
        {"delete the first section", [](Model &m, TableView *t) {
             // No cell is expected to stay: the rows of the second section start below the visible
             // 440 points, so none of them had a cell before the change.
             m.sections.removeAt(0);
             t->deleteSections({0}, TableView::RowAnimationFade);
         }, {}},
        {"insert a section and rows into the next one", [](Model &m, TableView *t) {
             m.sections.insert(0, QStringList{"s0", "s1"});
             m.sections[1].insert(3, "z");
             t->beginUpdates();
             t->insertSections({0}, TableView::RowAnimationFade);
             // IndexPath::make takes the row first, then the section. This is row 3 of section 1
             // in the new numbering, because the section inserted at 0 has pushed the old first
             // section down by one.
             t->insertRowsAtIndexPaths({IndexPath::make(3, 1)}, TableView::RowAnimationNone);
             t->endUpdates();
         }, {"a0", "a2"}},
        {"reload a section with another count", [](Model &m, TableView *t) {
             // The section drops from 12 rows to 3, so a reload of a section has to take over a
             // new row count and not just refresh the cells.
             m.sections[0] = Model::rows("c", 3);
             t->reloadSections({0}, TableView::RowAnimationFade);
         }, {}},
        {"a row deleted scrolled away still moves the ones on screen", [](Model &m, TableView *t) {
             // Row 5 now starts at the top edge, y 242. Deleting a0 moves a6 up to that place and
             // a5 out of view. The cells were recorded before this scroll, so only a6 to a9 are on
             // screen both times and can be compared.
             t->setContentOffset(QPointF(0, 22 + 44 * 5));
             m.sections[0].removeAt(0);
             t->deleteRowsAtIndexPaths({IndexPath::make(0, 0)}, TableView::RowAnimationFade);
         }, {"a6", "a9"}},
    };
    for (const UpdateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that neither the scroll offset nor the number of cells
        // created carries over from the case before.
        TableFixture f;
        f.model.sections = {Model::rows("a", 12), Model::rows("b", 12)};
        f.load();
        QHash<QString, TableViewCell *> before;
        for (TableViewCell *cell : f.table->visibleCells())
            before.insert(textOf(cell), cell);
        c.change(f.model, f.table);
        View::flushLayouts();
        expectShowsModel(f.table, f.model);
        for (const QString &row : c.keepsCellOf) {
            // Searched by text and not by index path, because the row may have a new index by now.
            // It stays null if the row is not visible, so rows listed in keepsCellOf must be on
            // screen before and after the change.
            TableViewCell *now = nullptr;
            for (TableViewCell *cell : f.table->visibleCells())
                if (textOf(cell) == row)
                    now = cell;
            EXPECT_EQ(now, before.value(row)) << qPrintable(row);
        }
        // Cells that left went back to the pool, none was made twice over.
        EXPECT_LE(f.table->cellsCreated(), 13);
    }
}

// Every call here contradicts the model in some way. What counts is that the table ends up showing
// what the data source says, whatever it was told.
TEST(TableUpdates, CountsThatDisagreeAreLoggedAndReloadInsteadOfCrashing) {
    TableFixture f;
    f.model.sections = {Model::rows("a", 5)};
    f.load();
    // Said deleted, still there.
    f.table->deleteRowsAtIndexPaths({IndexPath::make(0, 0)});
    expectShowsModel(f.table, f.model);
    // Out of range on both sides, and a batch whose counts do not add up.
    f.table->deleteRowsAtIndexPaths({IndexPath::make(9, 0)});
    // The section has 5 rows, so both row 9 for the delete and row 7 for the insert lie outside
    // it, as does section 3 below.
    f.table->insertRowsAtIndexPaths({IndexPath::make(7, 0)});
    f.table->deleteSections({3});
    // The model grows to 6 rows while the batch reports one delete from 5, which would leave 4.
    // The table has to drop its own sum and take the 6.
    f.model.sections[0] << "extra";
    f.table->beginUpdates();
    f.table->deleteRowsAtIndexPaths({IndexPath::make(1, 0)});
    f.table->endUpdates();
    expectShowsModel(f.table, f.model);
    EXPECT_EQ(f.table->numberOfRowsInSection(0), 6);
}

// Builds its table by hand instead of using TableFixture, whose Instant member would be in force.
// This test needs animations that take time, to look at the table while they run.
TEST(TableUpdates, RowsSlideAndLeavingRowsStayUntilTheirAnimationEnds) {
    ShownWindow w;
    Model model;
    model.sections = {Model::rows("a", 20)};
    auto *t = new TableView(QRectF(0, 0, 320, 440));
    t->setDataSource(&model);
    t->setDelegate(&model);
    w->addSubview(t);
    t->reloadData();
    TableViewCell *leaving = t->cellForRowAtIndexPath(IndexPath::make(1, 0));
    TableViewCell *below = t->cellForRowAtIndexPath(IndexPath::make(2, 0));
    // The presentation center is where the row is drawn at the moment, while frame() and center()
    // already hold the end of a running animation. The test compares the two during and after the
    // slide.
    const QPointF belowWas = below->presentationCenter();
    const int pooled = t->reusePoolSize();

    model.sections[0].removeAt(1);
    t->deleteRowsAtIndexPaths({IndexPath::make(1, 0)}, TableView::RowAnimationLeft);
    // The row below has its new place already and is on its way there.
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath::make(1, 0)), below);
    EXPECT_EQ(below->frame(), t->rectForRowAtIndexPath(IndexPath::make(1, 0)));
    // The whole way is one row height, 44 points. Being within 5 points of the old place shows
    // that the slide has only just begun.
    EXPECT_NEAR(below->presentationCenter().y(), belowWas.y(), 5);
    // The deleted row is no longer a row but still on screen, sliding left.
    EXPECT_FALSE(t->visibleCells().contains(leaving));
    EXPECT_FALSE(leaving->isHidden());
    EXPECT_LT(leaving->frame().right(), 1);
    // The leaving cell must not be in the pool yet. If it were, another row could take it while it
    // is still sliding out.
    EXPECT_EQ(t->reusePoolSize(), pooled);

    // The pool grows only when the animation has ended and the cell has been handed back, so its
    // size serves as the end signal. From then on the cell has to be hidden.
    ASSERT_TRUE(sv::test::waitUntil([&] { return t->reusePoolSize() > pooled; }, 2));
    EXPECT_TRUE(leaving->isHidden());
    EXPECT_NEAR(below->presentationCenter().y(), below->center().y(), 1e-6);
    // Its next use starts fresh.
    model.sections[0].append("tail");
    // This is a static switch that outlives the test, so it is set back right after the scroll.
    // The model is at 20 rows again, which makes 19 the last index, and that row needs a cell once
    // it is scrolled into view.
    View::setAnimationsInstant(true);
    t->insertRowsAtIndexPaths({IndexPath::make(19, 0)}, TableView::RowAnimationFade);
    t->scrollToRowAtIndexPath(IndexPath::make(19, 0), TableView::ScrollPositionBottom, false);
    View::setAnimationsInstant(false);
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath::make(19, 0))->textLabel()->text(), "tail");
}

TEST(TableEditing, MinusCircleRevealsDeleteAndTheDeleteGoesToTheDataSource) {
    TableFixture f;
    f.model.sections = {Model::rows("a", 6)};
    f.model.notDeletableRow = 0;
    f.load();
    TableView *t = f.table;
    t->setEditing(true, true);
    TableViewCell *first = t->cellForRowAtIndexPath(IndexPath::make(0, 0));
    TableViewCell *third = t->cellForRowAtIndexPath(IndexPath::make(2, 0));
    EXPECT_FALSE(first->showsEditingControl());
    ASSERT_TRUE(third->showsEditingControl());
    // The content moves right by 32 points to make room for the circle. Leaving edit mode has to
    // bring it back to 0, which is checked further down.
    EXPECT_EQ(third->contentView()->frame().x(), 32);

    // The circle shows the delete button; a tap elsewhere only hides it again (no selection
    // while editing).
    uitest::tapView(third->editingControl());
    ASSERT_TRUE(third->isShowingDeleteConfirmation());
    EXPECT_EQ(third->deleteButton()->currentTitle(), QString::fromUtf8("删除"));
    // Hits row 4, which spans y 198 to 242. It is a row other than the one with the open button,
    // and one that would be selected outside edit mode.
    uitest::tap(f.w.window, QPointF(200, 22 + 44 * 4 + 20));
    EXPECT_FALSE(third->isShowingDeleteConfirmation());
    EXPECT_TRUE(f.model.selected.isEmpty());

    uitest::tapView(third->editingControl());
    ASSERT_TRUE(Screenshot::save(f.w.window, sv::test::artifactDir() + "/table_edit_mode.png"));
    // The tap goes through Model::commitEditingStyle, which removes a2 from the model and then
    // deletes the row from the table. The model and the cells can therefore be compared straight
    // away.
    uitest::tapView(third->deleteButton());
    expectShowsModel(t, f.model);
    EXPECT_EQ(f.model.sections[0], (QStringList{"a0", "a1", "a3", "a4", "a5"}));
    // Rows that came up into the deleted row's place are still editable.
    EXPECT_TRUE(t->cellForRowAtIndexPath(IndexPath::make(2, 0))->showsEditingControl());

    t->setEditing(false, false);
    for (TableViewCell *c : t->visibleCells()) {
        EXPECT_FALSE(c->showsEditingControl());
        EXPECT_EQ(c->contentView()->frame().x(), 0);
    }
    // Outside edit mode the same kind of tap selects again. The list was still empty, so it must
    // now hold row 1 and nothing else.
    uitest::tap(f.w.window, QPointF(200, 22 + 44 * 1 + 20));
    EXPECT_EQ(f.model.selected, QList<IndexPath>{IndexPath::make(1, 0)});
}

TEST(TableEditing, SwipeDeleteUsesTheRowAtTapTimeAfterOtherUpdates) {
    TableFixture f;
    f.model.sections = {Model::rows("a", 8)};
    f.load();
    TableView *t = f.table;
    // 100 points to the left and only 2 down, inside row 3 (y 154 to 198), so that it counts as a
    // swipe on the row and not as scrolling.
    uitest::drag(f.w.window, QPointF(250, 22 + 44 * 3 + 20), QPointF(150, 22 + 44 * 3 + 22), 4);
    TableViewCell *cell = t->cellForRowAtIndexPath(IndexPath::make(3, 0));
    ASSERT_TRUE(cell && cell->isShowingDeleteConfirmation());
    // A row above goes in while the button shows: the update closes the confirmation.
    f.model.sections[0].insert(0, "first");
    t->insertRowsAtIndexPaths({IndexPath::make(0, 0)});
    EXPECT_FALSE(cell->isShowingDeleteConfirmation());
    // The new first row has moved a3 from row 3 to row 4, hence the swipe one row lower. The cell
    // pointer is not fetched again, since the cell has moved along with its row.
    uitest::drag(f.w.window, QPointF(250, 22 + 44 * 4 + 20), QPointF(150, 22 + 44 * 4 + 22), 4);
    ASSERT_TRUE(cell->isShowingDeleteConfirmation());
    uitest::tapView(cell->deleteButton());
    // The delete must use row 4, the place of a3 now. The old path, row 3, would remove a2 and
    // leave a3 in the list.
    EXPECT_FALSE(f.model.sections[0].contains("a3"));
    expectShowsModel(t, f.model);
}

TEST(TableSections, PlainHeadersStayPinnedUntilTheNextSectionPushesThem) {
    TableFixture f;
    f.model.sections = {Model::rows("a", 10), Model::rows("b", 10), Model::rows("c", 10)};
    f.load();
    TableView *t = f.table;
    // Finds a header by its looks: a visible subview 22 high that is no cell and whose first
    // subview is a label with the section's title. The cast on the last return gives both returns
    // the same type, which the lambda needs.
    auto headerOf = [&](int s) {
        // The header view is the one laid at the section's header rectangle when unscrolled.
        for (View *v : t->subviews())
            if (!qobject_cast<TableViewCell *>(v) && v->height() == 22 && !v->isHidden()) {
                auto *l = v->subviews().isEmpty() ? nullptr : qobject_cast<Label *>(v->subviews().first());
                if (l && l->text() == QString("Section %1").arg(s))
                    return v;
            }
        return static_cast<View *>(nullptr);
    };
    View *h0 = headerOf(0), *h1 = headerOf(1);
    ASSERT_TRUE(h0 && h1);
    const double section0Bottom = t->rectForSection(0).bottom();   // 22 + 440

    // Positions are in content coordinates. A header sits at the offset, but never above its
    // section's top nor lower than 22 above its bottom, here 462 - 22 = 440. At offset 450 the
    // first header is therefore held at 440, and at -40 it stays at 0.
    struct Step { double offset, h0y, h1y; };
    for (const Step &s : {Step{0, 0, section0Bottom}, Step{100, 100, section0Bottom},
                          Step{section0Bottom - 30, section0Bottom - 30, section0Bottom},
                          Step{section0Bottom - 12, section0Bottom - 22, section0Bottom},
                          Step{section0Bottom + 50, section0Bottom - 22, section0Bottom + 50},
                          Step{-40, 0, section0Bottom}}) {
        t->setContentOffset(QPointF(0, s.offset));
        EXPECT_DOUBLE_EQ(h0->frame().y(), s.h0y) << "offset " << s.offset;
        EXPECT_DOUBLE_EQ(h1->frame().y(), s.h1y) << "offset " << s.offset;
    }
    // A touch on a pinned header does not select the row under it.
    t->setContentOffset(QPointF(0, 100));
    // With offset 100 this is content y 110, where row 2 begins beneath the pinned header. The tap
    // at 40 falls on y 140, the same row but clear of the header, and does select it.
    uitest::tap(f.w.window, QPointF(100, 10));
    EXPECT_TRUE(f.model.selected.isEmpty());
    uitest::tap(f.w.window, QPointF(100, 40));
    ASSERT_EQ(f.model.selected.size(), 1);
    EXPECT_EQ(f.model.selected.first(), t->indexPathForRowAtPoint(QPointF(100, 140)));
    t->setContentOffset(QPointF(0, section0Bottom - 12));
    ASSERT_TRUE(Screenshot::save(f.w.window, sv::test::artifactDir() + "/table_pinned_headers.png"));
}

TEST(TableSections, GroupedRowsRoundTheOuterCornersOfTheirSection) {
    TableFixture f(TableView::Grouped);
    f.w->setBackgroundColor(Qt::black);
    f.model.sections = {Model::rows("a", 3), Model::rows("b", 1)};
    f.load();
    TableView *t = f.table;
    struct Row { IndexPath ip; unsigned corners; };
    const unsigned top = Layer::CornerTopLeft | Layer::CornerTopRight;
    const unsigned bottom = Layer::CornerBottomLeft | Layer::CornerBottomRight;
    // The outer corners depend on the place in the section: the first row has the top pair, the
    // last the bottom pair, a middle row none. The only row of a section is first and last at once
    // and gets all four.
    for (const Row &r : {Row{IndexPath::make(0, 0), top}, Row{IndexPath::make(1, 0), 0},
                         Row{IndexPath::make(2, 0), bottom}, Row{IndexPath::make(0, 1), top | bottom}}) {
        TableViewCell *c = t->cellForRowAtIndexPath(r.ip);
        ASSERT_TRUE(c);
        // Grouped rows are inset by 10 on both sides: 10 + 300 + 10 fills the table's width of
        // 320.
        EXPECT_EQ(c->frame().x(), 10);
        EXPECT_EQ(c->frame().width(), 300);
        if (r.corners) {
            EXPECT_GT(c->layer()->cornerRadius(), 0);
            EXPECT_EQ(c->layer()->maskedCorners(), r.corners);
        } else {
            EXPECT_EQ(c->layer()->cornerRadius(), 0);
        }
    }
    // In the picture: the outer corners show the table's background, the inner ones the cell.
    const QImage img = t->snapshot(1).qimage();
    // The table is not scrolled and the snapshot is taken at scale 1, so cell frames can be used
    // directly as pixel positions. The samples lie a pixel or so inside the corners, where
    // rounding shows the background and a square corner the white cell.
    const QRectF first = t->cellForRowAtIndexPath(IndexPath::make(0, 0))->frame();
    const QRectF middle = t->cellForRowAtIndexPath(IndexPath::make(1, 0))->frame();
    const QRgb background = t->backgroundColor().rgb();
    EXPECT_EQ(img.pixel(int(first.left()) + 1, int(first.top()) + 1), background);
    EXPECT_EQ(img.pixel(int(first.right()) - 2, int(first.top()) + 1), background);
    EXPECT_EQ(img.pixel(int(first.left()) + 1, int(first.bottom()) - 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(int(middle.left()) + 1, int(middle.top()) + 1), qRgb(255, 255, 255));
    // A row that moves to the end of its section takes the rounded bottom.
    f.model.sections[0].removeLast();
    t->deleteRowsAtIndexPaths({IndexPath::make(2, 0)});
    // Row 1 had square corners as the middle of three rows. Its cell stays on screen, so the
    // update itself has to change the corners of a cell that is already there.
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath::make(1, 0))->layer()->maskedCorners(), bottom);
    ASSERT_TRUE(Screenshot::save(f.w.window, sv::test::artifactDir() + "/table_grouped.png"));
}
