// The timeline screen against the devserver: every opener's list reaches its API key and gets
// its table, refreshes put new posts on top (or replace them), failures keep the rows and say
// why, the chorus hall shows its cached rows first, and bad addresses load nothing.

#include "FeedTestEnv.h"

#include "ApiTestSupport.h"
#include "Button.h"
#include "DevSignIn.h"
#include "KWeiboTableViewV2.h"
#include "Label.h"
#include "ModelFactory.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "WeiboCell4.h"
#include "WeiboCellSimple.h"
#include "KAccompanyWeiboTableView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PostMessageViewController.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboCommentTableView.h"
#include "WeiboTableViewController.h"

#include <QDateTime>

namespace {

class TimelineScreenTest : public ft::FeedTest {
protected:
    void SetUp() override {
        ft::FeedTest::SetUp();
        WeiboTableViewController::registerMaker();
    }
    void TearDown() override {
        delete nav;
        nav = nullptr;
        ft::FeedTest::TearDown();
    }
    WeiboTableViewController *open(const fnd::Value &setup) {
        auto *screen = qobject_cast<WeiboTableViewController *>(ScreenFactory::create("WeiboTableViewController", setup));
        if (!screen)
            return nullptr;
        delete nav;
        nav = new ui::NavigationController(screen);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        return screen;
    }
    bool loaded(WeiboTableViewController *s) {
        return waitFor([s] { return !s->isLoading(); });
    }
    static QStringList tids(const WeiboTableViewController *s) {
        QStringList out;
        for (const auto &w : s->tableSource())
            out << w->tid();
        return out;
    }
    // A reply page; on a refresh its "total" counts the new posts.
    static QByteArray page(const QStringList &ids, int total) {
        QByteArray topics;
        for (const QString &id : ids)
            topics += QStringLiteral(R"({"tid":"%1","uid":"42","nickname":"歌手","type":"first","totid":"0","content":"real=新的","addtime":"1369060200"},)")
                          .arg(id)
                          .toUtf8();
        topics.chop(1);
        return QStringLiteral(R"({"result":{"total":"%1","limit":"20","topics":[)").arg(total).toUtf8() +
               topics + "]}}";
    }
    static inline const QString kWords = QStringLiteral("今天不唱歌，只说一句话");
    // The singer, signed in on a server that keeps state, posts words without a recording.
    void postWords() {
        ASSERT_TRUE(server().setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
        ASSERT_FALSE(sv::test::signInThroughCaptcha(server(), QStringLiteral("singer"), sv::test::devPassword()).isEmpty());
        ft::postWordsOnly(kWords);
    }
    // The rows of those words and of the first work the screen lists (-1 when missing).
    static std::pair<int, int> wordsAndWorkRows(const WeiboTableViewController *s) {
        return ft::wordsAndWorkRows(s->tableSource(), kWords);
    }
    static ui::TableViewCell *rowAt(ui::TableView *table, int r) {
        table->scrollToRowAtIndexPath(ui::IndexPath::make(r, 0), ui::TableView::ScrollPositionTop, false);
        ui::View::flushLayouts();
        return table->cellForRowAtIndexPath(ui::IndexPath::make(r, 0));
    }
    uitest::ShownWindow window;
    ui::NavigationController *nav = nullptr;
};

}  // namespace

TEST_F(TimelineScreenTest, EveryOpenerReachesItsListAndTable) {
    loginAs("42");
    const QString url = server().baseUrl() + "/api/content/user/recent_topics";
    reply("content.weibo.recent_topics", page({"7"}, 1));   // its fixture is not a timeline page
    struct Case {
        fnd::Value setup;
        int tableType;
        int listType;
        QString path;
        bool comments;   // drawn by the comment table, else by the post table
    } cases[] = {
        {{{"list", "friendList"}}, 0, 2, "/api/content/user/myfriend_topics", false},
        {{{"list", "atMeList"}}, 1, 8, "/api/content/user/atme_topics", false},
        {{{"list", "postMeList"}}, 2, 10, "/api/content/user/commentme_topics", false},
        {{{"list", "postList"}, {"uid", "7"}}, 3, 0, "/api/content/user/recent_topics", false},
        {{{"list", "realMyPostList"}, {"uid", "7"}}, 4, 1, "/api/content/user/recent_topics", false},
        {{{"list", "myFavoriteList"}, {"uid", "7"}}, 5, 5, "/api/content/user/myfavorite_topics", false},
        {{{"list", "favoriteList"}, {"uid", "7"}}, 6, 19, "/api/content/user/myfavorite_topics", false},
        {{{"list", "replyList"}, {"weiboId", "1001"}}, 7, 6, "/api/content/weibo/topic_comments", true},
        {{{"list", "publicList"}}, 8, 4, "/api/content/weibo/recent_topics", false},
        {{{"list", "heChangHall"}}, 9, 14, "/api/content/weibo/hechang_topics", false},
        {{{"list", "heChangList"}, {"uid", "7"}}, 10, 15, "/api/content/user/hechang_topics", false},
        {{{"list", "fanChangList"}, {"fcid", "501"}}, 11, 16, "/api/content/weibo/combined_topics", false},
        {{{"list", "simplePageList"}, {"url", url}}, 12, 18, "/api/content/user/recent_topics", false},
        {{{"list", "simpleTimelineList"}, {"url", url}}, 13, 17, "/api/content/user/recent_topics", false},
        {{{"list", "rankPageList"}, {"url", url}}, 14, 18, "/api/content/user/recent_topics", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tableType);
        const int before = int(server().requests().size());
        WeiboTableViewController *s = open(c.setup);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->type(), c.tableType);
        ASSERT_TRUE(loaded(s));
        EXPECT_EQ(s->weiboList()->type(), c.listType);
        // The list's request (rows may ask for more afterwards, as level pictures).
        const auto all = server().requests();
        std::vector<sv::dev::DevServer::Request> requests;
        for (size_t i = size_t(before); i < size_t(all.size()); ++i)
            if (all[i].path == c.path)
                requests.push_back(all[i]);
        ASSERT_FALSE(requests.empty()) << c.path.toStdString();
        EXPECT_EQ(s->commentTable() != nullptr, c.comments);
        EXPECT_EQ(s->postTable() != nullptr, !c.comments);
        const bool compact = c.tableType == 4 || c.tableType == 5 || c.tableType == 6 || c.tableType >= 9;
        EXPECT_EQ(qobject_cast<KAccompanyWeiboTableView *>(s->postTable()) != nullptr, compact);
        if (compact) {
            EXPECT_EQ(static_cast<KAccompanyWeiboTableView *>(s->postTable())->pageType(), c.tableType == 14 ? 1 : 0);
        }
        EXPECT_FALSE(s->tableSource().empty()) << "the fixture's rows";
        if (c.tableType == 11) {
            EXPECT_EQ(requests.back().queryValue("yqid") + requests.back().formValue("yqid"), "501");
        }
        if (c.tableType == 3) {
            EXPECT_EQ(requests.back().queryValue("uid") + requests.back().formValue("uid"), "7");
        }
        if (s->postTable()) {
            EXPECT_EQ(s->postTable()->type(), c.listType);
        }
    }
    ui::Screenshot::save(window.window, ft::artifact("timeline_screen.png"));
    // An unknown list name or a missing argument opens the friends' list.
    EXPECT_FALSE(WeiboTableViewController::applySetup(new WeiboTableViewController(nav), {{"list", "fanChangList"}}));
    EXPECT_FALSE(WeiboTableViewController::applySetup(new WeiboTableViewController(nav), {{"list", "nothing"}}));
}

// A post deleted from the list stays gone: the next refresh and the next page start from the
// screen's rows, which lose it with the table's.
TEST_F(TimelineScreenTest, ADeletedPostStaysGoneAfterRefreshAndPaging) {
    loginAs("42");
    reply("content.user.recent_topics", page({"10", "9", "8"}, 100));
    WeiboTableViewController *s = open({{"list", "postList"}, {"uid", "42"}});
    ASSERT_TRUE(loaded(s));
    KWeiboTableViewV2 *table = s->postTable();
    ASSERT_TRUE(table);
    table->setType(1);   // the own zone's list: a tap offers deleting
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(1, 0));
    reply("content.weibo.del", R"({"result":"ok"})");
    ASSERT_TRUE(chooseAndConfirm("删除"));
    ASSERT_TRUE(waitFor([&] { return lastToast() == "微博已删除"; }));
    EXPECT_EQ(tids(s), QStringList({"10", "8"}));

    reply("content.user.recent_topics", page({"11"}, 1));
    s->pyxRefreshTableHeaderDidTriggerRefresh(nullptr);
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"11", "10", "8"}));
    reply("content.user.recent_topics", page({"7"}, 100));
    s->doMore(s->tableView());
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"11", "10", "8", "7"}));
    QStringList shown;
    for (const auto &w : table->sourceData())
        shown << w->tid();
    EXPECT_EQ(shown, tids(s));
}

TEST_F(TimelineScreenTest, RefreshesPutNewPostsOnTopOrReplaceThem) {
    loginAs("42");
    reply("content.user.recent_topics", page({"10", "9"}, 100));
    WeiboTableViewController *s = open({{"list", "postList"}, {"uid", "42"}});
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"10", "9"}));
    // Five new posts (a page is 20): on top of the rows there, a repeated one shown once.
    reply("content.user.recent_topics", page({"15", "14", "13", "12", "11", "10"}, 5));
    s->pyxRefreshTableHeaderDidTriggerRefresh(nullptr);
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"15", "14", "13", "12", "11", "10", "9"}));
    // More new posts than a page: the rows are replaced.
    reply("content.user.recent_topics", page({"40", "39"}, 25));
    s->pyxRefreshTableHeaderDidTriggerRefresh(nullptr);
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"40", "39"}));
    // The next page goes below.
    reply("content.user.recent_topics", page({"38"}, 100));
    s->doMore(s->tableView());
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"40", "39", "38"}));

    // A failed next page keeps the rows, drops the spinner and says why.
    s->postTable()->setTableFooterView(new ui::View(QRectF(0, 0, 320, 20)));
    reply("content.user.recent_topics", R"({"error":"x","code":3,"errmsg":"服务器出错"})");
    s->doMore(s->tableView());
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"40", "39", "38"}));
    EXPECT_EQ(s->postTable()->tableFooterView(), nullptr);
    EXPECT_FALSE(lastToast().isEmpty());

    // Favourites replace their rows on every refresh; an empty reply shows the blank view.
    reply("content.user.myfavorite_topics", page({}, 0));
    WeiboTableViewController *fav = open({{"list", "myFavoriteList"}, {"uid", "42"}});
    ASSERT_TRUE(loaded(fav));
    EXPECT_TRUE(fav->tableSource().empty());
    ASSERT_TRUE(fav->blankView());
    EXPECT_FALSE(fav->blankView()->isHidden());
    reply("content.user.myfavorite_topics", page({"5"}, 1));
    fav->pyxRefreshTableHeaderDidTriggerRefresh(nullptr);
    ASSERT_TRUE(loaded(fav));
    EXPECT_EQ(tids(fav), QStringList({"5"}));
    EXPECT_TRUE(fav->blankView()->isHidden());
}

TEST_F(TimelineScreenTest, TheChorusHallShowsItsCacheFirstAndKeepsTheNewRows) {
    loginAs("42");
    WeiBoList cached;
    auto old = ft::work("3", "老歌");
    cached.fillWithArray({old});
    Session::sharedSession()->setCacheObject(WeiboTableViewController::kHallCacheSlot, cached);
    WeiboTableViewController *s = open({{"list", "heChangHall"}});
    EXPECT_EQ(tids(s), QStringList({"3"})) << "before any reply";
    ASSERT_TRUE(loaded(s));
    EXPECT_EQ(tids(s), QStringList({"1002", "1001", "3"}));
    WeiBoList again;
    Session::sharedSession()->fillWithCache(WeiboTableViewController::kHallCacheSlot, again);
    EXPECT_EQ(again.weiboList().size(), 3u);
}

// A post of words only beside works, as the server lists them: its row ends under its text and
// its counts, with no empty room where a work's recording block stands.
TEST_F(TimelineScreenTest, AWordsOnlyPostsRowFitsItsTextBesideWorks) {
    ASSERT_NO_FATAL_FAILURE(postWords());
    WeiboTableViewController *s = open({{"list", "postList"}, {"uid", "42"}});
    ASSERT_TRUE(loaded(s));
    auto *table = qobject_cast<KWeiboTableViewV2 *>(s->tableView());
    ASSERT_TRUE(table);
    const auto [wordsRow, workRow] = wordsAndWorkRows(s);
    ASSERT_GE(wordsRow, 0);
    ASSERT_GE(workRow, 0);
    auto cellAt = [&](int r) { return qobject_cast<WeiboCell4 *>(rowAt(table, r)); };
    auto bottomIn = [](WeiboCell4 *cell, ui::View *v) {
        return v->superview()->convertPointToView(QPointF(0, v->y() + v->height()), cell->contentView()).y();
    };
    auto topIn = [](WeiboCell4 *cell, ui::View *v) {
        return v->superview()->convertPointToView(QPointF(0, v->y()), cell->contentView()).y();
    };

    WeiboCell4 *work = cellAt(workRow);
    ASSERT_TRUE(work);
    EXPECT_FALSE(work->albumView()->isHidden());
    const double workHeight = table->heightForRowAtIndexPath(table, ui::IndexPath::make(workRow, 0));

    WeiboCell4 *row = cellAt(wordsRow);
    ASSERT_TRUE(row);
    const double height = table->heightForRowAtIndexPath(table, ui::IndexPath::make(wordsRow, 0));
    ui::Screenshot::save(window.window, ft::artifact("timeline_words_beside_works.png"));
    EXPECT_TRUE(row->albumView()->isHidden());
    ASSERT_FALSE(row->rectView()->isHidden());
    // The counts bar stands right under the text's room (a line or two keep the template's), and
    // the row (and its background) ends under it.
    const double textBottom = std::max(bottomIn(row, row->contentLabel()), topIn(row, row->contentLabel()) + WeiboCell4::kTextLabelHeight);
    const double countsTop = topIn(row, row->rectView()), countsBottom = bottomIn(row, row->rectView());
    EXPECT_GE(countsTop, textBottom);
    EXPECT_LE(countsTop - textBottom, 12) << "empty room between the text and the counts";
    EXPECT_LE(countsBottom, height);
    EXPECT_LE(height - countsBottom, 12) << "empty room under the counts";
    EXPECT_NEAR(bottomIn(row, row->allBackground()), height, 1.0);
    EXPECT_GE(workHeight - height, 150) << "a work's row keeps room for its recording";
}

// The same in a compact list (a server-given list of posts): the row of words shows no empty
// picture where a work shows its cover, and its text starts where that picture would.
TEST_F(TimelineScreenTest, AWordsOnlyPostsCompactRowShowsNoEmptyPicture) {
    ASSERT_NO_FATAL_FAILURE(postWords());
    WeiboTableViewController *s =
        open({{"list", "simplePageList"}, {"url", server().baseUrl() + QStringLiteral("/api/content/weibo/recent_topics")}});
    ASSERT_TRUE(loaded(s));
    auto *table = qobject_cast<KAccompanyWeiboTableView *>(s->tableView());
    ASSERT_TRUE(table);
    const auto [wordsRow, workRow] = wordsAndWorkRows(s);
    ASSERT_GE(wordsRow, 0);
    ASSERT_GE(workRow, 0);
    auto *work = qobject_cast<WeiboCellSimple *>(rowAt(table, workRow));
    ASSERT_TRUE(work);
    EXPECT_FALSE(work->albumPic()->isHidden());
    const double pictureLeft = work->albumPic()->x(), pictureTop = work->albumPic()->y();
    auto *row = qobject_cast<WeiboCellSimple *>(rowAt(table, wordsRow));
    ASSERT_TRUE(row);
    ui::Screenshot::save(window.window, ft::artifact("compact_words_beside_works.png"));
    EXPECT_TRUE(row->albumPic()->isHidden()) << "an empty picture stands where there is no work";
    EXPECT_DOUBLE_EQ(row->contentLabel()->x(), pictureLeft);
    EXPECT_DOUBLE_EQ(row->contentLabel()->y(), pictureTop);
    EXPECT_EQ(row->contentLabel()->text(), kWords);
    // The same reused row shows a work again beside its picture.
    row->setContent(s->tableSource()[workRow]->real_content());
    row->cellForWeibo(s->tableSource()[workRow].get(), ui::IndexPath::make(workRow, 0));
    EXPECT_FALSE(row->albumPic()->isHidden());
    EXPECT_DOUBLE_EQ(row->contentLabel()->x(), work->contentLabel()->x());
    EXPECT_DOUBLE_EQ(row->contentLabel()->y(), work->contentLabel()->y());
}

TEST_F(TimelineScreenTest, CommentsAskForALoginThenOpenTheComposer) {
    auto *s = qobject_cast<WeiboTableViewController *>(
        ScreenFactory::create("WeiboTableViewController", {{"list", "replyList"}, {"weiboId", "1001"}}));
    ASSERT_TRUE(s);
    s->setTitle("评论列表");
    delete nav;
    nav = new ui::NavigationController(s);
    window->setRootViewController(nav);
    ui::View::flushLayouts();
    ASSERT_TRUE(loaded(s));
    ASSERT_TRUE(s->commentTable());
    EXPECT_FALSE(s->commentTable()->sourceData().empty());
    EXPECT_EQ(last("content.weibo.topic_comments").queryValue("id") + last("content.weibo.topic_comments").formValue("id"), "1001");
    // The list's bar title carries the comment button; other lists have none.
    ui::View *title = s->navTitleView();
    ASSERT_TRUE(title);
    EXPECT_EQ(s->navigationItem()->titleView(), title);
    ui::Button *comment = nullptr;
    for (ui::View *v : title->subviews())
        if (auto *b = qobject_cast<ui::Button *>(v); b && b->titleForState(ui::ControlStateNormal) == "评论")
            comment = b;
    ASSERT_TRUE(comment);
    ui::View::flushLayouts();
    ui::Screenshot::save(window.window, ft::artifact("timeline_comments.png"));
    comment->sendActionsForControlEvents(ui::ControlEventTouchUpInside);   // anonymous: the login screen
    PostMessageViewController *composer = composerAfterLoginAs("42");
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->weiboId(), "1001");
    EXPECT_EQ(composer->type(), PostMessageViewController::kComment);
    EXPECT_EQ(composer->title(), "发表评论");

    WeiboTableViewController *posts = open({{"list", "publicList"}});
    ASSERT_TRUE(loaded(posts));
    EXPECT_EQ(posts->navTitleView(), nullptr);
}

// A list whose address the server gives may live on another host: the sign-in token goes only
// to the API host.
TEST_F(TimelineScreenTest, AListOnAnotherHostGetsNoSignInToken) {
    loginAs("42");
    reply("content.user.recent_topics", page({"7"}, 1));
    const QString path = "/api/content/user/recent_topics";
    // The same server under another name is another host; its own name is the API host.
    const QString other = server().baseUrl().replace("127.0.0.1", "localhost") + path;
    for (const auto &[url, signedIn] : {std::pair{other, false}, std::pair{server().baseUrl() + path, true}}) {
        SCOPED_TRACE(url.toStdString());
        server().clearRequests();
        WeiboTableViewController *s = open({{"list", "simplePageList"}, {"url", url}});
        ASSERT_TRUE(loaded(s));
        EXPECT_EQ(tids(s), QStringList({"7"}));
        const auto r = last("content.user.recent_topics");
        ASSERT_EQ(r.path, path);
        EXPECT_EQ(!(r.queryValue("sig") + r.formValue("sig")).isEmpty(), signedIn);
    }
}

TEST_F(TimelineScreenTest, AnAddressThatIsNotTheWebLoadsNothing) {
    for (const QString &bad : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"), QStringLiteral("http://")}) {
        SCOPED_TRACE(bad.toStdString());
        iVelum::resetShared();
        const int before = int(server().requests().size());
        WeiboTableViewController *s = open({{"list", "simplePageList"}, {"url", bad}});
        settle();
        EXPECT_FALSE(s->isLoading());
        EXPECT_EQ(int(server().requests().size()), before);
        EXPECT_EQ(lastToast(), "无法打开这个列表：地址无效");
    }
}
