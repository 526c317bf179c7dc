// The studio hub's board as the local server's song library fills it: banners, categories and
// the recommended songs all show, with their pictures, and a category opens its own songs; a
// song sung from the board once is sung again from its row while the board reloads.

#include "ActionSheet.h"
#include "DareVizozuViewController.h"
#include "DianGeTableView.h"
#include "ItemDownloads.h"
#include "KBaseViewController.h"
#include "KTableViewButton.h"
#include "NavigationController.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "ServerSilence.h"
#include "Song.h"
#include "SongSelectCell.h"
#include "SquareV3.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "TouchScript.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "ZMCycleScrollView.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// The studio hub opened over the local server's own library, its first-visit guide closed.
DareVizozuViewController *openHubOverTheLibrary(StudioTestEnv &env) {
    QString error;
    if (!env.server().setDataDir(sv::test::tempDir() + QStringLiteral("/server"), &error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    env.root()->pushDareVizozuView();
    auto *hub = qobject_cast<DareVizozuViewController *>(StudioTestEnv::pushed());
    if (hub && hub->guideController())
        hub->brisaTableViewCloseButton();
    return hub;
}
}  // namespace

TEST(HubBoard, TheLibraryFillsTheBoardWithBannersCategoriesAndSongs) {
    StudioTestEnv env;
    DareVizozuViewController *hub = openHubOverTheLibrary(env);
    ASSERT_TRUE(hub);
    DianGeTableView *table = hub->categoryTableView();
    ASSERT_TRUE(waitUntil([&] { return table->songsArray.size() >= 20; }, 20));
    EXPECT_GE(table->adsArray.size(), 2u);
    EXPECT_GE(table->classArray.size(), 3u);
    EXPECT_GE(table->numberOfRowsInSection(table, 0), 21);
    ui::View::flushLayouts();
    // Every category picture loads from the server.
    const QList<UIAsyncImageView *> pictures = table->categoryViews();
    ASSERT_FALSE(pictures.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        for (UIAsyncImageView *p : pictures)
            if (!p->hasImage())
                return false;
        return true;
    }, 20));
    StudioTestEnv::advance(1);
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(hub->view(), sv::test::artifactDir() + "/studio/hub-library.png"));
}

namespace {
// The row of the board showing the song `name`, when one is in view.
SongSelectCell *rowOf(DianGeTableView *table, const QString &name) {
    ui::View::flushLayouts();
    for (ui::TableViewCell *cell : table->visibleCells())
        if (auto *row = qobject_cast<SongSelectCell *>(cell); row && !row->isHidden() && row->downloadSong() &&
                                                               row->downloadSong()->name() == name)
            return row;
    return nullptr;
}

QString buttonTitle(SongSelectCell *row) { return row->diangeButton()->titleForState(ui::ControlStateNormal); }

// A tap on what shows `text` in the window, as a finger finds it.
bool tapText(ui::Window *window, const QString &text) {
    ui::View *v = ui::TouchScript::findShowing(window, text);
    if (v)
        uitest::tapView(v);
    return v != nullptr;
}
}  // namespace

// Back on the board after a take, the board is read again: the cached board at once, then the
// server's. Each reload binds the rows anew and hands them out in another order, so between
// the two (the server slow to answer) a row may show another song than it did a moment ago. A
// sheet offered on the row before the reload sings the song it was offered for.
TEST(HubBoard, ASongSungAgainAfterATakeOpensWithItsAccompanimentWhileTheBoardReloads) {
    StudioTestEnv env;
    const QString boardPath = StudioTestEnv::pathFor("content.category.aod_yq");
    DareVizozuViewController *hub = openHubOverTheLibrary(env);
    ASSERT_TRUE(hub);
    DianGeTableView *table = hub->categoryTableView();
    const QString name = QStringLiteral("旧吉他");
    ASSERT_TRUE(waitUntil([&] { return rowOf(table, name) && !hub->category()->isInFlight(); }, 20));

    // The row's button downloads the accompaniment, then offers to sing it.
    uitest::tapView(rowOf(table, name)->diangeButton());
    ASSERT_TRUE(waitUntil([&] {
        SongSelectCell *row = rowOf(table, name);
        return row && !row->diangeButton()->isHidden() && buttonTitle(row) == QStringLiteral("演唱");
    }, 20));
    const QString accompaniment = ScreenFactory::itemDownloads()->localFile(*rowOf(table, name)->downloadSong());
    ASSERT_FALSE(accompaniment.isEmpty());

    // A first take: sung alone, left through the back button.
    StudioTestEnv::advance(3);   // a take lasts: the board is read again when it is back
    uitest::tapView(rowOf(table, name)->diangeButton());
    ASSERT_TRUE(tapText(env.window(), QStringLiteral("独唱")));
    auto *take = qobject_cast<RecordRoomViewControllerV5 *>(StudioTestEnv::pushed());
    ASSERT_TRUE(take);
    EXPECT_EQ(take->song()->name(), name);
    // Meanwhile the server has become slow: its board waits until the test lets it answer.
    auto silence = std::make_shared<ServerSilence>();
    env.server().setRoute(QStringLiteral("*"), boardPath, [silence](const sv::dev::DevServer::Request &) {
        silence->wait();
        sv::dev::DevServer::Reply r;
        r.status = 500;
        r.body = "slow";
        return r;
    });
    SilenceEnder answersAtTheEnd{silence};
    const int asked = env.count(boardPath);
    uitest::tapView(take->nib()->backButton);
    ASSERT_TRUE(tapText(env.window(), QStringLiteral("确定")));
    ui::NavigationController *nav = hub->navigationController();
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == hub; }, 20));

    // Back on the board, the same row's 演唱 at once, before the cached board is shown...
    SongSelectCell *row = rowOf(table, name);
    ASSERT_TRUE(row);
    uitest::tapView(row->diangeButton());
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    // ...which binds the rows again while the sheet is up; the server's board is on its way.
    ASSERT_TRUE(waitUntil([&] { return env.count(boardPath) > asked; }, 20));
    ASSERT_NE(row->downloadSong()->name(), name) << "the cached board handed the row another song";
    KBaseViewController::lastPushed = nullptr;
    ASSERT_TRUE(tapText(env.window(), QStringLiteral("独唱")));
    auto *again = qobject_cast<RecordRoomViewControllerV5 *>(StudioTestEnv::pushed());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->song()->name().toStdString(), name.toStdString());
    EXPECT_EQ(again->song()->fileURL().toLocalFile().toStdString(), accompaniment.toStdString());
    // It stays to be sung over: no word of an accompaniment that cannot play.
    ASSERT_TRUE(waitUntil([&] { return again->isViewLoaded() && again->view()->window(); }, 20));
    QCoreApplication::processEvents();
    EXPECT_NE(StudioTestEnv::toast(), QStringLiteral("伴奏文件无法播放，请重新下载"));
    EXPECT_EQ(nav->topViewController(), again);
}
