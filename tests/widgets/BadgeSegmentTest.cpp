// Badges, the group view and the segment control: geometry, selection and badge taps.
#include "Button.h"
#include "GroupView.h"
#include "KUISegmentControlView.h"
#include "ImageView.h"
#include "Label.h"
#include "UIBadgeView.h"
#include "UIBadgeView2.h"
#include "UIViewBadgeView.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace {

// These tests drive the badges, the keyed group view and the segment control mostly by direct
// calls, and add a window only where a touch has to find its view by position. tap() sends a touch
// down and up at one point in window coordinates. Two recording delegates turn callbacks into
// counts and lists, which the tests compare with the state of the controls. Text widths depend on
// the font, so badge sizes are checked against textWidth(), while the other geometry uses fixed
// numbers.
void tap(ui::Window &w, const QPointF &p) {
    w.touchDown(p);
    w.touchUp(p);
}

struct Listener : QObject, KUISegmentControlViewDelegate {
    int calls = 0;
    int lastIndex = -1;
    void onSegmentClick(KUISegmentControlView *c) override {
        ++calls;
        // Read inside the callback, so lastIndex also proves that the control had changed its
        // selection before it told the delegate.
        lastIndex = c->selectedSegmentIndex();
    }
};

QList<KUISegment> threeItems() {
    QList<KUISegment> items;
    const char *titles[] = {"作品", "消息", "好友"};
    for (const char *t : titles) {
        KUISegment s;
        // The titles are not ASCII, so their bytes have to be decoded as UTF-8 to give the right
        // characters.
        s.title = QString::fromUtf8(t);
        s.defaultTitleColor = QColor(90, 90, 90);
        s.selectedTitleColor = QColor(230, 60, 90);
        items << s;
    }
    return items;
}

TEST(Badge, WidthFollowsTextAndShowBadgeReusesTheBadge) {
    UIBadgeView badge(QRectF(0, 0, 40, 20));
    badge.setBadgeString("5");
    // The badge is 16 points wider than its text, and the cast drops any fraction because width()
    // is compared as a whole number. The empty string below leaves the 16 alone.
    EXPECT_EQ(badge.width(), unsigned(badge.textWidth() + 16));
    // The pill keeps the fraction of the text width, hence the tolerance. It is 13 - 4 = 9 points
    // wider than the text, which is the 9 expected for an empty string.
    EXPECT_NEAR(badge.pillRect().width(), badge.textWidth() + 13 - 4, 1e-9);
    badge.setBadgeString("");
    EXPECT_EQ(badge.width(), 16u);
    EXPECT_EQ(badge.pillRect().width(), 9);

    ui::View host(QRectF(0, 0, 100, 40));
    host.setBackgroundColor(QColor(240, 240, 240));
    badgeView::showBadgeView(&host, "3", QRectF(60, 5, 40, 20));
    badgeView::showBadgeView(&host, "12", QRectF(10, 5, 40, 20));
    // The second call finds the badge the host already has: its text goes from 3 to 12, but its
    // frame keeps the x of 60 from the first call and not the 10 passed second.
    ASSERT_EQ(badgeView::badgesOf(&host).size(), 1);
    EXPECT_EQ(badgeView::badgesOf(&host).first()->badgeString(), "12");
    EXPECT_EQ(badgeView::badgesOf(&host).first()->frame(), QRectF(60, 5, 40, 20));
    EXPECT_FALSE(badgeView::badgesOf(&host).first()->isUserInteractionEnabled());
    wt::saveGallery(&host, "badge");
    // The host must have no badge before the next part. A badge left at x 60 would be reused
    // there, and the position check could not show where that form places a new one.
    badgeView::hideBadgeView(&host);
    EXPECT_TRUE(badgeView::badgesOf(&host).isEmpty());

    // The chat views' form ignores the rectangle it is given and updates the same badge.
    badgeView::showBadgeViewBadgeString(&host, QRectF(1, 2, 3, 4), "7");
    badgeView::showBadgeViewBadgeString(&host, QRectF(), "8");
    ASSERT_EQ(badgeView::badgesOf(&host).size(), 1);
    EXPECT_EQ(badgeView::badgesOf(&host).first()->badgeString(), "8");
    // On the host of 100 by 40 the badge starts 30 points from the right edge, and its height of
    // 20 leaves 10 points above and below it.
    EXPECT_EQ(badgeView::badgesOf(&host).first()->frame().topLeft(), QPointF(70, 10));
    EXPECT_EQ(badgeView::badgesOf(&host).first()->frame().height(), 20);
}

struct BadgeTaps : QObject, UIBadgeViewDelegate {
    QList<ui::View *> tabs, clicks;
    bool answersSelectedTab = true;
    // The answer decides whether the badge goes on to onClick. The view is recorded only when the
    // answer is true, so the second tap, answered with false, adds nothing to tabs and shows up in
    // clicks alone.
    bool selectedTab(ui::View *v) override {
        if (answersSelectedTab)
            tabs << v;
        return answersSelectedTab;
    }
    bool onClick(ui::View *v) override {
        clicks << v;
        return true;
    }
};

TEST(Badge, PictureBadgeShowsItsNumberOverTheTipsPicture) {
    ui::Window window(QRectF(0, 0, 320, 100));
    window.setBackgroundColor(Qt::white);
    auto *host = new ui::View(QRectF(100, 20, 80, 40));
    window.addSubview(host);
    auto *badge = new UIBadgeView2(QRectF(10, 5, 30, 20));
    host->addSubview(badge);
    // The label covers the badge (not the badge's rectangle in its superview, which would push
    // the number off the picture); the stretched picture lies behind it.
    ui::Label *label = badge->notificationNumberLabel();
    EXPECT_EQ(label->frame(), QRectF(0, 0, 30, 20));
    EXPECT_EQ(label->textColor(), QColor(Qt::white));
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    // Subviews are drawn in list order, so index 0 is the one at the back. value() gives null for
    // a missing index, which lets the assertion below fail cleanly where operator[] would read
    // outside the list.
    auto *picture = qobject_cast<ui::ImageView *>(badge->subviews().value(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->frame(), QRectF(0, 0, 30, 20));
    EXPECT_EQ(badge->subviews().value(1), label);
    badge->setNumberString("7");
    EXPECT_EQ(badge->numberString(), "7");
    EXPECT_EQ(label->text(), "7");

    // Taps: selectedTab first, else onClick, both with the badge's superview.
    BadgeTaps taps;
    badge->setDelegate(&taps);
    // The host starts at (100, 20) and the badge at (10, 5) inside it, so the badge covers x 110
    // to 140 and y 25 to 45 in the window. This point lies 5 points inside its top left corner.
    tap(window, QPointF(115, 30));
    EXPECT_EQ(taps.tabs, QList<ui::View *>{host});
    taps.answersSelectedTab = false;
    tap(window, QPointF(115, 30));
    EXPECT_EQ(taps.clicks, QList<ui::View *>{host});
    wt::saveGallery(&window, "badge_picture");
}

TEST(GroupView, ShowsOneKeyedViewAtATime) {
    GroupView group(QRectF(0, 0, 320, 400));
    auto *a = new ui::View, *b = new ui::View;
    group.setView(a, "a");
    group.setView(b, "b");
    // Adding a view under a new key also brings it forward, so b hides a without a call to
    // bringKeyViewToFront. Both views were made without a frame and b has taken the group's full
    // size.
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(b->frame(), QRectF(0, 0, 320, 400));
    group.bringKeyViewToFront("a");
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    group.removeViewWithKey("a");
    EXPECT_EQ(group.subviewWithKey("a"), nullptr);
    // Removing a key only ends the lookup. The view itself stays a subview of the group, so code
    // that wants it gone from the screen has to remove it separately.
    EXPECT_EQ(a->superview(), &group);
}

TEST(Segment, ButtonsSplitTheWidthMinusTheGap) {
    KUISegmentControlView seg(QRectF(0, 0, 320, 40));
    seg.setItems(threeItems());
    seg.setGap(11);
    seg.setup();
    ASSERT_EQ(seg.buttons().size(), 3);
    // The numbers fit a third of 320 cut to a whole 106, with the gap of 11 taken off on both
    // sides. The width is 106 - 22 = 84 and x is i * 106 + 11, so neighbouring buttons stand 22
    // points apart.
    const double xs[] = {11, 117, 223};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seg.buttons()[i]->frame(), QRectF(xs[i], 0, 84, 40));
        EXPECT_EQ(seg.buttons()[i]->tag(), i);
    }
    EXPECT_EQ(seg.numberOfSegments(), 3);
    EXPECT_EQ(seg.selectedSegmentIndex(), 0);
}

TEST(Segment, SelectionTellsTheDelegateAndOutOfRangeDoesNothing) {
    ui::Window window(QRectF(0, 0, 320, 100));
    auto *seg = new KUISegmentControlView(QRectF(0, 20, 320, 40));
    seg->setItems(threeItems());
    seg->setup();
    window.addSubview(seg);
    Listener listener;
    // Attached after setup(), so a callback made while the buttons are built could not disturb the
    // counts below.
    seg->setDelegate(&listener);

    // With three segments the valid indices are 0 to 2, and these are the nearest values on either
    // side.
    for (int bad : {-1, 3}) {
        seg->setSelectedSegmentIndex(bad);
        EXPECT_EQ(listener.calls, 0);
        EXPECT_EQ(seg->selectedSegmentIndex(), 0);
    }
    seg->setSelectedSegmentIndex(2);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.lastIndex, 2);
    // The selection is shown through the title colour of the normal state, so the control has to
    // rewrite that colour on the button it leaves as well as on the one it selects.
    EXPECT_EQ(seg->buttons()[2]->titleColorForState(ui::ControlStateNormal), QColor(230, 60, 90));
    EXPECT_EQ(seg->buttons()[0]->titleColorForState(ui::ControlStateNormal), QColor(90, 90, 90));

    // The control covers y 20 to 60 in the window, so this is its centre and falls on the middle
    // segment, index 1.
    tap(window, QPointF(160, 40));
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    wt::saveGallery(seg, "segment");
}

TEST(Segment, BadgesSitAtTheRightEdgeAndSelectTheirSegment) {
    KUISegmentControlView seg(QRectF(0, 0, 320, 40));
    seg.setItems(threeItems());
    seg.setup();
    Listener listener;
    seg.setDelegate(&listener);
    ui::Button *b0 = seg.buttons()[0];
    seg.setBadge(0, "7");
    ASSERT_EQ(badgeView::badgesOf(b0).size(), 1);
    // The distance from the right edge grows with the text: 20 points for one character here, 28
    // for the two characters of "12" below.
    EXPECT_EQ(badgeView::badgesOf(b0).first()->frame().x(), b0->width() - 20);
    seg.setBadge(0, "");
    // An empty string is ignored and the old number stays. Only cleanBadge() takes the badge away,
    // as the end of the test shows.
    EXPECT_EQ(badgeView::badgesOf(b0).first()->badgeString(), "7");
    seg.setBadge(1, "12");
    EXPECT_EQ(badgeView::badgesOf(seg.buttons()[1]).first()->frame().x(), seg.buttons()[1]->width() - 28);
    seg.setBadge(5, "1");   // out of range: nothing

    ui::Touch touch;
    // The control is in no window, so the touch is handed straight to the badge. The touch down
    // alone selects segment 1 and calls the delegate once.
    badgeView::badgesOf(seg.buttons()[1]).first()->touchesBegan(touch);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(seg.selectedSegmentIndex(), 1);

    seg.cleanBadge(0);
    EXPECT_TRUE(badgeView::badgesOf(b0).isEmpty());
}

TEST(Segment, SetupWithoutItemsLeavesItEmpty) {
    KUISegmentControlView seg(QRectF(0, 0, 320, 40));
    Listener listener;
    seg.setDelegate(&listener);
    seg.setup();
    EXPECT_TRUE(seg.subviews().isEmpty());
    // Without items even index 0 is out of range, so the delegate hears nothing.
    seg.setSelectedSegmentIndex(0);
    EXPECT_EQ(listener.calls, 0);
}

}  // namespace
