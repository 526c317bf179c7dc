// One screen with every kind of widget, saved as PNGs under build/test-artifacts for people to
// look at: the screen itself, a pushed screen with the {"type": "4"} transition, an alert and a
// toast.
#include "UiTestSupport.h"

#include "ActivityIndicatorView.h"
#include "AlertView.h"
#include "Button.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "Label.h"
#include "NavigationBarFake.h"
#include "PageControl.h"
#include "ProgressView.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "SegmentedControl.h"
#include "Slider.h"
#include "Switch.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "TestSupport.h"
#include "TextField.h"
#include "iVelum.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Puts many kinds of widget on one screen above a long table, then takes it through a scroll, a
// pushed screen, an alert and a toast, saving a picture at each stage. The screen is its own table
// data source and delegate, so the table calls back into it for counts, headers and cells. Frames
// are fixed for a width of 320 points. The table and the turned view are kept as members because
// the test scrolls one and hit-tests the other. The checks cover only cell reuse, hit-testing, the
// transition's direction and the saved files; the look is left to a person.
struct GalleryScreen : ViewController, TableViewDataSource, TableViewDelegate {
    TableView *table = nullptr;
    View *turned = nullptr;
    void viewDidLoad() override {
        View *v = view();
        v->setBackgroundColor(QColor(240, 240, 240));
        auto *title = new Label(QRectF(10, 6, 300, 24));
        title->setText(QString::fromUtf8("组件一览：标签、按钮、图片"));
        title->setFont(Font::boldSystemFontOfSize(17));
        v->addSubview(title);
        auto *button = new Button(QRectF(10, 36, 90, 34), Button::RoundedRect);
        button->setTitle(QString::fromUtf8("按钮"));
        v->addSubview(button);
        auto *custom = new Button(QRectF(110, 36, 90, 34));
        custom->setBackgroundColor(QColor(230, 80, 60));
        custom->layer()->setCornerRadius(6);
        custom->setImage(Image::named("nav_back"));
        custom->setTitle(QString::fromUtf8("返回"));
        v->addSubview(custom);
        auto *avatar = new ImageView(QRectF(214, 34, 40, 40));
        avatar->setImage(Image::named("avatar_default"));
        // A radius of 20 is half the 40-point side, so the clipped picture becomes a circle.
        avatar->layer()->setCornerRadius(20);
        avatar->setClipsToBounds(true);
        v->addSubview(avatar);
        turned = new View(QRectF(266, 40, 40, 30));
        turned->setBackgroundColor(QColor(60, 150, 230));
        // M_PI / 6 is 30 degrees. The frame corners no longer match what is drawn, which is what
        // the hit test in the test body relies on.
        turned->setTransform(rotation(M_PI / 6));
        v->addSubview(turned);
        auto *field = new TextField(QRectF(10, 80, 200, 30));
        field->setBorderStyle(TextField::BorderRoundedRect);
        field->setPlaceholder(QString::fromUtf8("请输入昵称"));
        v->addSubview(field);
        auto *sw = new Switch(QRectF(225, 81, 0, 0));
        sw->setOn(true);
        v->addSubview(sw);
        auto *slider = new Slider(QRectF(10, 116, 150, 30));
        slider->setValue(0.4);
        v->addSubview(slider);
        auto *seg = new SegmentedControl({QString::fromUtf8("热门"), QString::fromUtf8("最新"), QString::fromUtf8("好友")});
        seg->setFrame(QRectF(170, 117, 140, 28));
        // Indexes count from 0, so 1 selects the middle one of the three segments.
        seg->setSelectedSegmentIndex(1);
        v->addSubview(seg);
        auto *progress = new ProgressView;
        progress->setFrame(QRectF(10, 154, 200, 3));
        progress->setProgress(0.65);
        v->addSubview(progress);
        auto *dots = new PageControl(QRectF(210, 146, 100, 20));
        dots->setNumberOfPages(4);
        // Also counted from 0: page 2 lights the third of the four dots. The two tints differ only
        // in alpha, 60 against 200.
        dots->setCurrentPage(2);
        dots->setPageIndicatorTintColor(QColor(0, 0, 0, 60));
        dots->setCurrentPageIndicatorTintColor(QColor(0, 0, 0, 200));
        v->addSubview(dots);
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Gray);
        spinner->setCenter(QPointF(300, 20));
        spinner->startAnimating();
        v->addSubview(spinner);
        // The table starts at 166, where the page dots end (146 + 20), and takes the rest of the
        // height. The flexible height lets it follow when the screen's view is resized.
        table = new TableView(QRectF(0, 166, 320, v->height() - 166));
        table->setAutoresizingMask(FlexibleHeight);
        table->setDataSource(this);
        table->setDelegate(this);
        v->addSubview(table);
    }
    int numberOfSectionsInTableView(TableView *) override { return 2; }
    // 200 songs are far more than fit on the screen, so scrolling has to bring reused cells into
    // play.
    int numberOfRowsInSection(TableView *, int s) override { return s == 0 ? 3 : 200; }
    QString titleForHeaderInSection(TableView *, int s) override {
        return s == 0 ? QString::fromUtf8("设置") : QString::fromUtf8("歌曲列表");
    }
    TableViewCell *cellForRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        // One identifier for each cell style keeps the two reuse pools apart, so a song row cannot
        // receive a cell built with the Value1 layout.
        const QString id = ip.section == 0 ? "value1" : "song";
        TableViewCell *c = t->dequeueReusableCellWithIdentifier(id);
        // A cell is built only when the pool has none. A reused one may still show its former row,
        // so the code below sets the texts again each time.
        if (!c)
            c = new TableViewCell(ip.section == 0 ? TableViewCell::StyleValue1 : TableViewCell::StyleSubtitle, id);
        if (ip.section == 0) {
            // One name for each row of section 0. The index is in range because
            // numberOfRowsInSection returns 3 there; a fourth row needs a fourth name.
            const char *names[] = {"通知", "清除缓存", "关于"};
            c->textLabel()->setText(QString::fromUtf8(names[ip.row]));
            // Only the cache row has a detail text. The others set an empty one, which clears what
            // a reused cell may have shown before.
            c->detailTextLabel()->setText(ip.row == 1 ? "12.3 MB" : "");
            c->setAccessoryType(ip.row == 0 ? TableViewCell::AccessoryCheckmark : TableViewCell::AccessoryDisclosureIndicator);
        } else {
            // Rows count from 0 and the titles from 1, so row 0 reads "第 1 首".
            c->textLabel()->setText(QString::fromUtf8("第 %1 首 · 月亮代表我的心").arg(ip.row + 1));
            c->detailTextLabel()->setText(QString::fromUtf8("邓丽君 · 伴奏"));
            c->imageView()->setImage(Image::named("avatar_default"));
        }
        return c;
    }
};

QString artifact(const QString &name) { return sv::test::artifactDir() + "/" + name; }

}  // namespace

TEST(Gallery, EveryWidgetOnOneScreen) {
    uitest::Instant instant;
    // Work scheduled with a delay now follows the test clock, so real time passing while pictures
    // are saved does not set it off.
    fnd::Scheduler::instance().useTestClock();
    uitest::ShownWindow window;
    auto *screen = new GalleryScreen;
    screen->setTitle(QString::fromUtf8("控件画廊"));
    auto *nav = new KNViewController(screen);
    window->setRootViewController(nav);
    // Layout is done now, so the table has its final frame before it is scrolled and its cells are
    // counted.
    View::flushLayouts();
    // Scroll the table so cells are reused, then look.
    screen->table->setContentOffset(QPointF(0, 44 * 20));
    // The offset is 44 * 20 = 880 points into 203 rows. Without reuse, the rows passed through
    // would need new cells; a limit of 12 allows about a screenful.
    ASSERT_LE(screen->table->cellsCreated(), 12);
    ASSERT_TRUE(Screenshot::save(window.window, artifact("gallery_screen.png")));

    // A rotating view hit-tests in its turned frame.
    EXPECT_EQ(window->hitTest(screen->turned->convertPointToView(QPointF(35, 25), nullptr)), screen->turned);

    auto *pushed = new ViewController;
    pushed->setTitle(QString::fromUtf8("推入的页面"));
    pushed->view()->setBackgroundColor(QColor(255, 248, 220));
    auto *note = new Label(QRectF(20, 100, 280, 60));
    note->setNumberOfLines(0);
    note->setText(QString::fromUtf8("从上方滑入（type 4），返回时向下滑出。"));
    pushed->view()->addSubview(note);
    // The type is given as text. The next check reads the transition off the layer of the
    // controller's view, which is where this kind of push records it.
    nav->pushController(pushed, fnd::Value{{"type", "4"}});
    EXPECT_EQ(nav->view()->layer()->lastTransition().subtype, Transition::FromTop);
    ASSERT_TRUE(Screenshot::save(window.window, artifact("gallery_pushed.png")));

    auto *alert = new AlertView(QString::fromUtf8("提示"), QString::fromUtf8("确定要删除这首歌吗？"), nullptr,
                                QString::fromUtf8("取消"), {QString::fromUtf8("删除")});
    alert->show();
    ASSERT_TRUE(Screenshot::save(window.window, artifact("gallery_alert.png")));
    // Closed without animation, so the alert is out of the way before the toast is pictured.
    alert->dismissWithClickedButtonIndex(0, false);

    iVelum::makeText(QString::fromUtf8("网络异常，请稍后再试"))->show();
    ASSERT_TRUE(Screenshot::save(window.window, artifact("gallery_toast.png")));
    // The toast is held in shared state, so it is released here and not left for later tests.
    iVelum::resetShared();
    // A blank picture of this size would compress to very little, so more than 10000 bytes
    // suggests that the widgets were really drawn.
    EXPECT_GT(QFileInfo(artifact("gallery_screen.png")).size(), 10000);
    // The window is a local that outlives this line, so the controller goes first, while its
    // window still exists.
    delete nav;
}
