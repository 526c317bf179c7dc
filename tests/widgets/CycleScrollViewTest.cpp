// The banner carousel: endless wrapping with three page views, the 5-second advance on the test
// clock, taps on the current page, and a data source that empties or goes away.
#include "RQPageControl.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "WidgetTestSupport.h"
#include "Window.h"
#include "ZMCycleScrollView.h"

#include <QObject>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The carousel is run on a scheduler clock that the tests move by hand, with Pages as both its
// data source and its delegate. Each page carries the tag 100 + index, and shown() turns the tags
// of the current views back into indices, so a test can read which page lies left, in the middle
// and right. A change of page is made by moving the scroll offset, by advancing the clock or by
// reloading after count has changed.
struct Pages : QObject, ZMCycleScrollViewDatasource, ZMCycleScrollViewDelegate {
    int count = 3;
    int asked = 0;
    QList<int> clicks;
    int numberOfPages() override { return count; }
    ui::View *pageAtIndex(int index) override {
        ++asked;
        auto *page = new ui::View(QRectF(0, 0, 320, 72));
        page->setTag(100 + index);
        page->setBackgroundColor(QColor::fromHsv(index * 90 % 360, 120, 230));
        return page;
    }
    void didClickPage(ZMCycleScrollView *, int index) override { clicks << index; }
};

struct Carousel : ::testing::Test {
    wt::InstantAnimations instant;
    ui::Window window{QRectF(0, 0, 320, 100)};
    // Held by pointer so that a test can destroy the source while the carousel lives on.
    std::unique_ptr<Pages> pages = std::make_unique<Pages>();
    ZMCycleScrollView *carousel = nullptr;
    void SetUp() override {
        // The test clock has to be in place before the carousel exists, so that no advance is
        // timed by the real one. The scheduler is shared, which is why TearDown() switches it
        // back.
        fnd::Scheduler::instance().useTestClock(1000);
        carousel = new ZMCycleScrollView(QRectF(0, 0, 320, 72));
        window.addSubview(carousel);
        carousel->setDatasource(pages.get());
        carousel->setDelegate(pages.get());
    }
    void TearDown() override { fnd::Scheduler::instance().useRealClock(); }
    QList<int> shown() const {
        QList<int> tags;
        for (ui::View *v : carousel->curViews())
            tags << v->tag() - 100;
        return tags;
    }
    int pageViewsInScroll() const {
        int n = 0;
        // Only tagged pages count, so other subviews do not matter, while an old page left behind
        // after a change would raise the number above three.
        for (ui::View *v : carousel->scrollView()->subviews())
            n += v->tag() >= 100 ? 1 : 0;
        return n;
    }
    void scrollTo(double x) { carousel->scrollView()->setContentOffset(QPointF(x, 0)); }
};

TEST_F(Carousel, WrapsBothWaysWithThreeViews) {
    carousel->setIsPageControlHidden(true);
    carousel->reloadData();
    EXPECT_TRUE(carousel->pageControl()->isHidden());
    carousel->setIsPageControlHidden(false);
    carousel->reloadData();
    EXPECT_FALSE(carousel->pageControl()->isHidden());
    EXPECT_EQ(carousel->totalPages(), 3);
    // The current page is in the middle: page 0 has the last page, 2, on its left and page 1 on
    // its right.
    EXPECT_EQ(shown(), (QList<int>{2, 0, 1}));
    EXPECT_EQ(carousel->scrollView()->contentOffset().x(), 320);
    EXPECT_EQ(carousel->curViews().at(2)->frame().x(), 640);

    // Each step starts where the one before ended. An offset of 640 goes one page on, so three of
    // them lead from 0 to 1, 2 and round to 0. Offsets of 0 and -5 go one page back, to 2 and then
    // 1, and 320 is the resting place and changes nothing.
    const struct {
        double offset;
        int page;
        QList<int> views;
    } steps[] = {{640, 1, {0, 1, 2}}, {640, 2, {1, 2, 0}}, {640, 0, {2, 0, 1}}, {0, 2, {1, 2, 0}}, {-5, 1, {0, 1, 2}}, {320, 1, {0, 1, 2}}};
    for (const auto &s : steps) {
        scrollTo(s.offset);
        EXPECT_EQ(carousel->currentPage(), s.page) << s.offset;
        EXPECT_EQ(shown(), s.views);
        // The offset returns to the middle after each change, which is what lets the same 640
        // count as a new move in the next step.
        EXPECT_EQ(carousel->scrollView()->contentOffset().x(), 320);
        EXPECT_EQ(pageViewsInScroll(), 3);
    }
    wt::saveGallery(carousel, "cycle_scroll_view");
}

TEST_F(Carousel, AdvancesEveryFiveSecondsOnlyWithTwoPagesOrMore) {
    carousel->reloadData();
    fnd::Scheduler::instance().advance(4.9);
    EXPECT_EQ(carousel->currentPage(), 0);
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_EQ(carousel->currentPage(), 1);
    // A finger's page change re-arms the advance.
    fnd::Scheduler::instance().advance(3);
    // This comes 3 seconds after the check at 5.1. Three seconds later the clock is at 11.1, past
    // the 10 at which an advance that had not been re-armed would have come, and the page is still
    // 2. Another 2.1 make 5.1 since the scroll, and page 2 wraps to 0.
    scrollTo(640);
    EXPECT_EQ(carousel->currentPage(), 2);
    fnd::Scheduler::instance().advance(3);
    EXPECT_EQ(carousel->currentPage(), 2);
    fnd::Scheduler::instance().advance(2.1);
    EXPECT_EQ(carousel->currentPage(), 0);

    pages->count = 1;
    carousel->reloadData();
    EXPECT_FALSE(carousel->scrollView()->isScrollEnabled());
    // With a single page all three places are filled with page 0.
    EXPECT_EQ(shown(), (QList<int>{0, 0, 0}));
    fnd::Scheduler::instance().advance(20);
    EXPECT_EQ(carousel->currentPage(), 0);
}

TEST_F(Carousel, NoPagesKeepsWhatIsShownAndStopsAdvancing) {
    carousel->reloadData();
    scrollTo(640);
    ASSERT_EQ(carousel->currentPage(), 1);
    pages->count = 0;
    const int asked = pages->asked;
    carousel->reloadData();
    fnd::Scheduler::instance().advance(20);
    // Neither the reload nor the 20 seconds, four intervals long, asked for a page, so the views
    // of page 1 stay as they were.
    EXPECT_EQ(pages->asked, asked);
    EXPECT_EQ(shown(), (QList<int>{0, 1, 2}));
    // Fewer pages than the current index start again at the first.
    pages->count = 1;
    carousel->reloadData();
    EXPECT_EQ(carousel->currentPage(), 0);
    EXPECT_EQ(shown(), (QList<int>{0, 0, 0}));
}

TEST_F(Carousel, TapsReportTheCurrentPageAndAGoneSourceIsNotAsked) {
    carousel->reloadData();
    scrollTo(640);
    window.touchDown(QPointF(160, 30));
    window.touchUp(QPointF(160, 30));
    EXPECT_EQ(pages->clicks, (QList<int>{1}));

    auto *replacement = new ui::View(QRectF(0, 0, 320, 72));
    replacement->setTag(177);
    // Only the current page can be replaced. Page 1 is current, so index 2 is ignored although
    // that page is among the three views.
    carousel->setViewContent(replacement, 2);
    EXPECT_EQ(shown(), (QList<int>{0, 1, 2}));
    carousel->setViewContent(replacement, 1);
    // The replacement has the tag 177, which shown() reports as 177 - 100 = 77.
    EXPECT_EQ(shown(), (QList<int>{0, 77, 2}));
    EXPECT_EQ(replacement->frame().x(), 320);
    window.touchDown(QPointF(160, 30));
    window.touchUp(QPointF(160, 30));
    // The replacement answers a tap as the page it stands for, so index 1 is reported a second
    // time.
    EXPECT_EQ(pages->clicks, (QList<int>{1, 1}));

    // From here the clock, a scroll and a tap all run without a source or delegate, and none of
    // them may reach the destroyed object. The page count stays at the 3 read earlier.
    pages.reset();
    fnd::Scheduler::instance().advance(6);
    scrollTo(640);
    window.touchDown(QPointF(160, 30));
    window.touchUp(QPointF(160, 30));
    EXPECT_EQ(carousel->totalPages(), 3);
}

}  // namespace
