// View controllers: appearance calls, navigation with queued pushes, modal presentation, alerts
// and action sheets driven by clicks.
#include "UiTestSupport.h"

#include "ActionSheet.h"
#include "ActionSheetDelegate.h"
#include "AlertView.h"
#include "AlertViewDelegate.h"
#include "Button.h"
#include "ModalButtonView.h"
#include "NavigationController.h"
#include "TabBarController.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>

using namespace ui;
using uitest::ShownWindow;

namespace {
struct Screen : ViewController {
    QString name;
    QStringList *log;
    Screen(const QString &n, QStringList *l) : name(n), log(l) {}
    void viewDidLoad() override { *log << name + ":load"; }
    void viewWillAppear(bool) override { *log << name + ":willAppear"; }
    void viewDidAppear(bool) override { *log << name + ":didAppear"; }
    void viewWillDisappear(bool) override { *log << name + ":willDisappear"; }
    void viewDidDisappear(bool) override { *log << name + ":didDisappear"; }
};
}  // namespace

TEST(Controller, PushAndPopCallAppearanceInOrder) {
    uitest::Instant instant;
    ShownWindow w;
    QStringList log;
    auto *root = new Screen("A", &log);
    auto *nav = new NavigationController(root);
    w->setRootViewController(nav);
    EXPECT_EQ(log, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
    log.clear();
    auto *b = new Screen("B", &log);
    nav->pushViewController(b, true);
    EXPECT_EQ(log, (QStringList{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_EQ(b->view()->frame(), nav->contentFrame());
    QPointer<ViewController> gone(b);
    log.clear();
    EXPECT_EQ(nav->popViewControllerAnimated(true), b);
    EXPECT_EQ(log, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());   // a popped screen goes
    delete nav;
}

TEST(Controller, PushDuringARunningPushIsQueuedNotLost) {
    ShownWindow w;
    QStringList log;
    auto *nav = new NavigationController(new Screen("A", &log));
    w->setRootViewController(nav);
    auto *b = new Screen("B", &log), *c = new Screen("C", &log);
    nav->pushViewController(b, true);
    ASSERT_TRUE(nav->isTransitioning());
    nav->pushViewController(c, true);
    EXPECT_EQ(nav->pendingOperations(), 1);
    EXPECT_EQ(nav->topViewController(), b);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !nav->isTransitioning() && nav->pendingOperations() == 0; }, 3));
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController *>{nav->viewControllers().first(), b, c}));
    EXPECT_TRUE(c->isVisible());
    delete nav;
}

TEST(Controller, PopToRootAndSetControllers) {
    uitest::Instant instant;
    ShownWindow w;
    QStringList log;
    auto *a = new Screen("A", &log);
    auto *nav = new NavigationController(a);
    w->setRootViewController(nav);
    nav->pushViewController(new Screen("B", &log), false);
    nav->pushViewController(new Screen("C", &log), false);
    EXPECT_EQ(nav->popToRootViewControllerAnimated(true).size(), 2);
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController *>{a}));
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);   // the root stays
    auto *d = new Screen("D", &log);
    nav->setViewControllers({a, d});
    EXPECT_EQ(nav->topViewController(), d);
    EXPECT_TRUE(d->isVisible());
    delete nav;
}

TEST(Controller, TabsShowTheSelectedScreen) {
    uitest::Instant instant;
    ShownWindow w;
    QStringList log;
    auto *tabs = new TabBarController;
    auto *a = new Screen("A", &log), *b = new Screen("B", &log);
    tabs->setViewControllers({a, b});
    w->setRootViewController(tabs);
    EXPECT_TRUE(a->isVisible());
    uitest::tap(w.window, QPointF(240, 568 - 20));   // the second slot of the bar
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(b->tabBarController(), tabs);
    delete tabs;
}

// A full-screen presentation covers the screen below as a push does: the presenter disappears
// (will, then did once the slide ends) and appears again when the presented screen is dismissed,
// with the slide or without it.
TEST(Controller, PresentAndDismissTellThePresenterOnceEachInOrder) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        ShownWindow w;
        QStringList log;
        auto *a = new Screen("A", &log);
        auto *nav = new NavigationController(a);
        w->setRootViewController(nav);
        log.clear();
        auto *b = new Screen("B", &log);
        bool presented = false;
        a->presentViewController(b, animated, [&] { presented = true; });
        if (animated) {
            EXPECT_EQ(log, (QStringList{"B:load", "A:willDisappear", "B:willAppear"})) << "nothing is done while it slides";
            ASSERT_TRUE(sv::test::waitUntil([&] { return presented; }));
        }
        EXPECT_EQ(log, (QStringList{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
        EXPECT_EQ(a->appearance(), ViewController::Disappeared);
        EXPECT_EQ(nav->appearance(), ViewController::Disappeared);
        log.clear();
        bool dismissed = false;
        b->dismissViewControllerAnimated(animated, [&] { dismissed = true; });
        if (animated) {
            EXPECT_EQ(log, (QStringList{"B:willDisappear", "A:willAppear"}));
            ASSERT_TRUE(sv::test::waitUntil([&] { return dismissed; }));
        }
        EXPECT_EQ(log, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        EXPECT_EQ(a->appearance(), ViewController::Appeared);
        EXPECT_EQ(nav->appearance(), ViewController::Appeared);
        delete nav;
    }
}

// The covered screen is the presenter's outermost container with the child it shows: a tab's
// shown navigation and its top screen, not the tab's other screens. A screen presented over a
// presented one covers only that one; each dismissal brings back what it covered.
TEST(Controller, PresentationCoversTheShownChildrenAndNests) {
    uitest::Instant instant;
    ShownWindow w;
    QStringList log;
    auto *a = new Screen("A", &log), *c = new Screen("C", &log);
    auto *tabs = new TabBarController;
    tabs->setViewControllers({new NavigationController(a), c});
    w->setRootViewController(tabs);
    log.clear();
    auto *b = new Screen("B", &log);
    a->presentViewController(b, true);
    EXPECT_EQ(log, (QStringList{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
    EXPECT_EQ(tabs->appearance(), ViewController::Disappeared);
    EXPECT_EQ(c->appearance(), ViewController::Disappeared) << "the unselected tab is not told";

    log.clear();
    auto *d = new Screen("D", &log);
    b->presentViewController(d, false);
    EXPECT_EQ(log, (QStringList{"D:load", "B:willDisappear", "D:willAppear", "B:didDisappear", "D:didAppear"}));
    log.clear();
    d->dismissViewControllerAnimated(true);
    EXPECT_EQ(log, (QStringList{"D:willDisappear", "B:willAppear", "D:didDisappear", "B:didAppear"}));
    EXPECT_EQ(a->appearance(), ViewController::Disappeared) << "still under B";
    log.clear();
    a->dismissViewControllerAnimated(false);   // from the presenter's side
    EXPECT_EQ(log, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    EXPECT_EQ(tabs->appearance(), ViewController::Appeared);
    EXPECT_EQ(c->appearance(), ViewController::Disappeared);

    // A presenter that is not on screen is left as it is, then and on dismissal.
    auto *hidden = new Screen("H", &log);
    hidden->view();
    auto *e = new Screen("E", &log);
    log.clear();
    hidden->presentViewController(e, false);
    hidden->dismissViewControllerAnimated(false);
    EXPECT_EQ(log, (QStringList{"E:load", "E:willAppear", "E:didAppear", "E:willDisappear", "E:didDisappear"}));
    delete hidden;
    delete tabs;
}

TEST(Controller, MemoryWarningUnloadsHiddenViews) {
    QStringList log;
    Screen s("S", &log);
    s.view();
    EXPECT_TRUE(s.isViewLoaded());
    Application::sharedApplication()->receiveMemoryWarning();
    EXPECT_FALSE(s.isViewLoaded());
    s.view();
    EXPECT_EQ(log.count("S:load"), 2);
}

namespace {
struct AlertLog : QObject, AlertViewDelegate, ActionSheetDelegate {
    QList<int> clicked, dismissed;
    void clickedButtonAtIndex(AlertView *a, int i) override { clicked << a->tag() * 100 + i; }
    void didDismissWithButtonIndex(AlertView *, int i) override { dismissed << i; }
    void clickedButtonAtIndex(ActionSheet *, int i) override { clicked << i; }
};
}  // namespace

TEST(Controller, AlertAndSheetButtonsAnswerByIndex) {
    uitest::Instant instant;
    ShownWindow w;
    AlertLog del;
    auto *alert = new AlertView("提示", "确定要退出吗？", &del, "取消", {"确定"});
    alert->setTag(3);
    alert->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    uitest::tapView(alert->buttonAtIndex(1));
    EXPECT_EQ(del.clicked, (QList<int>{301}));
    EXPECT_EQ(del.dismissed, (QList<int>{1}));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    del.clicked.clear();
    auto *sheet = new ActionSheet(QString(), &del, "取消", "删除", {"分享", "收藏"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(w.window);
    uitest::tapView(sheet->buttonAtIndex(2));
    EXPECT_EQ(del.clicked, (QList<int>{2}));

    // An alert whose delegate is gone still closes, silently.
    auto gone = std::make_unique<AlertLog>();
    auto *a2 = new AlertView("t", "m", gone.get(), "好", {});
    a2->show();
    gone.reset();
    uitest::tapView(a2->buttonAtIndex(0));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

namespace {
// A screen as busy as one gets: one-point lines across it every other point and down it every
// seventh, in two colours that a repaint swaps for two others.
struct BusyScreen {
    QList<View *> lines;
    explicit BusyScreen(Window *window) {
        const QRectF b = window->bounds();
        for (double y = 0; y < b.height(); y += 2)
            lines << new View(QRectF(0, y, b.width(), 1));
        for (double x = 0; x < b.width(); x += 7)
            lines << new View(QRectF(x, 0, 1, b.height()));
        for (View *l : lines)
            window->addSubview(l);
        paint(0);
    }
    void paint(int scheme) {
        static const QColor colours[2][2] = {{QColor(255, 0, 0), QColor(0, 255, 0)}, {QColor(0, 0, 255), QColor(255, 255, 0)}};
        for (int i = 0; i < lines.size(); ++i)
            lines[i]->setBackgroundColor(colours[scheme][i % 2]);
    }
};

// Where a sheet's or an alert's rows lie on the window, from the first row's top to the last
// one's bottom (the gaps between them included).
QRectF rowsOf(const ModalButtonView *modal) {
    QRectF rows;
    for (int i = 0; i < modal->numberOfButtons(); ++i)
        if (const Button *b = modal->buttonAtIndex(i))
            rows |= b->convertRectToView(b->bounds(), nullptr);
    return rows;
}
}  // namespace

// A sheet or an alert over a busy screen: its rows look the same whatever the screen under them
// shows, so nothing of it runs across a button or between two.
TEST(Controller, SheetsAndAlertsHideWhatLiesUnderTheirRows) {
    uitest::Instant instant;
    ShownWindow w;
    BusyScreen busy(w.window);
    AlertLog del;
    struct Case {
        const char *name;
        std::function<ModalButtonView *()> show;
        double inset;   // an alert's box has round corners below its last row: they stay out
    };
    const Case cases[] = {
        {"a sheet with a destructive row",
         [&]() -> ModalButtonView * {
             auto *sheet = new ActionSheet(QString(), &del, "取消", "清除图片", {"从相册选择", "拍照"});
             sheet->showInView(w.window);
             return sheet;
         },
         0},
        {"a sheet with a title",
         [&]() -> ModalButtonView * {
             auto *sheet = new ActionSheet("重新录制", &del, "取消", "重录", {"放弃"});
             sheet->showInView(w.window);
             return sheet;
         },
         0},
        {"an alert of stacked rows",
         [&]() -> ModalButtonView * {
             auto *alert = new AlertView("提示", "确定要重新录制吗？", &del, "取消", {"确定", "稍后"});
             alert->show();
             return alert;
         },
         10},
        {"an alert of two rows side by side",
         [&]() -> ModalButtonView * {
             auto *alert = new AlertView("提示", "确定要重新录制吗？", &del, "取消", {"确定"});
             alert->show();
             return alert;
         },
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        busy.paint(0);
        ModalButtonView *modal = c.show();
        View::flushLayouts();
        const QRectF rows = rowsOf(modal).adjusted(c.inset, 0, -c.inset, 0);
        ASSERT_FALSE(rows.isEmpty());
        const QRect pixels((rows.topLeft() * 2).toPoint(), (rows.size() * 2).toSize());
        const QImage first = w->renderImage(2.0).copy(pixels);
        busy.paint(1);
        View::flushLayouts();
        const QImage second = w->renderImage(2.0).copy(pixels);
        int differing = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                differing += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "of " << first.width() * first.height() << " pixels of the rows";
        modal->dismissWithClickedButtonIndex(modal->cancelButtonIndex(), false);
    }
}

namespace {
// A screen that stops its work when the window takes its views away first.
struct WatchfulScreen : ViewController {
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    QString name = "watchful";   // a member the hook reads: gone once the screen is destroyed
    WatchfulScreen() {
        whenViewDestroyed([this] { *log << name + ":viewGone"; });
    }
};
}  // namespace

TEST(Controller, AViewDestroyedFirstIsReportedButNotTheScreensOwnDestruction) {
    auto *first = new WatchfulScreen;
    const auto firstLog = first->log;
    delete first->view();
    EXPECT_EQ(*firstLog, QStringList{"watchful:viewGone"});
    delete first;
    EXPECT_EQ(firstLog->size(), 1);

    // The screen goes first: its base deletes the view after the screen's own parts are gone, and
    // the hook must not run on them (the sanitizers catch the call into the half-destroyed object).
    auto *second = new WatchfulScreen;
    const auto secondLog = second->log;
    second->view();
    delete second;
    EXPECT_TRUE(secondLog->isEmpty());
}
