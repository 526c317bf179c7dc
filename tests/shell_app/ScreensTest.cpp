// The guide pager and its once-per-version record, the diagnostic file browser, the web page
// screen against the local server, and a picture of the running shell.

#include "AppDele.h"
#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "NavigationController.h"
#include "ShellTestUtil.h"
#include "Dispatch.h"
#include "Application.h"
#include "BrisaTableView.h"
#include "Button.h"
#include "BrisaTableViewController.h"
#include "Files.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "KUITabBarController.h"
#include "KVersion.h"
#include "LFWebView.h"
#include "NavController.h"
#include "Paths.h"
#include "ShellAppEnv.h"
#include "SuspensionTabView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WebViewController.h"
#include "Window.h"
#include "AlertView.h"
#include "TableView.h"
#include "TabBar.h"
#include "TextField.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {
// The returned name is the key under which the guide lists in Guide::SetUp hold this screen's
// pages, and under which the shown guide is recorded. It has to match the lists letter for letter
// for the pages to be found.
class GuidedScreen : public KBaseViewController {
public:
    QString screenClassName() const override { return "GuidedScreen"; }
};

// Each test gets a temporary bundle with its own guide lists. The screens are made in the test
// bodies, so they look for their guide after SetUp has put that bundle in place.
struct Guide : ::testing::Test {
    ShellAppEnv env;
    uitest::ShownWindow window;
    void SetUp() override {
        // A bundle of its own for the guide lists, with the real pictures: the pages, the close
        // button and the navigation bar draw what a user sees.
        const QString bundle = sv::test::tempDir();
        QFile::link(sv::test::sourceDir() + "/resources/images", bundle + "/images");
        // Maps a screen's name to its pages in order. Two pages are the least that can show a
        // difference between the last page and an earlier one.
        fnd::Value list{{"GuidedScreen", fnd::ValueArray{QString("guide_studio_i5_1"), QString("guide_studio_i5_2")}}};
        // Both list files get the same content, so the pages are the same whichever of the two is
        // read.
        fnd::files::writeAtomically(bundle + "/guide_i5.plist", list.toPlist());
        fnd::files::writeAtomically(bundle + "/guide.plist", list.toPlist());
        fnd::paths::setBundle(bundle);
    }
    // The bundle path is set through a static call and outlives the fixture. Later tests, such as
    // the one for the terms page, read the real bundle, so it has to be put back.
    void TearDown() override { fnd::paths::setBundle(sv::test::sourceDir() + "/resources"); }
};
}  // namespace

TEST_F(Guide, ShowsOncePerVersionAndClosesOnTheLastPage) {
    auto *screen = new GuidedScreen;
    auto *nav = new KNViewController(screen);
    window->setRootViewController(nav);
    fnd::drainMainQueue();
    BrisaTableViewController *guide = screen->guideController();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->arrImages(), QStringList({"guide_studio_i5_1", "guide_studio_i5_2"}));
    // The record is a dictionary per version with the screen's name set to true inside it. It is
    // read here while the guide is still open, so it is written on showing and does not wait for
    // the close.
    const fnd::Value cache = fnd::Value::fromPlist(fnd::files::readAll(KBaseViewController::guideCachePath()));
    EXPECT_TRUE(cache.dictionaryForKey(KVersion::currentVersion()).boolForKey("GuidedScreen"));
    EXPECT_TRUE(cache.dictionaryForKey(KVersion::currentVersion()).boolForKey("isPlaylistRemove"));
    // Only the last page has the close button, made when that page first shows; an over-pull of
    // 20 points does not close, 21 does.
    EXPECT_EQ(guide->closeButton(), nullptr);
    // Pages are 320 points wide, so this offset rests on page index 1, the last of the two. The
    // layout call that follows builds that page and with it the close button.
    guide->horizontalView()->setContentOffset(QPointF(320, 0));
    guide->horizontalView()->tableView()->layoutIfNeeded();
    ASSERT_NE(guide->closeButton(), nullptr);
    EXPECT_EQ(guide->closeButton()->superview(), guide->horizontalView()->viewAtIndex(1));
    // The last page rests at 320, so 340 is an over-pull of 20 and 341 one of 21. The offsets are
    // handed to the scroll callback directly, which makes the limit exact.
    guide->scrolledToOffset(guide->horizontalView(), QPointF(340, 0));
    EXPECT_EQ(guide->closeRequests(), 0);
    guide->scrolledToOffset(guide->horizontalView(), QPointF(341, 0));
    EXPECT_EQ(guide->closeRequests(), 1);
    // A close request does not remove the guide at once. The clock is stepped and the queue
    // drained so that the closing can finish before the controller is checked.
    ShellAppEnv::advance(1.0);
    fnd::drainMainQueue();
    EXPECT_EQ(screen->guideController(), nullptr);
    // The next appearance shows nothing.
    screen->viewWillAppear(false);
    // The record made at the first showing now holds this screen for the current version, so no
    // second guide is made.
    EXPECT_EQ(screen->guideController(), nullptr);
}

TEST_F(Guide, ATapOnTheLastPageCloses) {
    BrisaTableViewController pager;
    // With a single picture the first page is also the last, so the tap closes without any
    // scrolling.
    pager.setArrImages({"guide_studio_i5_1"});
    pager.view()->setFrame(QRectF(0, 0, 320, 568));
    window->addSubview(pager.view());
    uitest::tap(window.window, QPointF(100, 300));
    EXPECT_EQ(pager.closeRequests(), 1);
    // The pager is a local object while the window belongs to the fixture and lives longer. Its
    // view is taken out before the pager is destroyed.
    pager.view()->removeFromSuperview();
}

namespace {
// Builds a small home folder whose names are the awkward cases: an upper-case ending, two endings,
// a dot-file, and a folder named like a sound file. Tests that count rows or kinds depend on
// exactly these entries.
struct Browser : ::testing::Test {
    ShellAppEnv env;
    QString home = sv::test::tempDir();
    void SetUp() override {
        for (const char *d : {"Documents", "Library", "tmp", ".hidden"})
            fnd::files::createDirectories(home + "/" + d);
        fnd::files::writeAtomically(home + "/Documents/X.MP4", "v");
        fnd::files::writeAtomically(home + "/Documents/a.txt.pdf", "p");
        fnd::files::writeAtomically(home + "/Documents/.secret", "s");
        fnd::files::createDirectories(home + "/Documents/songs.mp3");
    }
};
}  // namespace

TEST_F(Browser, RootShowsDocumentsAndLibraryOnly) {
    // The second argument marks the top folder, where the list is narrowed: tmp and .hidden exist
    // in the home folder but get no row.
    NavController root(home, true);
    root.refresh();
    QStringList names;
    for (const fnd::Value &e : root.menuList())
        names << e.QVMStringForKey("title");
    EXPECT_EQ(names, QStringList({"Documents", "Library"}));
    // Kind 5 is a plain folder, as the table in the next test shows, and both rows are of that
    // kind.
    EXPECT_EQ(root.kindCount(5), 2);
}

TEST_F(Browser, KindsByEndingAndDeletion) {
    struct Case {
        const char *name;
        bool folder;
        const char *text;
        int type;
    };
    // Letter case is ignored, and the last ending decides, so a.txt.pdf is a PDF. A known ending
    // also wins over being a folder: songs.mp3 is Audio, while dir is a Folder. PDF and HTML share
    // type 3.
    for (const Case &c : {Case{"X.MP4", false, "Video", 1}, Case{"a.txt.pdf", false, "PDF", 3}, Case{"songs.mp3", true, "Audio", 0},
                          Case{"page.HTM", false, "HTML", 3}, Case{"pic.jpg", false, "Image", 2}, Case{"dir", true, "Folder", 5},
                          Case{"data.bin", false, "Unknown filetype", 4}}) {
        const fnd::Value e = NavController::classify(c.name, c.folder);
        EXPECT_EQ(e.QVMStringForKey("explainText"), c.text) << c.name;
        EXPECT_EQ(e.integerForKey("fileType"), c.type) << c.name;
    }
    NavController docs(home + "/Documents", false);
    docs.refresh();
    // X.MP4, a.txt.pdf and the songs.mp3 folder make the three rows.
    ASSERT_EQ(docs.menuList().count(), 3);   // the dot-file stays hidden
    EXPECT_EQ(docs.kindCount(1), 1);
    int row = -1;
    // The row is searched by title, so the test does not depend on the order in which the folder
    // is listed.
    for (int i = 0; i < docs.menuList().count(); ++i)
        if (docs.menuList().at(i).QVMStringForKey("title") == "X.MP4")
            row = i;
    // Deleting has to keep three things in step: the file on disk, the row in the list and the
    // count for its kind.
    docs.deleteRow(row);
    EXPECT_EQ(docs.kindCount(1), 0);
    EXPECT_EQ(docs.menuList().count(), 2);
    EXPECT_FALSE(fnd::files::exists(home + "/Documents/X.MP4"));
}

TEST_F(Browser, ASwipeDeleteAsksFirstAndTheHomeFoldersStay) {
    uitest::ShownWindow window;
    uitest::Instant instant;
    // The browser is opened on the app's own home here, not on the fixture's folder, so that the
    // Documents row stands for fnd::paths::documents() itself.
    const QString appHome = fnd::paths::home();
    fnd::files::createDirectories(fnd::paths::documents());
    fnd::files::writeAtomically(fnd::paths::documents() + "/take.caf", "t");
    auto *root = new NavController(appHome, true);
    window->setRootViewController(root);
    root->refresh();
    // Gives the first row with the title, or -1 when there is none; callers check for that before
    // using the row.
    auto rowOf = [](NavController *b, const QString &title) {
        for (int i = 0; i < b->menuList().count(); ++i)
            if (b->menuList().at(i).QVMStringForKey("title") == title)
                return i;
        return -1;
    };
    const int docsRow = rowOf(root, "Documents");
    ASSERT_GE(docsRow, 0);
    // The folder is protected on both routes: the swipe shows no question, and a direct
    // deleteRow() returns false and leaves the folder on disk.
    root->commitEditingStyle(root->listTableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath::make(docsRow, 0));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());   // not even offered
    EXPECT_FALSE(root->deleteRow(docsRow));
    EXPECT_TRUE(fnd::files::isDirectory(fnd::paths::documents()));

    auto *docs = new NavController(fnd::paths::documents(), false);
    window->setRootViewController(docs);
    docs->refresh();
    // Button 0 keeps the file and button 1 deletes it. The order matters, because the second round
    // needs the file that the first one spared.
    for (int button : {0, 1}) {
        const int row = rowOf(docs, "take.caf");
        ASSERT_GE(row, 0);
        docs->commitEditingStyle(docs->listTableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath::make(row, 0));
        const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
        // Exactly one alert also means, in the second round, that the alert from the first has
        // gone.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first()->tag(), 103);
        EXPECT_TRUE(fnd::files::exists(fnd::paths::documents() + "/take.caf"));   // nothing gone yet
        uitest::tapView(alerts.first()->buttonAtIndex(button));
        fnd::drainMainQueue();
        EXPECT_EQ(fnd::files::exists(fnd::paths::documents() + "/take.caf"), button == 0);
    }
}

TEST_F(Browser, PreferenceFilesAreNeverMailed) {
    QList<NavController::Mail> sent;
    // The composer is a static hook that stands in for the mail program. It keeps a reference to
    // the local list sent, which is why it is cleared at the end of the test.
    NavController::mailComposer = [&](const NavController::Mail &m) {
        sent << m;
        return true;
    };
    const QString prefs = fnd::paths::preferences() + "/com.sonvela.desktop.plist";
    fnd::files::writeAtomically(prefs, "secret");
    NavController browser(fnd::paths::preferences(), false);
    // The refusal has to come before the composer is reached: after both calls sent holds one
    // mail, the one for note.txt.
    EXPECT_FALSE(browser.sentEmail(prefs, QString(), QString()));
    const QString log = fnd::paths::documents() + "/note.txt";
    fnd::files::writeAtomically(log, "x");
    EXPECT_TRUE(browser.sentEmail(log, QString(), QString()));
    ASSERT_EQ(sent.size(), 1);
    // The attachment is named by the last part of the path, and a subject is filled in although
    // both text arguments were empty.
    EXPECT_EQ(sent[0].attachmentName, "note.txt");
    EXPECT_EQ(sent[0].subject, "错误日志上传");
    NavController::mailComposer = {};
}

TEST_F(Browser, BarButtonsChosenFilesAndTheComposerOutcome) {
    uitest::ShownWindow window;
    uitest::Instant instant;
    auto *root = new NavController(home, true);
    auto *nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    auto *reload = qobject_cast<ui::BarButtonItem *>(root->navigationItem()->leftBarButtonItem());
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->systemItem(), ui::BarButtonItem::SystemItemRefresh);
    // The button is looked up again for each check, so the checks hold whether toggling changes
    // the item or puts a new one in its place.
    auto editButton = [](NavController *b) { return qobject_cast<ui::BarButtonItem *>(b->navigationItem()->rightBarButtonItem()); };
    ASSERT_NE(editButton(root), nullptr);
    EXPECT_EQ(editButton(root)->titleForState(ui::ControlStateNormal), "Edit");
    root->toggleEditMode();
    EXPECT_EQ(editButton(root)->titleForState(ui::ControlStateNormal), "Done");
    EXPECT_EQ(editButton(root)->itemStyle(), ui::BarButtonItem::StyleDone);
    // Editing was switched on by a direct call and is now ended through the button's own event,
    // which proves that the button is wired to the same toggle.
    editButton(root)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(root->isEditingList());
    EXPECT_EQ(editButton(root)->itemStyle(), ui::BarButtonItem::StyleBordered);

    // A sub-folder has the back button and no reload button; a chosen file goes out under its
    // own subject.
    auto *docs = new NavController(home + "/Documents", false);
    // refresh() is not called on this browser; once pushed, it has its rows ready for the search
    // below.
    nav->pushViewController(docs, false);
    EXPECT_EQ(docs->navigationItem()->leftBarButtonItem(), nullptr);
    QList<NavController::Mail> sent;
    // The composer captures this variable by reference, so the loop below changes the outcome
    // without installing a new composer.
    int result = 2;
    NavController::mailComposer = [&](const NavController::Mail &m) {
        sent << m;
        return result;
    };
    int row = -1;
    for (int i = 0; i < docs->menuList().count(); ++i)
        if (docs->menuList().at(i).QVMStringForKey("title") == "X.MP4")
            row = i;
    ASSERT_GE(row, 0);
    // Choosing a file's row mails that file, so one selection gives one entry in sent.
    docs->didSelectRowAtIndexPath(docs->listTableView(), ui::IndexPath::make(row, 0));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].subject, "上传资源文件");
    EXPECT_EQ(sent[0].attachmentName, "X.MP4");

    // Every ending of the composer leaves its line and takes the folder list away.
    const QString filePaths = fnd::paths::documents() + "/filePaths";
    // The position in the array is the composer's result code: 0 is canceled, 2 is sent, 4 is not
    // sent.
    const char *lines[] = {"Result: canceled", "Result: saved", "Result: sent", "Result: failed", "Result: not sent"};
    for (int r = 0; r < 5; ++r) {
        result = r;
        // Log lines are collected just while the call runs, so a line left by an earlier outcome
        // cannot satisfy the check.
        const QStringList log = shelltest::appLogLines([&] { docs->sendFileList(); });
        EXPECT_TRUE(log.contains(lines[r])) << log.join(" | ").toStdString();
        // The list is mailed as a file in the app's documents folder, not in the folder being
        // browsed. It must be gone after a failed or cancelled mail as well as after a sent one.
        EXPECT_FALSE(fnd::files::exists(filePaths));
    }
    EXPECT_EQ(sent.last().attachmentName, "filePaths");
    EXPECT_EQ(sent.last().subject, "上传本目录结构");
    EXPECT_EQ(shelltest::appLogLines([&] { docs->didFinishPlayback(); }), QStringList{"didFinishPlayback"});
    // The composer refers to the locals sent and result, so it is dropped before they go out of
    // scope.
    NavController::mailComposer = {};
}

TEST_F(Browser, CreateDialogsMakeAnEmptyFolderOrFileByTheTypedName) {
    uitest::ShownWindow window;
    uitest::Instant instant;
    auto *browser = new NavController(home + "/Documents", false);
    window->setRootViewController(browser);
    // Counts are compared with this starting value, so the test does not rely on how many entries
    // the fixture made.
    const int before = browser->menuList().count();

    // Taps the bar item, types into the dialog's field and presses the button.
    auto create = [&](int item, const QString &name, int button) {
        ui::TabBar *bar = browser->optionBalk();
        // The bar has two items, each half its width, and the tap goes to the middle of one. On a
        // bar 320 wide the slots are 160, so item 0 is tapped at 80 and item 1 at 240.
        const double slot = bar->width() / 2;
        uitest::tap(window.window, bar->convertPointToView(QPointF(slot * item + slot / 2, bar->height() / 2), nullptr));
        const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
        // A wrong number of alerts is returned as text, so the comparison at the caller fails with
        // the count in its message and no missing alert is touched.
        if (alerts.size() != 1)
            return QString("alerts: %1").arg(alerts.size());
        ui::AlertView *alert = alerts.first();
        // The tag, title and message are read before the button is pressed, while the alert is
        // certain to be there. The caller compares them as one string, beginning with 101 for the
        // folder dialog and 102 for the file dialog.
        const QString seen = QString("%1 %2 %3").arg(alert->tag()).arg(alert->title(), alert->message());
        QLineEdit *edit = alert->textFieldAtIndex(0)->lineEdit();
        // The field starts empty each time, so a name typed into an earlier dialog does not carry
        // over.
        EXPECT_TRUE(edit->text().isEmpty());
        // Latin names are typed key by key, Chinese ones committed as an input method does.
        bool ascii = true;
        // An empty name leaves ascii true, so it takes the key-click branch and types nothing.
        for (QChar c : name)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(edit, name);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(name);
            QCoreApplication::sendEvent(edit, &commit);
        }
        uitest::tapView(alert->buttonAtIndex(button));
        fnd::drainMainQueue();
        return seen;
    };
    EXPECT_EQ(create(0, "新建文件夹", 1), "101 Create empty folder Enter a name:\n\n\n\n");
    EXPECT_TRUE(fnd::files::isDirectory(home + "/Documents/新建文件夹"));
    EXPECT_EQ(create(1, "empty.txt", 1), "102 Create empty file Enter a name:\n\n\n\n");
    EXPECT_EQ(QFileInfo(home + "/Documents/empty.txt").size(), 0);
    EXPECT_TRUE(QFileInfo(home + "/Documents/empty.txt").isFile());
    EXPECT_EQ(browser->menuList().count(), before + 2);
    // Only the new folder counts as a folder here. The fixture's songs.mp3 is a folder too, but
    // its ending files it under Audio.
    EXPECT_EQ(browser->kindCount(5), 1);

    // Cancel makes nothing; a name reaching outside the folder, or an existing one, is refused.
    create(1, "cancelled", 0);
    EXPECT_FALSE(fnd::files::exists(home + "/Documents/cancelled"));
    // Each name is confirmed with button 1, so the refusal comes from the name and not from a
    // cancel. The file empty.txt was made above and is the duplicate; the others climb out, name a
    // sub-folder or are empty.
    for (const QString &bad : {QString("../escaped"), QString(".."), QString("a/b"), QString("empty.txt"), QString("")}) {
        create(1, bad, 1);
        EXPECT_EQ(browser->menuList().count(), before + 2) << bad.toStdString();
    }
    // This is where ../escaped would land when resolved from Documents, and the next line checks
    // the folder that a/b would have needed.
    EXPECT_FALSE(fnd::files::exists(home + "/escaped"));
    EXPECT_FALSE(fnd::files::exists(home + "/Documents/a"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST(WebPage, LoadsTitleCountsAndFollowsOnlySafeLinks) {
    ShellAppEnv env;
    env.server().setRaw("/page", 200,
                        "<html><head><title>活动页</title></head><body><a href=\"mailto:a@b.c\">m</a>"
                        "<img src=\"/pic.png\"></body></html>",
                        "text/html");
    // The picture fails with a 404 on purpose: a failed resource has to count as finished, or the
    // wait for equal counts below would not end.
    env.server().setRaw("/pic.png", 404, "", "image/png");
    uitest::ShownWindow window;
    auto *root = new KBaseViewController;
    auto *nav = new KNViewController(root);
    window->setRootViewController(nav);
    auto *web = new WebViewController;
    web->setUrl(QUrl(env.server().baseUrl() + "/page"));
    // The web screen is pushed above a root screen, so that going back at the end has a screen to
    // return to.
    nav->pushViewController(web, false);
    fnd::drainMainQueue();
    ASSERT_TRUE(sv::test::waitUntil([&] { return web->title() == "活动页"; }));
    EXPECT_TRUE(web->hasCloseButton());
    LFWebView *page = web->webView();
    ASSERT_TRUE(sv::test::waitUntil([&] { return page->loadCount() == page->resourceCount(); }));
    EXPECT_EQ(page->resourceCount(), 2);   // the page and its picture
    EXPECT_GT(page->endTime(), 0);
    // A mailto link leaves the app through the allow-listed opener; a bundle file from a network
    // page is refused.
    QList<QUrl> opened;
    ui::Application::sharedApplication()->setURLOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    // False keeps the web view from following the link itself, and the opener has received the
    // address exactly once.
    EXPECT_FALSE(web->shouldStartLoadWithRequest(page, QUrl("mailto:a@b.c")));
    EXPECT_EQ(opened.size(), 1);
    // The opener belongs to the shared application and refers to the local list opened, so it is
    // removed while that list still exists.
    ui::Application::sharedApplication()->setURLOpener({});
    const QUrl bundleFile = QUrl::fromLocalFile(fnd::paths::bundleFile("Info.plist"));
    // Asked on its own, the file check accepts a path inside the bundle and rejects one elsewhere
    // on the disk.
    EXPECT_TRUE(LFWebView::isAllowedFileURL(bundleFile));
    EXPECT_FALSE(LFWebView::isAllowedFileURL(QUrl::fromLocalFile("/etc/passwd")));
    // Back with one page pops the screen.
    web->handleBack();
    fnd::drainMainQueue();
    // Leaving the screen may take time on the test clock, so the clock is stepped before the top
    // of the stack is read.
    ShellAppEnv::advance(1.0);
    EXPECT_EQ(nav->topViewController(), root);
}

// Drives the counters by hand, without a page. One request and one finish complete a load and set
// its end time. The next request then starts again at one resource, none loaded and an end time of
// 0, rather than going on to two.
TEST(WebPage, ACompleteLoadStartsAFreshCountAtTheNextResource) {
    LFWebView view(QRectF(0, 0, 320, 400));
    view.resourceWillBeRequested();
    view.resourceDidFinish();
    EXPECT_GT(view.endTime(), 0);
    ShellAppEnv::advance(0);
    view.resourceWillBeRequested();
    EXPECT_EQ(view.resourceCount(), 1);
    EXPECT_EQ(view.loadCount(), 0);
    EXPECT_EQ(view.endTime(), 0);
}

TEST(RunningShell, ScreenshotShowsTheHomeTabAndTheFloatingBar) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    ui::Window *window = app->window();
    ASSERT_NE(window, nullptr);
    auto *home = qobject_cast<KBaseViewController *>(app->tabBarController()->topViewController());
    ASSERT_NE(home, nullptr);
    // The launch has to land on the home tab's own screen; the name is compared because the cast
    // above accepts anything derived from the base screen.
    EXPECT_EQ(home->screenClassName(), "HomeViewControllerV4");
    EXPECT_TRUE(home->view()->isShowing());
    SuspensionTabView *bar = app->tabBarController()->floatingBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isShowing());
    const QString png = sv::test::artifactDir() + "/shell_home.png";
    ASSERT_TRUE(window->saveScreenshot(png));
    // The saved picture is read back from disk: 640 by 1136 pixels is a 320 by 568 point window at
    // two pixels a point.
    EXPECT_EQ(QImage(png).size(), QSize(640, 1136));
}

#include "KTableViewDataSource.h"

TEST(SectionedDataSource, LookupsHeadersAndFooters) {
    const fnd::Value dict{{"A", fnd::ValueArray{QString("a1"), QString("a2")}}, {"B", fnd::ValueArray{QString("b1")}}};
    // The key list fixes the order of the sections and the dictionary supplies their rows, so
    // section 0 is A with two rows and section 1 is B with one.
    KTableViewDataSource ds(nullptr, {"A", "B"}, dict);
    EXPECT_EQ(ds.numberOfSectionsInTableView(nullptr), 2);
    EXPECT_EQ(ds.dataSourceNum(0), 2);
    // The index path takes the row first and then the section, so this is row 1 of section A. The
    // next line asks for row 5 of section B, which has a single row, and gets a null value.
    EXPECT_EQ(ds.oneDataSource(ui::IndexPath::make(1, 0)).toString(), "a2");
    EXPECT_TRUE(ds.oneDataSource(ui::IndexPath::make(5, 1)).isNull());
    EXPECT_EQ(ds.dataSourceNum(7), 2);   // beyond the list: the first rows
    // An index title that is not among the keys leads to section 0; the position 3 passed with it
    // is not used as a fallback.
    EXPECT_EQ(ds.sectionForSectionIndexTitle(nullptr, "Z", 3), 0);
    EXPECT_EQ(ds.titleForHeaderInSection(nullptr, 1), "B");
    // A footer shows the key of the section that follows, so A's footer is "B" and the last
    // section's is empty.
    EXPECT_EQ(ds.titleForFooterInSection(nullptr, 0), "B");
    EXPECT_EQ(ds.titleForFooterInSection(nullptr, 1), "");
}

#include "GongyueViewController.h"
#include "TextView.h"

// The terms page shows the bundle's own terms under its title, in a text view that scrolls them.
TEST(Terms, ThePageShowsTheBundledTermsText) {
    ShellAppEnv env;
    uitest::ShownWindow window;
    auto *terms = new GongyueViewController;
    auto *nav = new KNViewController(terms);
    window->setRootViewController(nav);
    EXPECT_EQ(terms->title(), "Sonvela软件许可及服务协议");
    ui::TextView *text = nullptr;
    // The text view is found by its type among the direct subviews, so it has to stay a direct
    // child of the page's view for this search to reach it.
    for (ui::View *v : terms->view()->subviews())
        if (auto *t = qobject_cast<ui::TextView *>(v))
            text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith("Sonvela软件许可及服务协议"));
    // The title alone is far shorter than this, so the length shows that the body of the terms was
    // loaded too.
    EXPECT_GT(text->text().size(), 500);
    ASSERT_TRUE(window->saveScreenshot(sv::test::artifactDir() + "/shell_terms.png"));
}
