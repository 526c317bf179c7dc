// Base list tables, their tails and insets, and the pull-to-refresh headers (test clock).
#include "ActivityIndicatorView.h"
#include "Application.h"
#include "ImageView.h"
#include "KPyxTableView.h"
#include "Label.h"
#include "ManageTableView.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PYXMoreTableTailView.h"
#include "PYXSimpleRefreshTableHeaderView.h"
#include "PYXSubRefreshTableHeaderView.h"
#include "Scheduler.h"
#include "TableViewCell.h"
#include "TableViewPyx.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "ViewController.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVariantAnimation>

namespace {

// Answers the header's questions with values a test can change and counts the refreshes asked for.
// The date is fixed, so the text shown for it can be compared word for word. It overrides just the
// forms that take a PYXRefreshTableHeaderView; the circle header reaches them too, as
// CircleHeaderTurnsWhileLoading shows.
struct HeaderDelegate : QObject, PYXRefreshTableHeaderDelegate {
    int triggers = 0;
    bool loading = false;
    QDateTime last = QDateTime(QDate(2026, 12, 14), QTime(8, 30));
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override { ++triggers; }
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override { return loading; }
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override { return last; }
};

// A list that shows its items as plain rows.
class SongList : public TableViewPyx, public ui::TableViewDataSource {
public:
    // The list is its own data source, so table and data source live and die together.
    explicit SongList(const QRectF &frame) : TableViewPyx(frame) { setDataSource(this); }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(sourceDatas.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
        // Null means that no used cell is free. The text is set after both branches, because a
        // reused cell still carries the text of its former row.
        ui::TableViewCell *cell = t->dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, "row");
        cell->textLabel()->setText(sourceDatas[p.row].toString());
        return cell;
    }
};

// Plays the end of a pull without any touches: the content is put at y, negative when pulled down,
// and the header is told that the finger lifted. The header judges by the offset it finds, so the
// offset has to be set before the call.
void release(PYXRefreshTableHeaderView *header, ui::ScrollView *sv, double y) {
    sv->setContentOffset(QPointF(0, y));
    header->pyxRefreshScrollViewDidEndDragging(sv);
}

// A 320 x 400 scroll view over 1000 points of content with the plain header above it.
struct PulledList {
    ui::ScrollView sv{QRectF(0, 0, 320, 400)};
    // The header ends where the content begins, at -150 + 150 = 0, so it is out of sight until the
    // content is pulled down.
    PYXRefreshTableHeaderView *header = new PYXRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    HeaderDelegate d;
    PulledList() {
        sv.setContentSize(QSizeF(320, 1000));
        sv.addSubview(header);
        header->setDelegate(&d);
    }
};

class RefreshTest : public ::testing::Test {
protected:
    // Waiting times pass when a test calls advance(), so a check at 0.99 seconds is exact and
    // costs no real time.
    void SetUp() override { fnd::Scheduler::instance().useTestClock(); }
    // With this guard offsets and insets have their final values right after a call. The
    // RefreshAnimated tests do without the fixture because they watch the movement itself.
    wt::InstantAnimations instant;
};

TEST_F(RefreshTest, TailStylesAndTheBottomInset) {
    SongList table(QRectF(0, 0, 320, 400));
    table.setSectionFooterHeight(30);
    table.setTailViewWithStyle(0);
    ASSERT_NE(table.tableFooterView(), nullptr);
    // The footer takes the section footer height of 30, and the spinner sits in its middle at (320
    // / 2, 30 / 2).
    EXPECT_EQ(table.tableFooterView()->frame(), QRectF(0, 0, 320, 30));
    // value(0) gives null for an empty list, so a missing spinner fails the check below and does
    // not crash.
    auto *spinner = qobject_cast<ui::ActivityIndicatorView *>(table.tableFooterView()->subviews().value(0));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->center(), QPointF(160, 15));
    ui::View *footer = table.tableFooterView();
    table.setTailViewWithStyle(2);
    // Style 2 leaves the footer alone: it is the same object, compared by address.
    EXPECT_EQ(table.tableFooterView(), footer);
    table.setTailViewWithStyle(1);
    ASSERT_NE(table.tableFooterView(), nullptr);
    // The footer itself has no height here; the picture in it keeps its own size.
    EXPECT_EQ(table.tableFooterView()->frame().height(), 0);
    auto *end = qobject_cast<ui::ImageView *>(table.tableFooterView()->subviews().value(0));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->frame().width(), 320);
    EXPECT_GT(end->frame().height(), 0);
    table.setTailViewWithStyle(-5);
    EXPECT_EQ(table.tableFooterView(), nullptr);

    table.setContentInset(ui::EdgeInsets{5, 0, 10, 0});
    table.reloadData();
    // Reloading adds 50 to the bottom, 10 + 50 = 60. Setting 10 again and reloading gives 60 once
    // more, so the 50 counts from the inset last set and does not pile up.
    EXPECT_EQ(table.contentInset(), (ui::EdgeInsets{5, 0, 60, 0}));
    table.setContentInset(ui::EdgeInsets{5, 0, 10, 0});
    table.reloadData();
    EXPECT_EQ(table.contentInset().bottom, 60);
    // With the tab bar hidden nothing is added, and a bottom of 0 stays 0.
    table.setHiddenTabBar(true);
    table.setContentInset(ui::EdgeInsets{});
    table.reloadData();
    EXPECT_EQ(table.contentInset().bottom, 0);
}

TEST_F(RefreshTest, ReleaseThresholdAndTheMinimumInterval) {
    PulledList list;
    ui::ScrollView &sv = list.sv;
    PYXRefreshTableHeaderView *header = list.header;
    HeaderDelegate &d = list.d;
    EXPECT_EQ(header->refreshRestrict(), 7);

    // The line is drawn at 65 points: -64.9 does nothing, -65 starts a refresh.
    release(header, &sv, -64.9);
    EXPECT_EQ(d.triggers, 0);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);

    release(header, &sv, -65);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    // Loading holds the list open by 75 points, more than the 65 that start it, until the header
    // is told that the data has arrived.
    EXPECT_EQ(sv.contentInset().top, 75);
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(sv.contentInset().top, 0);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    EXPECT_TRUE(header->lastUpdatedLabel()->text().startsWith(QString::fromUtf8("更新时间: ")));
    // The date reads the Chinese way, as the rest of the app, whatever the machine's language.
    d.last = QDateTime(QDate(2026, 12, 17), QTime(8, 5));
    header->refreshLastUpdatedDate();
    EXPECT_EQ(header->lastUpdatedLabel()->text(), QString::fromUtf8("更新时间: 2026/12/17 08:05"));
    // The whole line is stored, with its label, and not the date alone.
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("PYXRefreshTableView_LastRefresh"),
              header->lastUpdatedLabel()->text());

    // Five seconds later: Loading for one second, the delegate is not told.
    fnd::Scheduler::instance().advance(5);
    // A pull inside the seven seconds looks like a refresh but does not reach the delegate. It
    // closes by itself after one second, without anyone reporting the end.
    release(header, &sv, -80);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    fnd::Scheduler::instance().advance(0.99);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    fnd::Scheduler::instance().advance(0.02);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    EXPECT_EQ(sv.contentInset().top, 0);

    // Seven seconds after the first accepted pull it refreshes again.
    fnd::Scheduler::instance().advance(1);
    release(header, &sv, -80);
    EXPECT_EQ(d.triggers, 2);

    // A delegate that is loading makes a release do nothing.
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    // Ten seconds take the interval out of play, so the loading delegate is what stops the next
    // release.
    fnd::Scheduler::instance().advance(10);
    d.loading = true;
    release(header, &sv, -100);
    EXPECT_EQ(d.triggers, 2);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
}

// A refresh started by the app: the content moves to the open header, the delegate hears of it
// half a second later, and a second one within the minimum interval only shows Loading for a second.
TEST_F(RefreshTest, AutoRefreshOpensTheHeaderAndTriggersAfterHalfASecond) {
    PulledList list;
    list.header->autoRefreshDrag(&list.sv);
    // Offset and state change at once, before the delegate hears anything; it is told between 0.49
    // and 0.51 seconds later.
    EXPECT_EQ(list.sv.contentOffset(), QPointF(0, -75));
    EXPECT_EQ(list.header->state(), PYXRefreshTableHeaderView::Loading);
    fnd::Scheduler::instance().advance(0.49);
    EXPECT_EQ(list.d.triggers, 0);
    fnd::Scheduler::instance().advance(0.02);
    EXPECT_EQ(list.d.triggers, 1);

    list.header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&list.sv);
    // Two seconds are inside the interval of seven, which holds for the app's own refresh as well
    // as for a pull.
    fnd::Scheduler::instance().advance(2);
    list.header->autoRefreshDrag(&list.sv);
    fnd::Scheduler::instance().advance(0.99);
    EXPECT_EQ(list.header->state(), PYXRefreshTableHeaderView::Loading);
    fnd::Scheduler::instance().advance(0.02);
    EXPECT_EQ(list.header->state(), PYXRefreshTableHeaderView::Normal);
    EXPECT_EQ(list.d.triggers, 1);
}

TEST_F(RefreshTest, RestrictZeroAndTheDesignatedInitialiser) {
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    // This constructor takes picture and colour, leaves the interval at 0 and, given an empty
    // frame, sizes the header by its background picture and puts it just above the content.
    auto *header = new PYXRefreshTableHeaderView(QRectF(), "blueArrow.png", Qt::gray);
    sv.addSubview(header);
    EXPECT_EQ(header->refreshRestrict(), 0);
    const ui::Image bg = ui::Image::named("widgets/pyxPullRefreshBackground.png");
    EXPECT_EQ(header->frame(), QRectF(0, -bg.size().height(), bg.size().width(), bg.size().height()));
    HeaderDelegate d;
    header->setDelegate(&d);
    // With releases half a second apart, a seven-second interval would let one of the three
    // through; at 0 all three count. Loading is ended in each round before the next release.
    for (int i = 0; i < 3; ++i) {
        release(header, &sv, -70);
        header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
        fnd::Scheduler::instance().advance(0.5);
    }
    EXPECT_EQ(d.triggers, 3);
    // Installing it in a table runs the plain initialiser again: the default arrow and colour.
    header->reinitWithFrame(QRectF(0, -150, 320, 150));
    EXPECT_EQ(header->arrowView()->image().name(), "blueArrow.png");
    EXPECT_EQ(header->statusLabel()->textColor(), QColor(126, 116, 144));
    EXPECT_EQ(header->lastUpdatedLabel()->textColor(), QColor(126, 116, 144));
    EXPECT_EQ(header->refreshRestrict(), 7);
}

TEST_F(RefreshTest, CircleHeaderAsksAndTellsWithItself) {
    struct CircleDelegate : QObject, PYXRefreshTableHeaderDelegate {
        // Both pairs of methods write to the same list, so a call through either type shows up,
        // and the entries stand in the order of the calls.
        QList<void *> senders;
        void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *h) override { senders << h; }
        bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *h) override { senders << h; return false; }
        void pyxRefreshTableHeaderDidTriggerRefresh(PYXSimpleRefreshTableHeaderView *h) override { senders << h; }
        bool pyxRefreshTableHeaderDataSourceIsLoading(PYXSimpleRefreshTableHeaderView *h) override { senders << h; return false; }
    } d;
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    auto *header = new PYXSimpleRefreshTableHeaderView(QRectF(0, -460, 320, 460));
    sv.addSubview(header);
    header->setDelegate(&d);
    sv.setContentOffset(QPointF(0, -80));
    header->pyxRefreshScrollViewDidEndDragging(&sv);
    ASSERT_EQ(d.senders.size(), 2);   // asked whether loading, then told to refresh
    EXPECT_EQ(d.senders[0], header);
    EXPECT_EQ(d.senders[1], header);
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
}

TEST_F(RefreshTest, DragStatesFollowTheOffset) {
    ui::Window window(QRectF(0, 0, 320, 480));
    auto *table = new SongList(QRectF(0, 0, 320, 480));
    window.addSubview(table);
    for (int i = 0; i < 30; ++i)
        table->sourceDatas << QString::fromUtf8("第 %1 首歌").arg(i + 1);
    table->reloadData();
    auto *header = new PYXHatRefreshTableHeaderView;
    HeaderDelegate d;
    header->setDelegate(&d);
    table->setPyxView(header);
    table->setPyxView(header);   // the same header again changes nothing
    EXPECT_EQ(header->superview(), table);

    window.touchDown(QPointF(160, 100));
    window.touchMove(QPointF(160, 140));
    window.touchMove(QPointF(160, 180));
    // The rest needs a drag in progress; the offsets are then set by hand to hit exact values.
    ASSERT_TRUE(table->isDragging());
    // Past 65 points the header asks for the release; back at 30 it returns to Normal.
    table->setContentOffset(QPointF(0, -70));
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Pulling);
    EXPECT_EQ(header->statusLabel()->text(), QString::fromUtf8("松开即可刷新"));
    wt::saveGallery(table, "refresh_header_pulling");
    table->setContentOffset(QPointF(0, -30));
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    d.loading = true;
    // While the delegate is loading, even 90 points do not turn the header to Pulling.
    table->setContentOffset(QPointF(0, -90));
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    d.loading = false;
    // One point further, so that there is a new scroll for the header to judge after the
    // delegate's answer has changed.
    table->setContentOffset(QPointF(0, -91));
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Pulling);
    window.cancelTouch();

    // A new header replaces the old one in the view hierarchy.
    QPointer<PYXHatRefreshTableHeaderView> old(header);
    auto *second = new PYXHatRefreshTableHeaderView;
    table->setPyxView(second);
    EXPECT_TRUE(old.isNull() || old->superview() == nullptr);
    EXPECT_EQ(second->superview(), table);
    EXPECT_EQ(second->state(), PYXRefreshTableHeaderView::Normal);
}

TEST_F(RefreshTest, HatHeaderClosesAfterATenthAndKeepsSevenSeconds) {
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    auto *header = new PYXHatRefreshTableHeaderView;
    header->setRefreshRestrict(0);   // the hat header keeps its own fixed interval
    sv.addSubview(header);
    HeaderDelegate d;
    header->setDelegate(&d);
    release(header, &sv, -65);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(sv.contentInset().top, 75);
    // The hat header stays Loading for a tenth of a second after it is told of the end, and then
    // closes.
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    fnd::Scheduler::instance().advance(0.1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    EXPECT_EQ(sv.contentInset().top, 0);
    fnd::Scheduler::instance().advance(3);
    // This release comes 3.1 seconds after the accepted pull and is refused. Another 1.1 and 3
    // seconds make 7.2, and the next one passes.
    release(header, &sv, -65);
    EXPECT_EQ(d.triggers, 1);
    fnd::Scheduler::instance().advance(1.1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
    fnd::Scheduler::instance().advance(3);
    release(header, &sv, -65);
    EXPECT_EQ(d.triggers, 2);
}

TEST_F(RefreshTest, SubHeaderShowsItsOwnLayer) {
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    auto *header = new PYXSubRefreshTableHeaderView;
    sv.addSubview(header);
    HeaderDelegate d;
    header->setDelegate(&d);
    release(header, &sv, -70);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    ASSERT_NE(header->panel(), nullptr);
    EXPECT_EQ(header->panel()->frame(), header->bounds());
}

TEST_F(RefreshTest, MoreTailTriggersSixtyFivePastTheEnd) {
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    sv.setContentSize(QSizeF(320, 1000));
    auto *tail = new PYXMoreTableTailView(QRectF(0, 1000, 320, 150));
    sv.addSubview(tail);
    struct More : QObject, PYXMoreTableTailDelegate {
        int triggers = 0;
        void pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *) override { ++triggers; }
        bool pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *) override { return false; }
    } d;
    tail->setDelegate(&d);
    // The list ends at 1000 - 400 = 600, and offsets beyond that are the pull past the end. 64 is
    // too little and 65 starts loading, the same distance as at the top.
    sv.setContentOffset(QPointF(0, 600 + 64));
    tail->pyxMoreScrollViewDidEndDragging(&sv);
    EXPECT_EQ(d.triggers, 0);
    sv.setContentOffset(QPointF(0, 600 + 65));
    tail->pyxMoreScrollViewDidEndDragging(&sv);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(tail->state(), PYXMoreTableTailView::Loading);
    EXPECT_EQ(sv.contentInset().bottom, 60);
    // While loading, the inset follows the scroll: 30 points past the end leave an inset of 30
    // instead of 60.
    sv.setContentOffset(QPointF(0, 600 + 30));
    tail->pyxMoreScrollViewDidScroll(&sv);
    EXPECT_EQ(sv.contentInset().bottom, 30);
    tail->pyxMoreScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(sv.contentInset(), ui::EdgeInsets{});
    EXPECT_EQ(tail->statusLabel()->text(), QString::fromUtf8("上拉可以加载更多"));
}

TEST_F(RefreshTest, CircleHeaderTurnsWhileLoading) {
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    auto *header = new PYXSimpleRefreshTableHeaderView(QRectF(0, -460, 320, 460));
    sv.addSubview(header);
    HeaderDelegate d;
    header->setDelegate(&d);
    sv.setContentOffset(QPointF(0, -80));
    // The scroll is reported before the release, as in a real drag; the way the circle turns later
    // on comes from this pull.
    header->pyxRefreshScrollViewDidScroll(&sv);
    header->pyxRefreshScrollViewDidEndDragging(&sv);
    EXPECT_EQ(d.triggers, 1);
    EXPECT_TRUE(header->timerRunning());
    // The counter belongs to the class and not to one header, so it is compared with its value
    // before and not with 0.
    const int before = PYXSimpleRefreshTableHeaderView::rotationCounter();
    fnd::Scheduler::instance().advance(0.18);
    EXPECT_GT(PYXSimpleRefreshTableHeaderView::rotationCounter(), before);   // pulled down: same way on
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_FALSE(header->timerRunning());
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Normal);
}

TEST_F(RefreshTest, ManageTableInsetsForTheKeyboard) {
    ManageTableView table(QRectF(0, 0, 320, 480));
    struct Rows : QObject, ui::TableViewDataSource {
        int numberOfRowsInSection(ui::TableView *, int) override { return 20; }
        ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override {
            return new ui::TableViewCell;
        }
    } rows;
    table.setDataSource(&rows);
    table.reloadData();
    // The table keeps the row in currentIndex, and row 5 is still at the top once the keyboard has
    // come up.
    table.scrollToRowAtIndexPath(ui::IndexPath::make(5, 0), ui::TableView::ScrollPositionTop, false);
    EXPECT_EQ(table.currentIndex, ui::IndexPath::make(5, 0));
    table.addKeybordNotification();
    fnd::Value info = fnd::Value::dictionary();
    // The keyboard covers the lowest 480 - 264 = 216 points of the table, which becomes the bottom
    // inset.
    info.set(ui::kKeyboardFrameEndKey, ui::valueFromRect(QRectF(0, 264, 320, 216)));
    fnd::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification, nullptr, info);
    EXPECT_EQ(table.contentInset(), (ui::EdgeInsets{0, 0, 216, 0}));
    EXPECT_EQ(table.contentOffset().y(), table.rectForRowAtIndexPath(ui::IndexPath::make(5, 0)).y());
    fnd::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    EXPECT_EQ(table.contentInset(), ui::EdgeInsets{});
    table.removeKeybordNotification();
    // The same message as before, which now has to go unheard.
    fnd::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification, nullptr, info);
    EXPECT_EQ(table.contentInset(), ui::EdgeInsets{});
}

TEST_F(RefreshTest, InsetChangesBringTheContentIntoTheNewRange) {
    PulledList list;
    ui::ScrollView &sv = list.sv;
    PYXRefreshTableHeaderView *header = list.header;
    // Released further than the loading inset: the content settles on it; finished: back to 0.
    release(header, &sv, -90);
    EXPECT_EQ(sv.contentInset().top, 75);
    // Released at -90, the content goes back to -75, the edge of the new inset, and to 0 once the
    // inset closes. Without this step it would be left outside the range the insets allow.
    EXPECT_EQ(sv.contentOffset().y(), -75);
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(sv.contentOffset().y(), 0);

    // The load-more tail closes the same way past the end of the content.
    PYXMoreTableTailView tail(QRectF(0, 1000, 320, 60));
    sv.setContentOffset(QPointF(0, 600 + 70));
    tail.pyxMoreScrollViewDidEndDragging(&sv);
    EXPECT_EQ(sv.contentInset().bottom, 60);
    EXPECT_EQ(sv.contentOffset().y(), 660);
    tail.pyxMoreScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(sv.contentOffset().y(), 600);
}

TEST(RefreshAnimated, HeaderClosesOverTimeWhileTheInsetReadsFinal) {
    fnd::Scheduler::instance().useTestClock();
    // Instant animations would put the content at 0 at once and leave nothing to watch.
    ASSERT_FALSE(ui::View::animationsInstant());
    PulledList list;
    ui::ScrollView &sv = list.sv;
    PYXRefreshTableHeaderView *header = list.header;
    // At -75 the content already stands at the edge of the loading inset, so the closing starts
    // from rest.
    sv.setContentOffset(QPointF(0, -75));
    header->pyxRefreshScrollViewDidEndDragging(&sv);
    ASSERT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(&sv);
    EXPECT_EQ(sv.contentInset().top, 0);            // the model value at once
    EXPECT_LT(sv.contentOffset().y(), -70);         // the content has not jumped
    // The movement runs in real time and not on the test clock, so this waits and does not
    // advance.
    EXPECT_TRUE(sv::test::waitUntil([&] { return sv.contentOffset().y() == 0; }, 3));
}

// Leaving Pulling for Normal turns the arrow back over 0.18 s, on the header and on the tail.
TEST(RefreshAnimated, ArrowsTurnBackWhenThePullIsUndone) {
    fnd::Scheduler::instance().useTestClock();
    ASSERT_FALSE(ui::View::animationsInstant());
    ui::ScrollView sv(QRectF(0, 0, 320, 400));
    auto *header = new PYXRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    auto *tail = new PYXMoreTableTailView(QRectF(0, 1000, 320, 480));
    sv.addSubview(header);
    sv.addSubview(tail);
    // m11 is the cosine of the turn: 1 when upright, -1 after half a turn. The limit of 0.99
    // leaves room for rounding.
    const auto turned = [](ui::ImageView *arrow) { return arrow->presentationTransform().m11() < -0.99; };
    const auto upright = [](ui::ImageView *arrow) { return arrow->presentationTransform().m11() > 0.99; };
    header->setState(PYXRefreshTableHeaderView::Pulling);
    tail->setState(PYXMoreTableTailView::Pulling);
    ui::ImageView *arrows[] = {header->arrowView(), tail->arrowView()};
    // The arrows have to finish turning first, or the way back would start somewhere in between.
    for (ui::ImageView *arrow : arrows)
        ASSERT_TRUE(sv::test::waitUntil([&] { return turned(arrow); }, 3));
    header->setState(PYXRefreshTableHeaderView::Normal);
    tail->setState(PYXMoreTableTailView::Normal);
    // Model and picture disagree while an arrow turns: transform() already holds the end,
    // presentationTransform() what is on screen.
    for (ui::ImageView *arrow : arrows) {
        EXPECT_TRUE(arrow->transform().isIdentity());   // the model value at once
        EXPECT_FALSE(upright(arrow));                     // the picture still turning
        EXPECT_FALSE(arrow->isHidden());
    }
    for (ui::ImageView *arrow : arrows)
        EXPECT_TRUE(sv::test::waitUntil([&] { return upright(arrow); }, 3));
    // Normal from Loading shows the arrow upright at once.
    header->setState(PYXRefreshTableHeaderView::Loading);
    header->setState(PYXRefreshTableHeaderView::Normal);
    EXPECT_TRUE(upright(header->arrowView()));
}

// The app's own refresh moves the content over half a second at an even pace.
TEST(RefreshAnimated, AutoRefreshMovesTheContentLinearlyOverHalfASecond) {
    fnd::Scheduler::instance().useTestClock();
    ASSERT_FALSE(ui::View::animationsInstant());
    PulledList list;
    list.header->autoRefreshDrag(&list.sv);
    // The animation is a child of the scroll view, so findChild reaches it; it is looked up right
    // after the start, while it is still running.
    QVariantAnimation *move = list.sv.findChild<QVariantAnimation *>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->duration(), 500);
    EXPECT_EQ(move->easingCurve().type(), QEasingCurve::Linear);
    EXPECT_TRUE(sv::test::waitUntil([&] { return list.sv.contentOffset().y() == -75; }, 5));
}

TEST(RefreshAnimated, ReleasedListStaysOpenWhileLoading) {
    // A real pull and release: the list must settle with the header showing, not bounce shut.
    fnd::Scheduler::instance().useTestClock();
    ui::Window window(QRectF(0, 0, 320, 480));
    auto *table = new SongList(QRectF(0, 0, 320, 480));
    window.addSubview(table);
    for (int i = 0; i < 30; ++i)
        table->sourceDatas << QString::number(i + 1);
    table->reloadData();
    auto *header = new PYXHatRefreshTableHeaderView;
    HeaderDelegate d;
    header->setDelegate(&d);
    table->setPyxView(header);

    window.touchDown(QPointF(160, 100));
    // Ten moves of 20 points, 200 in all, with short pauses so that they are spread over time like
    // a finger's.
    for (int y = 120; y <= 300; y += 20) {
        window.touchMove(QPointF(160, y));
        QTest::qWait(10);
    }
    QTest::qWait(150);   // hold still so the release has no speed
    // The pull is checked before the finger lifts: short of 65 points no refresh would start and
    // the checks below would say nothing.
    ASSERT_LT(table->contentOffset().y(), -65);
    window.touchUp(QPointF(160, 300));
    EXPECT_EQ(d.triggers, 1);
    EXPECT_EQ(header->state(), PYXRefreshTableHeaderView::Loading);
    // Two readings 50 milliseconds apart with the same offset and no deceleration count as
    // standing still.
    auto settled = [&] {
        const double y = table->contentOffset().y();
        QTest::qWait(50);
        return !table->isDecelerating() && table->contentOffset().y() == y;
    };
    ASSERT_TRUE(sv::test::waitUntil(settled, 3));
    // A list that had bounced shut would stand at 0 here.
    EXPECT_LE(table->contentOffset().y(), -60);

    header->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
    fnd::Scheduler::instance().advance(0.1);   // the hat header closes a tenth later
    // The close animates: wait for where it ends, since a busy machine can leave a frame unchanged.
    EXPECT_TRUE(sv::test::waitUntil([&] { return table->contentOffset().y() == 0; }, 3));
    EXPECT_EQ(table->contentOffset().y(), 0);
}

// screen starts as null, so one object can play a delegate without a screen first and one with a
// screen later.
struct HostingList : QObject, KTableDelegate {
    ui::ViewController *screen = nullptr;
    bool needMore(ui::TableView *) override { return false; }
    void doMore(ui::TableView *) override {}
    ui::ViewController *viewController() override { return screen; }
};

TEST_F(RefreshTest, HideSelfTabBarAsksTheHostingScreen) {
    QList<bool> asked;
    QObject observer;
    // The handler writes to a local list, so the observer is removed at the end; a later message
    // would otherwise reach a list that no longer exists.
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, "hideTabBar", [&](const fnd::Notification &n) {
        asked << n.userInfo.toBool();
    });
    TableViewPyx table(QRectF(0, 0, 320, 400));
    table.hideSelfTabBar(true);   // no kdelegate: nobody asked
    HostingList host;
    table.setKdelegate(&host);
    table.hideSelfTabBar(true);   // a kdelegate without a screen: nobody asked
    ui::ViewController screen;
    host.screen = &screen;
    table.hideSelfTabBar(true);
    table.hideSelfTabBar(false);
    // Four calls leave two entries, in the order of the last two calls, each carrying the flag it
    // was given.
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(RefreshTest, KPyxTableNeverRefreshes) {
    KPyxTableView table(QRectF(0, 0, 320, 480));
    ASSERT_NE(table.refreshHeaderView(), nullptr);
    // The table is the delegate of its own header.
    EXPECT_EQ(table.refreshHeaderView()->delegate(), &table);
    // 100 points are well past the 65 that start the other headers, yet the state stays Normal.
    release(table.refreshHeaderView(), &table, -100);
    EXPECT_EQ(table.refreshHeaderView()->state(), PYXRefreshTableHeaderView::Normal);
}

}  // namespace
