// The accompaniment detail page against the local server: details fill the header, all-time
// works page by 20, the blank view only after an empty first page, failures toast, and a
// downloaded invitation opens the recording screen at once.

#include "AccompanyProfileController.h"
#include "BzDetailTableView.h"
#include "Button.h"
#include "FakeDownloads.h"
#include "Files.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "NavigationController.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Song.h"
#include "SongContext.h"
#include "StudioScreens.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "WeiBoList.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// Builds a history_topics reply of `count` works with consecutive tids from `firstTid`. Each reply
// carries the same page counters, so only the ids tell one page from another: topics(20, 1000)
// gives 1000 to 1019, and topics(20, 1020) goes on with 1020 to 1039 without overlap.
QByteArray topics(int count, int firstTid) {
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        if (i)
            list += ',';
        // The song travels inside `content` as a query string, with its own fcid of 500 + tid, so
        // tid 1000 has fcid 1500. Nicknames start again at 1 in each reply and identify nothing
        // across pages.
        list += R"({"tid": ")" + QByteArray::number(firstTid + i) + R"(", "uid": "42", "nickname": "歌手)" +
                QByteArray::number(i + 1) + R"(", "type": "first", "content": "name=月亮代表我的心&artist=邓丽君&bzid=123&fcid=)" +
                QByteArray::number(500 + firstTid + i) + R"(", "listened_count": "10"})";
    }
    return R"({"result": {"total": "45", "page": "1", "page_next": "2", "page_count": "3", "limit": "20", "topics": [)" +
           list + "]}}";
}

struct DetailPage : ::testing::Test {
    StudioTestEnv env;
    // Returns null, with a failure recorded, when the pushed screen is of another class. Replies
    // must be set before this call, since opening the page is what sends its requests.
    AccompanyProfileController *open(const fnd::Value &song) {
        env.root()->pushBanZouDetail(song);
        auto *page = qobject_cast<AccompanyProfileController *>(StudioTestEnv::pushed());
        EXPECT_TRUE(page);
        return page;
    }
    // The back arrows a person sees on the page (its bar's and its own), hidden ones left out.
    static int shownBackArrows(ui::View *v) {
        // A hidden or fully transparent view ends the walk here, so an arrow inside it is left out
        // even if the arrow itself is not hidden.
        if (!v || v->isHidden() || v->alpha() <= 0)
            return 0;
        int n = 0;
        if (auto *b = qobject_cast<ui::Button *>(v))
            n += b->imageForState(0).name() == QStringLiteral("nav_back");
        for (ui::View *child : v->subviews())
            n += shownBackArrows(child);
        return n;
    }
    // Counts since the environment was made, so a check on one step compares with the number taken
    // before that step.
    int historyRequests() const { return env.count(StudioTestEnv::pathFor("content.hot.history_topics")); }
};
}  // namespace

TEST_F(DetailPage, BareIdFillsTheHeaderFromDetailsAndPagesWorks) {
    env.reply("content.common.banzou_detail",
              R"({"result": {"bzid": "123", "name": "月亮代表我的心", "singer": "邓丽君", "type": "mp3", "size": "30477"}})");
    env.reply("content.hot.history_topics", topics(20, 1000));
    auto *page = open(fnd::Value{{"bzid", QString("123")}});
    ASSERT_TRUE(page);
    // The page was opened with an id and no name, so a matching name can only have come from the
    // details reply.
    ASSERT_TRUE(waitUntil([&] { return page->bzTableView() && page->bzTableView()->song()->name() == QStringLiteral("月亮代表我的心"); }, 20));
    ASSERT_TRUE(waitUntil([&] { return page->historyPopular().size() == 20; }, 20));
    ui::View::flushLayouts();
    ASSERT_TRUE(page->bzTableView()->songName());
    EXPECT_EQ(page->bzTableView()->songName()->text(), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(page->bzTableView()->dButton()->titleForState(ui::ControlStateNormal), QStringLiteral("点歌"));
    EXPECT_EQ(env.server().requests().last().queryValue("bzid").isNull(), false);
    EXPECT_TRUE(page->blankView()->isHidden());
    EXPECT_TRUE(ui::Screenshot::save(page->view(), sv::test::artifactDir() + "/studio/accompany_detail.png"));
    EXPECT_EQ(shownBackArrows(page->view()), 1) << "one way back, not two arrows";

    // The next page; one that repeats the last is not asked for again, and never shows the blank view.
    env.reply("content.hot.history_topics", topics(20, 1020));
    // Twenty works are held of the 45 the reply announces, so there is more to ask for.
    ASSERT_TRUE(page->needMore(page->bzTableView()));
    page->doMore(page->bzTableView());
    ASSERT_TRUE(waitUntil([&] { return page->historyPopular().size() == 40; }, 20));
    // The server still answers with tids 1020 to 1039, which the page already holds, so this third
    // request brings nothing new.
    page->doMore(page->bzTableView());
    // The server can count the request before the page has handled its answer, so the context's
    // status is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == 3 && page->historyList()->context()->status() >= 3; }, 20));
    EXPECT_EQ(page->historyPopular().size(), 40u);
    // 40 of 45 works are held, yet paging has ended: a page that only repeats stops it, whatever
    // the total says.
    EXPECT_FALSE(page->needMore(page->bzTableView()));
    EXPECT_TRUE(page->blankView()->isHidden());

    // Either segment shows today's half plain and the all-time half chosen, and the all-time
    // works come again from their first page (the two pages shown go).
    for (int segment : {0, 1}) {
        // On the second pass the list already holds 20 works, so its size proves nothing there.
        // Only the request count, one above `before`, shows that the works were asked for again.
        const int before = historyRequests();
        page->bzTableView()->segment(segment)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(page->bzTableView()->segment(0)->imageForState(0).name(), QStringLiteral("findSong_today_hot"));
        EXPECT_EQ(page->bzTableView()->segment(1)->imageForState(0).name(), QStringLiteral("findSong_history_hot_pressed"));
        EXPECT_TRUE(waitUntil([&] { return historyRequests() == before + 1 && page->historyPopular().size() == 20; }, 20));
    }

    // The header's back button leaves the page.
    ui::NavigationController *nav = page->navigationController();
    // The navigation controller is fetched while the page is alive. After the tap the page may be
    // destroyed, so the wait compares its pointer and does not look inside it.
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->topViewController(), page);
    page->bzTableView()->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(waitUntil([&] { return nav->topViewController() != page; }, 20));
}

TEST_F(DetailPage, BlankViewOnlyForAnEmptyFirstPageAndFailuresToast) {
    env.reply("content.hot.history_topics", R"({"result": {"total": "0", "limit": "20", "topics": []}})");
    auto *page = open(fnd::Value{{"uid", QString("123")}, {"name", QString("月亮代表我的心")}});
    ASSERT_TRUE(waitUntil([&] { return page->blankView() && !page->blankView()->isHidden(); }, 20));
    page->doMore(page->bzTableView());   // an empty later page hides it again
    ASSERT_TRUE(waitUntil([&] { return page->blankView()->isHidden(); }, 20));

    // Takes the place of the empty but valid reply above, so the next request reaches the server
    // and fails there.
    env.server().setRaw(StudioTestEnv::pathFor("content.hot.history_topics"), 500, "down", "text/plain");
    page->getHistoryPopular();
    ASSERT_TRUE(waitUntil([&] { return StudioTestEnv::toast() == QStringLiteral("网络不给力，请稍后再试"); }, 20));
    // The blank view was hidden before the failure and has to stay so: a failed request does not
    // mean that there are no works.
    EXPECT_TRUE(page->blankView()->isHidden());
}

TEST_F(DetailPage, DownloadedInvitationOpensRecordingAtOnce) {
    FakeDownloads fake;
    fake.local = true;
    fake.file = sv::test::tempDir() + "/invite.mp4";
    fnd::files::writeAtomically(fake.file, "x");
    // The hook captures `fake` by reference, so it may be called only while this test's body is
    // running.
    ScreenFactory::itemDownloads = [&fake] { return static_cast<ItemDownloads *>(&fake); };
    auto invite = env.accompaniment("123");
    invite->setFcid("501");
    invite->setIsInvite(true);
    auto *page = open(invite->toDict());
    ASSERT_TRUE(page);
    // The flag is set on the page's own song, and reloadData() then binds the button to it: 合唱
    // here, where the plain song of the first test shows 点歌.
    page->bzTableView()->song()->setIsInvite(true);
    page->bzTableView()->reloadData();
    ui::View::flushLayouts();
    EXPECT_EQ(page->bzTableView()->dButton()->titleForState(ui::ControlStateNormal), QStringLiteral("合唱"));
    // No wait follows, because the recording screen has to be pushed within this call.
    page->bzTableView()->onDownload();
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("RecordRoomViewControllerV5"));
    EXPECT_FALSE(StudioTestEnv::pushed()->screenSetup().boolForKey("isVideoRecord"));
    // The recording gets the song with is_invite off while the page's song keeps it on, so
    // clearing the flag must not write through to the page.
    EXPECT_FALSE(StudioTestEnv::pushed()->screenSetup().dictionaryForKey("song").boolForKey("is_invite"));
    EXPECT_TRUE(page->bzTableView()->song()->isInvite());
    common::popView(env.root(), env.root(), false);
    // Runs the pending deleteLater() calls now, while `fake` and the hook that refers to it still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ScreenFactory::resetForTests();
}
