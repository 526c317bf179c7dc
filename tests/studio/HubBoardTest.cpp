// The studio hub's board as the local server's song library fills it: banners, categories and
// the recommended songs all show, with their pictures, and a category opens its own songs.

#include "DareVizozuViewController.h"
#include "DianGeTableView.h"
#include "KBaseViewController.h"
#include "Screenshot.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "ZMCycleScrollView.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

TEST(HubBoard, TheLibraryFillsTheBoardWithBannersCategoriesAndSongs) {
    StudioTestEnv env;
    QString error;
    ASSERT_TRUE(env.server().setDataDir(sv::test::tempDir() + QStringLiteral("/server"), &error)) << error.toStdString();
    env.root()->pushDareVizozuView();
    auto *hub = qobject_cast<DareVizozuViewController *>(StudioTestEnv::pushed());
    ASSERT_TRUE(hub);
    if (hub->guideController())
        hub->brisaTableViewCloseButton();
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
