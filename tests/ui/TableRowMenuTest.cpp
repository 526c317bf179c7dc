// The long-press edit menu of table rows: shown only for rows the delegate offers it for, its
// action reaches the delegate, another touch closes it, and tables without a menu keep their taps.
#include "UiTestSupport.h"
#include "TestSupport.h"

#include "Button.h"
#include "Label.h"
#include "LongPressGestureRecognizer.h"
#include "TableRowMenu.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::ShownWindow;

namespace {
// Six rows per section without header titles, so row n starts at y 44 * n. It logs selections and
// menu actions separately, which lets a test tell whether a touch ended as a tap or went to the
// menu.
struct MenuRows : QObject, TableViewDataSource, TableViewDelegate {
    bool offersMenu = true;
    QList<IndexPath> selected;
    QStringList performed;
    int numberOfRowsInSection(TableView *, int) override { return 6; }
    TableViewCell *cellForRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        TableViewCell *c = t->dequeueReusableCellWithIdentifier("row");
        if (!c)
            c = new TableViewCell(TableViewCell::StyleDefault, "row");
        c->textLabel()->setText(QString("行 %1").arg(ip.row));
        return c;
    }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &ip) override { selected << ip; }
    // Odd rows only.
    bool shouldShowMenuForRowAtIndexPath(TableView *, const IndexPath &ip) override { return offersMenu && ip.row % 2 == 1; }
    // Copy is the only action allowed, so it is the one the tests look up and tap in the menu.
    bool canPerformAction(TableView *, const QString &action, const IndexPath &) override { return action == TableRowMenu::kCopy; }
    void performAction(TableView *, const QString &action, const IndexPath &ip) override {
        // Action and row go into one string, so a single comparison such as "copy 3" checks both
        // that the right action came and that it came for the held row.
        performed << QString("%1 %2").arg(action).arg(ip.row);
    }
};

struct TableRowMenuTest : ::testing::Test {
    ShownWindow w;
    MenuRows rows;
    TableView *table = nullptr;
    void SetUp() override {
        table = new TableView(QRectF(0, 0, 320, 440));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        w->addSubview(table);
        table->reloadData();
        // Shortened so that holding a row does not slow the tests down. holdRow does not rely on
        // this value: it waits for the recognizer's state.
        table->rowMenu()->pressRecognizer()->setMinimumPressDuration(0.05);
    }
    // Holds a finger on row `row` until the press is decided (began or failed), then lifts it.
    void holdRow(int row) {
        // The middle of the row: row 3 is touched at y 154, halfway between 132 and 176.
        const QPointF at(160, 44 * row + 22);
        w->touchDown(at);
        GestureRecognizer *press = table->rowMenu()->pressRecognizer();
        // Lifting the finger earlier would make it a plain tap, with the press still undecided.
        // After this wait the release either follows a recognized press or, if the press failed,
        // ends as a tap on the row.
        ASSERT_TRUE(sv::test::waitUntil([&] { return press->state() != GestureRecognizer::Possible; }, 5.0));
        w->touchUp(at);
    }
};
}  // namespace

TEST_F(TableRowMenuTest, AHeldRowItsDelegateOffersAMenuForShowsItAndCopyReachesTheDelegate) {
    holdRow(3);
    ASSERT_TRUE(table->rowMenu()->isShown());
    EXPECT_EQ(table->rowMenu()->row(), IndexPath::make(3, 0));
    EXPECT_TRUE(rows.selected.isEmpty()) << "the press took the touch: no selection";
    Button *copy = table->rowMenu()->buttonForAction(TableRowMenu::kCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->titleLabel()->text(), QStringLiteral("拷贝"));
    // The tap has to do two things: call performAction with the held row, and close the menu
    // without selecting anything underneath.
    uitest::tapView(copy);
    EXPECT_EQ(rows.performed, QStringList{"copy 3"});
    EXPECT_FALSE(table->rowMenu()->isShown());
    EXPECT_TRUE(rows.selected.isEmpty());
}

TEST_F(TableRowMenuTest, RowsWithoutAMenuKeepTheirTapAndAnotherTouchClosesTheMenu) {
    holdRow(2);   // offered no menu: the held row is selected on release as before
    EXPECT_FALSE(table->rowMenu()->isShown());
    EXPECT_EQ(rows.selected, QList<IndexPath>{IndexPath::make(2, 0)});

    holdRow(1);
    ASSERT_TRUE(table->rowMenu()->isShown());
    // Lands on row 5, away from the held row 1. It must close the menu without performing an
    // action.
    uitest::tap(w.window, QPointF(160, 44 * 5 + 22));
    EXPECT_FALSE(table->rowMenu()->isShown());
    EXPECT_TRUE(rows.performed.isEmpty());

    rows.offersMenu = false;
    // Emptied because row 2 was selected above. The same row 1 that showed a menu before must now
    // behave like any row without one, and be the only entry.
    rows.selected.clear();
    holdRow(1);
    EXPECT_FALSE(table->rowMenu()->isShown());
    EXPECT_EQ(rows.selected, QList<IndexPath>{IndexPath::make(1, 0)});
}
