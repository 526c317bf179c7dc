// The per-tab navigation controller: wrapping, the drawn bar, hiding it, custom transitions.
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "KNViewController.h"
#include "NavigationBarFake.h"
#include "NavigationItem.h"
#include "UIParentView.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QPointer>

#include <gtest/gtest.h>

using namespace ui;

namespace {
// Checks the navigation controller on a fixture that shows one root screen in a window with
// animations made instant, so the result of a push or pop can be read on the next line. A screen's
// view() under this controller is a UIParentView, which holds the status strip, the drawn bar and
// the screen's own view, and the tests reach the parts through it. The layer's last transition and
// its transition count tell which animation ran. Two helper screens act from inside viewDidLoad
// and viewWillAppear, because what they can reach at those moments is what is tested. The last
// test leaves the fixture out, so a slide runs in real time.
struct KNFixture : ::testing::Test {
    uitest::Instant instant;
    uitest::ShownWindow window;
    // Members are built in the order they are declared, so root must stay above nav, which takes
    // it in its constructor.
    ViewController *root = new ViewController;
    KNViewController *nav = new KNViewController(root);
    void SetUp() override {
        // Set after the controller has wrapped the screen; the first test still expects the bar to
        // show it.
        root->setTitle("首页");
        window->setRootViewController(nav);
    }
    // Runs before the fixture's members are destroyed, so the controller goes while the window
    // still exists.
    void TearDown() override { delete nav; }
};
}  // namespace

TEST_F(KNFixture, RootHasNoBackButtonPushedScreensGetOne) {
    NavigationBarFake *rootBar = nav->navItemForViewController(root);
    ASSERT_NE(rootBar, nullptr);
    EXPECT_EQ(rootBar->leftBarButtonItem(), nullptr);
    EXPECT_EQ(rootBar->title(), QString::fromUtf8("首页"));
    // The bar starts under the 20-point strip and is 40 high, so it ends at 60, where the screen's
    // own view begins.
    EXPECT_EQ(rootBar->frame(), QRectF(0, 20, 320, 40));

    auto *next = new ViewController;
    nav->pushViewController(next, true);
    // view() now gives the wrapper and not the view the screen built; the cast would give null for
    // an unwrapped screen.
    auto *parent = qobject_cast<UIParentView *>(next->view());
    ASSERT_NE(parent, nullptr);
    auto *back = qobject_cast<Button *>(parent->navFake->leftBarButtonItem());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentImage().name(), "nav_back");
    // The screen's own view sits under the 20-point strip and the 40-point bar.
    EXPECT_EQ(parent->vcView->frame(), QRectF(0, 60, 320, 568 - 60));
    EXPECT_EQ(parent->statusBarHeight, 20);
    // Last among the subviews means on top, so the strip is not covered by the bar or the screen.
    EXPECT_EQ(parent->subviews().last(), parent->statusBar);
    // Asking again gives the same bar.
    EXPECT_EQ(nav->navItemForViewController(next), parent->navFake);
    // A tap on the button tests its action as well as its presence.
    uitest::tapView(back);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(KNFixture, HidingTheBarTwiceMovesTheViewOnce) {
    auto *p = qobject_cast<UIParentView *>(root->view());
    ASSERT_NE(p, nullptr);
    // The first hide moves the view up by the bar's 40 points, from y 60 and height 508 to y 20
    // and height 548. If the second moved it again, it would sit at y -20 with height 588.
    nav->setNavigationBarHidden(true);
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(p->vcView->frame(), QRectF(0, 20, 320, 548));
    EXPECT_TRUE(p->navFake->isHidden());
    nav->setNavigationBarHidden(false);
    EXPECT_EQ(p->vcView->frame(), QRectF(0, 60, 320, 508));
    EXPECT_EQ(p->statusBar->frame(), QRectF(0, 0, 320, 20));
}

TEST_F(KNFixture, TypeFourSlidesFromTheTopAndPopsTowardsTheBottom) {
    auto *next = new ViewController;
    // Counted relative to now, since showing the root may already have added transitions.
    const int before = nav->view()->layer()->transitionCount();
    nav->pushController(next, fnd::Value{{"type", "4"}});
    EXPECT_EQ(nav->topViewController(), next);
    // This is a reference, so all checks on it are made before the pop records another transition.
    const Transition &in = nav->view()->layer()->lastTransition();
    EXPECT_EQ(in.type, Transition::Push);
    EXPECT_EQ(in.subtype, Transition::FromTop);
    EXPECT_DOUBLE_EQ(in.duration, 0.2);
    EXPECT_EQ(nav->view()->layer()->transitionCount(), before + 1);
    // The back button pops with the transition reversed.
    uitest::tapView(nav->navItemForViewController(next)->leftBarButtonItem());
    EXPECT_EQ(nav->topViewController(), root);
    const Transition &out = nav->view()->layer()->lastTransition();
    EXPECT_EQ(out.type, Transition::Push);
    // The pop has no info of its own here, so the direction must come from what the push stored:
    // FromTop turned round.
    EXPECT_EQ(out.subtype, Transition::FromBottom);
}

// A screen that puts a button in its bar while its view is built, as the forms do.
class BarButtonScreen : public ViewController {
public:
    Button *button = nullptr;
    NavigationBarFake *barWhileBuilding = nullptr;
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        // Off a navigation controller the cast gives null, barWhileBuilding stays null, and the
        // button goes into the screen's own view instead.
        if (auto *kn = qobject_cast<KNViewController *>(navigationController()))
            barWhileBuilding = kn->navItemForViewController(this);
        button = new Button(QRectF(0, 0, 50, 30));
        if (barWhileBuilding)
            barWhileBuilding->setRightBarButtonItem(button);
        else
            view()->addSubview(button);
    }
};

TEST_F(KNFixture, AScreenPushedWithAnimationInfoFindsItsBarWhileItBuilds) {
    // The two infos take different routes, a layer transition and the standard animation. Both
    // must put the screen on the stack before its view is built.
    for (const fnd::Value &info : {fnd::Value{{"type", "4"}}, fnd::Value{{"foo", "bar"}}}) {
        auto *next = new BarButtonScreen;
        nav->pushController(next, info);
        ASSERT_EQ(nav->topViewController(), next);
        ASSERT_NE(next->barWhileBuilding, nullptr) << "the screen is on the stack before it builds";
        // The bar found during the build must be the one that stays. A bar made afresh afterwards
        // would lose the button placed on the first.
        EXPECT_EQ(next->barWhileBuilding, nav->navItemForViewController(next));
        EXPECT_EQ(next->barWhileBuilding->rightBarButtonItem(), next->button);
        EXPECT_NE(next->barWhileBuilding->leftBarButtonItem(), nullptr) << "a pushed screen still gets its back button";
        // Returns to the root so the second pass starts from the same stack.
        nav->popViewControllerAnimated(false);
    }
}

TEST_F(KNFixture, PlainInfoUsesTheStandardAnimation) {
    const int before = nav->view()->layer()->transitionCount();
    auto *next = new ViewController;
    nav->pushController(next, fnd::Value{{"foo", "bar"}});
    EXPECT_EQ(nav->view()->layer()->transitionCount(), before);   // no layer transition
    // Fade bits read from a number as well as from text.
    auto *third = new ViewController;
    // Here type is the number 1, not the text "1", and it still selects a fade from the right; the
    // pop below turns that to the left.
    nav->pushController(third, fnd::Value{{"type", 1}});
    EXPECT_EQ(nav->view()->layer()->lastTransition().type, Transition::Fade);
    EXPECT_EQ(nav->view()->layer()->lastTransition().subtype, Transition::FromRight);
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(nav->view()->layer()->lastTransition().subtype, Transition::FromLeft);
}

TEST_F(KNFixture, TitleViewBeatsALaterTitleAndButtonsSitByWidth) {
    NavigationBarFake *bar = nav->topNavItem();
    auto *titleView = new View(QRectF(0, 0, 100, 30));
    bar->setTitleView(titleView);
    // A title set later must not push out the title view, nor create a label beside it.
    nav->setTopNavTitle("later");
    EXPECT_EQ(bar->titleView(), titleView);
    EXPECT_EQ(bar->titleLabel(), nullptr);
    // The view came in at 100 by 30 and is stretched over the whole bar.
    EXPECT_EQ(titleView->frame(), QRectF(0, 0, 320, 40));

    auto *plain = new Button;
    bar->setRightBarButtonItem(plain);
    // A button without a size gets a 40-point square at the right edge: 320 - 40 = 280.
    EXPECT_EQ(plain->frame(), QRectF(280, 0, 40, 40));
    auto *wide = new Button(QRectF(0, 0, 60, 30));
    bar->setRightBarButtonItem(wide);
    // A button with a width keeps it and takes the bar's height: 60 wide puts it at 320 - 60 =
    // 260, and its height goes from 30 to 40.
    EXPECT_EQ(wide->frame(), QRectF(260, 0, 60, 40));
    bar->setRightBarButtonItem(new View);   // not a button: ignored
    EXPECT_EQ(bar->rightBarButtonItem(), wide);
}

TEST_F(KNFixture, ZoomPopFliesTheImageBackWhereItCameFrom) {
    auto *next = new ViewController;
    // The push runs from (10, 20) to (0, 60), all given as text.
    AnimationInfo info(fnd::Value{{"type", "2"}, {"x0", "10"}, {"y0", "20"}, {"x1", "0"}, {"y1", "60"},
                                  {"width", "100"}, {"height", "80"}});
    info.image = Image::named("avatar_default");
    nav->pushController(next, info);
    EXPECT_EQ(nav->topViewController(), next);
    auto *container = qobject_cast<UIParentView *>(next->view());
    ASSERT_NE(container, nullptr);
    // The pop keeps the way back: it now ends where the push started, from a new start point.
    AnimationInfo back(fnd::Value{{"x0", "30"}, {"y0", "40"}});
    // Clears itself if the wrapper is deleted, so the check after the pop can tell whether the
    // stored info may still be read.
    QPointer<UIParentView> watch(container);
    nav->popControllerWithAnimation(back);
    ASSERT_FALSE(watch.isNull());   // deleted later, after the pop
    const AnimationInfo &stored = watch->animationInfo;
    EXPECT_TRUE(stored.isPop());
    // The end point is now the push's start, (10, 20), while x0 is 30 from the info given to the
    // pop.
    EXPECT_EQ(stored.number("x1"), 10);
    EXPECT_EQ(stored.number("y1"), 20);
    EXPECT_EQ(stored.number("x0"), 30);
    EXPECT_EQ(nav->topViewController(), root);
    // The zoom overlay's views are gone once its animation ended.
    EXPECT_EQ(window->subviews().size(), 1);
}

// A screen that brings its own buttons: one in place of the stand-in back button, one on its
// navigation item (which the hidden system bar shows and detaches), and one moved onto its bar
// from a bar of its own making, as the page screen does.
class OwnButtonsScreen : public ViewController {
public:
    // Each pointer turns null when its button is deleted, which is how the test learns what became
    // of them.
    QPointer<View> standIn, ownBack, itemButton, moved;
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        auto *kn = qobject_cast<KNViewController *>(navigationController());
        NavigationBarFake *bar = kn ? kn->navItemForViewController(this) : nullptr;
        if (!bar)
            return;
        // Must be read before the next button takes its place, as the bar then no longer leads to
        // it.
        standIn = bar->leftBarButtonItem();
        ownBack = new Button(QRectF(0, 0, 44, 44));
        bar->setLeftBarButtonItem(ownBack);
        itemButton = new Button(QRectF(0, 0, 50, 30));
        navigationItem()->setRightBarButtonItem(itemButton);
        auto *scratch = new NavigationBarFake(QRectF(0, 0, 320, 44));
        moved = new Button(QRectF(0, 0, 44, 44));
        scratch->setRightBarButtonItem(moved);
        // The button has to change bars before scratch is deleted; if it still belonged to that
        // bar, it would go with it.
        bar->setRightBarButtonItem(moved);
        delete scratch;
    }
};

TEST_F(KNFixture, ButtonsHandedToTheBarsGoWithTheScreen) {
    auto *next = new OwnButtonsScreen;
    nav->pushViewController(next, false);
    ASSERT_EQ(nav->topViewController(), next);
    ASSERT_FALSE(next->standIn.isNull());
    EXPECT_NE(next->standIn, next->ownBack);
    ASSERT_FALSE(next->moved.isNull()) << "the bar it was moved to keeps it";
    EXPECT_EQ(nav->navItemForViewController(next)->rightBarButtonItem(), next->moved);
    // Copies are taken because the screen's own members disappear with the screen.
    const QPointer<View> standIn = next->standIn, ownBack = next->ownBack, itemButton = next->itemButton, moved = next->moved;
    const QPointer<ViewController> gone(next);
    nav->popViewControllerAnimated(false);
    // Qt holds deferred deletes back until control returns to the event loop, which a test body
    // does not do, so each poll delivers them by hand.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }, 5));
    EXPECT_TRUE(standIn.isNull()) << "the stand-in back button the screen replaced";
    EXPECT_TRUE(ownBack.isNull());
    EXPECT_TRUE(itemButton.isNull()) << "the navigation item's button";
    EXPECT_TRUE(moved.isNull());
}

TEST(KNLive, RealTransitionPlaysAndCleansUp) {
    // Not instant: the slide really runs (0.2 s), drawing the old and new looks over the stack.
    uitest::ShownWindow window;
    auto *root = new ViewController;
    auto *nav = new KNViewController(root);
    window->setRootViewController(nav);
    auto *next = new ViewController;
    nav->pushController(next, fnd::Value{{"type", "4"}});
    auto overlays = [nav] {
        int n = 0;
        // Views are graphics items too, so a child that fails the cast to View is a plain item, as
        // the running transition adds for its drawing.
        for (QGraphicsItem *child : nav->view()->childItems())
            n += dynamic_cast<View *>(child) == nullptr;
        return n;
    };
    EXPECT_EQ(overlays(), 1);
    // Draws the window while the slide is still running, so painting halfway through is exercised
    // too.
    const QImage mid = window->renderImage(1.0);
    EXPECT_FALSE(mid.isNull());
    // The limit is ten times the 0.2-second slide, which leaves room for a slow machine.
    ASSERT_TRUE(sv::test::waitUntil([&] { return overlays() == 0; }, 2.0));
    nav->popViewControllerAnimated(true);
    // Waits for the stack as well as the overlay, since a count of zero alone does not show that
    // the pop has finished.
    ASSERT_TRUE(sv::test::waitUntil([&] { return overlays() == 0 && nav->topViewController() == root; }, 2.0));
    delete nav;
}
