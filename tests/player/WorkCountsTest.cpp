// A work's counts (listens, likes, comments, forwards, favourites) against the local server's
// state, where every screen shows them: a forward's row in a zone, in the feed and in the @
// messages shows the work it forwards with the work's own counts, as the player and the post
// detail do; and each count follows the person's action at once on every screen that shows it
// (the detail's 收藏 after a favourite, the player's 💬 after a comment from the detail, the rows'
// ♡ after a like in the player, the ↻ after a forward from the player).

#include "ApiTestSupport.h"
#include "Button.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "FeedScreens.h"
#include "GrowingTextView.h"
#include "KAccompanyWeiboTableView.h"
#include "KBaseViewController.h"
#include "KWeiboTableViewV2.h"
#include "Label.h"
#include "ModelFactory.h"
#include "PlayItems.h"
#include "PlayerScreenEnv.h"
#include "PlayerViewController.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "Screenshot.h"
#include "Session.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "TextView.h"
#include "TouchScript.h"
#include "UiTestSupport.h"
#include "UserInfoViewController.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboDetailViewControllerV3.h"
#include "WeiboWorkCell.h"

#include <QCoreApplication>

using sv::test::waitUntil;

namespace {

// The seeded work both tests use: 歌手's 小城故事, with 10 listens and 3 likes of its own.
const QString kWork = QStringLiteral("1003");
const QString kWorkFcid = QStringLiteral("503");

class WorkCountsTest : public pt::PlayerScreenTest {
protected:
    void SetUp() override {
        pt::PlayerScreenTest::SetUp();
        FeedScreens::registerAll();   // the composer a forward opens
        WeiBoList::setFavoritedIds({});
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
    }

    void signIn(const QString &user) {
        ASSERT_FALSE(sv::test::signInThroughCaptcha(*server, user, sv::test::devPassword()).isEmpty()) << user.toStdString();
    }
    // An action of the signed-in user on the work, through the app's own post model.
    void act(const std::function<void(WeiBo &)> &action) {
        auto w = ModelFactory::make<WeiBo>();
        w->setTid(kWork);
        w->setFcid(kWorkFcid);
        w->allocContext(Session::sharedSession());
        action(*w);
        ASSERT_TRUE(pt::requestEnded(*w));
        ASSERT_EQ(w->context()->status(), 3) << w->error().description().toStdString();
    }
    // A timeline as the server sends it to the app.
    std::vector<std::shared_ptr<WeiBo>> timeline(int type, const QString &uid = QString()) {
        auto list = ModelFactory::make<WeiBoList>();
        list->allocContext(Session::sharedSession());
        list->setType(type);
        if (!uid.isNull())
            list->setUser_id(uid);
        list->refresh();
        EXPECT_TRUE(pt::requestEnded(*list));
        return list->weiboList();
    }
    // A table of the rows, in the root screen's view (it goes with the window).
    template <class Table>
    Table *tableOf(const std::vector<std::shared_ptr<WeiBo>> &rows) {
        auto *t = new Table(QRectF(0, 0, 320, 460));
        t->setHidden(true);
        root->view()->addSubview(t);
        t->setSourceData(rows);
        t->reloadData();
        return t;
    }
    // The row of the post `tid` as the table draws it now.
    static WeiboWorkCell *rowOf(KWeiboTableViewV2 *table, const QString &tid) {
        const auto &rows = table->sourceData();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->tid() == tid)
                return dynamic_cast<WeiboWorkCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(int(i), 0)));
        return nullptr;
    }
    // 🎧 ♡ 💬 ↻ of a row.
    static QStringList countsOf(WeiboWorkCell *row) {
        if (!row)
            return {};
        return {row->listenCount()->text(), row->favoriteCount()->text(), row->replyCount()->text(), row->forwardCount()->text()};
    }
    static QString forwardOf(const std::vector<std::shared_ptr<WeiBo>> &rows) {
        for (const auto &w : rows)
            if (w->type() == 1 && w->replyTo() && w->replyTo()->tid() == kWork)
                return w->tid();
        return QString();
    }
    // The label reads `text` once what was asked meanwhile has come back.
    static void expectShows(ui::Label *label, const char *text) {
        EXPECT_TRUE(waitUntil([&] { return label->text() == QString::fromUtf8(text); }))
            << "reads " << label->text().toStdString() << " instead of " << text;
    }
};

}  // namespace

// 房主小林 forwards 歌手's 小城故事 after two people liked it and one commented: the forward's row
// reads the work's 🎧10 ♡5 💬1 ↻1 in his zone, in the public feed and in 歌手's @ messages, and the
// player and the detail opened on the forward show the same.
TEST_F(WorkCountsTest, AForwardShowsItsWorksCountsInEveryRowThePlayerAndTheDetail) {
    signIn("user12");
    act([](WeiBo &w) { w.like(); });
    act([](WeiBo &w) { w.plzfWeiBo(Session::sharedSession(), QStringLiteral("好听"), 2, &w); });
    act([](WeiBo &w) { w.plzfWeiBo(Session::sharedSession(), QString(), 4, &w); });   // a favourite
    signIn("user10");
    act([](WeiBo &w) { w.like(); });
    act([](WeiBo &w) { w.plzfWeiBo(Session::sharedSession(), QStringLiteral("@歌手 听听这首歌"), 1, &w); });
    signIn("singer");

    const QStringList workCounts{"10", "5", "1", "1"};
    struct Case {
        const char *where;
        std::vector<std::shared_ptr<WeiBo>> rows;
        bool compact;
    } cases[] = {
        {"zone", timeline(0, QStringLiteral("10")), true},
        {"feed", timeline(4), false},
        {"@ messages", timeline(8), false},
    };
    std::shared_ptr<WeiBo> forward;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QString tid = forwardOf(c.rows);
        ASSERT_FALSE(tid.isEmpty()) << "no forward listed";
        KWeiboTableViewV2 *table = c.compact ? tableOf<KAccompanyWeiboTableView>(c.rows) : tableOf<KWeiboTableViewV2>(c.rows);
        WeiboWorkCell *row = rowOf(table, tid);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(countsOf(row), workCounts);
        for (const auto &w : c.rows)
            if (w->tid() == tid)
                forward = w;
    }

    makeCurrent(forward);
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    UserInfoViewController *detail = container->userInfoVC();
    ASSERT_TRUE(p && detail);
    expectShows(p->favNumberLabel(), "5");
    expectShows(p->commentNumberLabel(), "1");
    expectShows(p->listenLabel(), "收听  10");
    expectShows(detail->favNumberLabel(), "收藏1");
    expectShows(detail->commentNumberLabel(), "评论1");
    expectShows(detail->forwardNumberLabel(), "转发1");
    expectShows(detail->replyCountLabel(), "评论：1");
    expectShows(detail->forwardCountLabel(), "转发：1");
    expectShows(detail->listenCountLabel(), "10");
}

// With 小城故事 in the player, 听众甲 favourites it, comments, likes it and forwards it; each count
// changes with its action on the player, the detail and the rows of the work and of a forward of it.
TEST_F(WorkCountsTest, EachCountFollowsItsActionOnEveryScreenThatShowsIt) {
    signIn("user10");
    act([](WeiBo &w) { w.plzfWeiBo(Session::sharedSession(), QStringLiteral("转给大家"), 1, &w); });
    signIn("user12");
    const auto works = timeline(1, QStringLiteral("42"));
    const auto feed = timeline(4);
    const QString forwardTid = forwardOf(feed);
    ASSERT_FALSE(forwardTid.isEmpty());
    auto *zone = tableOf<KAccompanyWeiboTableView>(works);
    auto *posts = tableOf<KWeiboTableViewV2>(feed);
    auto rowCounts = [&] { return QList<QStringList>{countsOf(rowOf(zone, kWork)), countsOf(rowOf(posts, forwardTid))}; };
    auto rowsRead = [&](const QStringList &counts) { return rowCounts() == QList<QStringList>{counts, counts}; };
    ASSERT_TRUE(rowsRead({"10", "3", "0", "1"}));

    std::shared_ptr<WeiBo> work;
    for (const auto &w : works)
        if (w->tid() == kWork)
            work = w;
    ASSERT_TRUE(work);
    makeCurrent(work);
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    UserInfoViewController *detail = container->userInfoVC();
    ASSERT_TRUE(p && detail);
    // Both pages have read the work again before anyone acts.
    ASSERT_TRUE(waitUntil([&] {
        fnd::drainMainQueue();
        return p->countsPost() && !p->countsPost()->isInFlight() && detail->reader() && !detail->reader()->isInFlight();
    }));
    ASSERT_EQ(p->commentNumberLabel()->text(), "0");
    ASSERT_EQ(detail->favNumberLabel()->text(), "收藏0");

    // 收藏 in the detail under the player.
    dragContainer(-150);
    ASSERT_FALSE(container->isPlayerShown());
    uitest::tapView(detail->favouriteBottomBtn());
    EXPECT_TRUE(waitUntil([&] { return detail->favNumberLabel()->text() == "收藏1"; })) << detail->favNumberLabel()->text().toStdString();

    // 💬 from the detail's reply box: the player beside it, the detail and the rows follow.
    detail->commentTextView()->setText(QStringLiteral("好听"));
    uitest::tapView(detail->sendButton());
    EXPECT_TRUE(waitUntil([&] { return p->commentNumberLabel()->text() == "1"; })) << p->commentNumberLabel()->text().toStdString();
    EXPECT_EQ(detail->commentNumberLabel()->text(), "评论1");
    EXPECT_EQ(detail->replyCountLabel()->text(), "评论：1");
    EXPECT_TRUE(waitUntil([&] { return rowsRead({"10", "3", "1", "1"}); })) << rowCounts().first().join(' ').toStdString();

    // ♡ in the player.
    dragContainer(150);
    ASSERT_TRUE(container->isPlayerShown());
    uitest::tapView(p->favButton());
    EXPECT_EQ(p->favNumberLabel()->text(), "4");
    EXPECT_TRUE(waitUntil([&] { return rowsRead({"10", "4", "1", "1"}); })) << rowCounts().first().join(' ').toStdString();
    EXPECT_EQ(p->favNumberLabel()->text(), "4");

    // ↻ from the player's share menu, through the composer.
    uitest::tapView(p->forwardButton());
    ui::View *sonvela = ui::TouchScript::findShowing(window, QStringLiteral("Sonvela"));
    ASSERT_TRUE(sonvela && sonvela->superview());
    KBaseViewController::lastPushed = nullptr;
    uitest::tapView(sonvela->superview());   // the target's icon, its name beneath
    auto *composer = qobject_cast<PostMessageViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(composer, nullptr);
    ui::View::flushLayouts();
    composer->nib()->m_textView->setText(QStringLiteral("分享一首好歌"));
    uitest::tapView(composer->nib()->sendButton);
    EXPECT_TRUE(waitUntil([&] { return detail->forwardCountLabel()->text() == "转发：2"; })) << detail->forwardCountLabel()->text().toStdString();
    EXPECT_EQ(detail->forwardNumberLabel()->text(), "转发2");
    EXPECT_TRUE(waitUntil([&] { return rowsRead({"10", "4", "1", "2"}); })) << rowCounts().first().join(' ').toStdString();
    ui::Screenshot::save(window, pt::artifact("work_counts_after_actions.png"));
}
