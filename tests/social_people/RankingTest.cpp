// The user rankings and the fans and follows lists against the devserver: numbered rows only for
// a server list of view type 1, the colour strip repeating every five rows, paging by the total
// (once per page, never past the end, never on an empty page), a title-board choice that shows
// the chosen list from its first page, and a failed page that says why and keeps the rows.

#include "ChatFixture.h"

#include "BlankNotice.h"

#include "ContextError.h"
#include "Image.h"
#include "ImageView.h"
#include "RoomRowParts.h"
#include "UserTotalRankingCell.h"
#include "UserTotalRankingTableView.h"
#include "UserTotalRankingViewController.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The tests work in a fixed order: serveList plants a route, serverList builds a setup that points
// at it, openList opens the screen, which asks for the first page by itself, and settled waits for
// the reply. The route therefore has to stand before the screen opens. After that, pastTheEnd asks
// for further pages and row fetches the cells to look at.
class RankingTest : public ChatTest {
protected:
    UserTotalRankingViewController *openList(const fnd::Value &setup) {
        return openScreen<UserTotalRankingViewController>(QStringLiteral("UserTotalRankingViewController"), setup);
    }
    // Waits for two things, the screen's busy flag and the list's own request, since rows read
    // while either still runs may be those of the page before. The result goes into ASSERT_TRUE,
    // so a list that stays busy stops the test there.
    static bool settled(UserTotalRankingViewController *list) {
        return sv::test::waitUntil([list] { return !list->isBusy() && !list->userList()->isStarted(); });
    }
    // Scrolls 20 points past the end, where the next page is asked for.
    static void pastTheEnd(UserTotalRankingTableView *table) {
        // The layout has to be current before contentSize is read, or the end would be worked out
        // from the rows that stood before the last page came in.
        ui::View::flushLayouts();
        table->setContentOffset(QPointF(0, 0));   // the same offset again would be no scroll
        // With content 1200 high in a table 400 high, the last full screen starts at 800 and this
        // scrolls to 820.
        table->setContentOffset(QPointF(0, table->contentSize().height() - table->height() + 20));
        ui::View::flushLayouts();
    }
    // A server list at `path`: `total` users named <prefix><n>, 20 a page; `head` rides along.
    void serveList(const QString &path, const QString &prefix, int total, const QJsonObject &head = {}, int failPage = 0) {
        // Everything is captured by value because the route answers requests long after this call
        // has returned.
        server->setRoute(QStringLiteral("*"), path, [prefix, total, head, failPage](const sv::dev::DevServer::Request &r) {
            sv::dev::DevServer::Reply reply;
            // A request without a page, or with one that is no number, reads as 0 and is lifted to
            // page 1.
            const int page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
            // Pages start at 1, so the default failPage of 0 matches no request. The failure is
            // told in the body alone; the reply's status is left as it is.
            if (page == failPage) {
                reply.body = R"({"error":"fail","code":"201","errmsg":"x"})";
                return reply;
            }
            // Two fields vary by row on purpose. User 0 has an empty signature, so the default one
            // has to step in, and topic_count grows by 1000 a user, from 0 to 11000 at user 11,
            // which gives count labels of different widths.
            QJsonArray users;
            // Page 1 of 12 users runs from 0 to 11 and page 2 of 40 from 20 to 39. A page past the
            // end leaves the loop at once and sends an empty list, not an error.
            for (int i = (page - 1) * 20; i < std::min(total, page * 20); ++i)
                users.append(QJsonObject{{"uid", QString::number(5000 + i)},
                                         {"nickname", prefix + QString::number(i)},
                                         {"gender", "2"},
                                         {"signature", i == 0 ? QString() : QStringLiteral("唱歌")},
                                         {"default_signature", "这个人很懒"},
                                         {"topic_count", QString::number(i * 1000)},
                                         {"listened_count", "12"},
                                         {"liked_count", "3"}});
            // Rounds up: 40 users make 2 pages, 41 make 3, and an empty list still counts as 1.
            const int pages = std::max(1, (total + 19) / 20);
            // page_next is the page plus one even on the last page, so it does not tell a client
            // whether more people follow; total and page_count do. Numbers travel as strings.
            QJsonObject o{{"result", QJsonObject{{"total", QString::number(total)}, {"page", QString::number(page)},
                                                 {"page_count", QString::number(pages)},
                                                 {"page_next", QString::number(page + 1)}, {"users", users}}}};
            // The head stands beside the result, not inside it, and is left out altogether when
            // the caller gave none.
            if (!head.isEmpty())
                o.insert("head", head);
            reply.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
            return reply;
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path); }
    fnd::Value serverList(const QString &path, int viewType) const {
        // Type 5 carries a full address of its own in directAPIPath, where the fans and follows
        // lists of the other tests use types 0 and 1 with a user_id. The view type travels
        // separately as radioType, outside the userList part.
        return fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"radioType", viewType},
                          {"userList", fnd::Value{{"type", 5}, {"directAPIPath", url(path)}, {"accessType", 0}}}};
    }
    // The row is scrolled to and laid out first so that there is a cell to return; the result is
    // null if the cell is of another class. Cells are reused, so a pointer from an earlier call
    // may show another row after the next one: read what is needed before fetching again.
    static UserTotalRankingCell *row(UserTotalRankingTableView *table, int r) {
        table->scrollToRowAtIndexPath(ui::IndexPath::make(r, 0), ui::TableView::ScrollPositionMiddle, false);
        ui::View::flushLayouts();
        return qobject_cast<UserTotalRankingCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(r, 0)));
    }
};

}  // namespace

TEST_F(RankingTest, ServerListsNumberRowsOnlyForViewTypeOneAndColoursRepeatEveryFive) {
    serveList(QStringLiteral("/lists/rank"), QStringLiteral("u"), 12);
    // The same twelve users are shown under both view types, so a difference in the names can only
    // come from radioType.
    for (const int viewType : {1, 0}) {
        SCOPED_TRACE(viewType);
        UserTotalRankingViewController *list = openList(serverList(QStringLiteral("/lists/rank"), viewType));
        ASSERT_TRUE(list);
        ASSERT_TRUE(settled(list));
        UserTotalRankingTableView *table = list->tableView();
        // Twelve users fit on one page of 20, so no paging mixes into the checks below.
        ASSERT_EQ(table->arrMutableUserList.size(), 12u);
        EXPECT_EQ(table->type, viewType == 1 ? 1 : 0);
        UserTotalRankingCell *first = row(table, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->labelUserNickName()->text(), viewType == 1 ? "1. u0" : "u0");
        EXPECT_EQ(row(table, 1)->labelUserNickName()->text(), viewType == 1 ? "2. u1" : "u1");
        // An empty signature shows the default one.
        EXPECT_EQ(row(table, 0)->labelUserSignature()->text(), "这个人很懒");
        EXPECT_EQ(row(table, 1)->labelUserSignature()->text(), "唱歌");
        // The row number modulo 5 picks the strip: 0 and 5 give red, 4 and 9 purple, 2 blue.
        // Checking both members of a pair shows the cycle starting over at row 5.
        for (const auto &[r, colour] : std::vector<std::pair<int, const char *>>{
                 {0, "findSong_red.png"}, {5, "findSong_red.png"}, {4, "findSong_purple.png"}, {9, "findSong_purple.png"}, {2, "findSong_blue.png"}})
            EXPECT_EQ(row(table, r)->imageViewRankingCount()->image().name(), ui::Image::named(colour).name()) << r;
        // Counts push what follows them: a row with a long song count moves its listen icon right,
        // and filling a reused row again lands in the same place.
        UserTotalRankingCell *narrow = row(table, 0);
        // Kept as plain numbers, because fetching row 11 may hand back this very cell with its
        // frames moved.
        const double narrowX = narrow->imageViewListen()->frame().x();
        const double narrowGap = narrowX - narrow->songNumberLabel()->frame().right();
        UserTotalRankingCell *wide = row(table, 11);
        const double listenX = wide->imageViewListen()->frame().x();
        EXPECT_GT(listenX, narrowX);
        // Row 0 counts 0 songs and row 11 counts 11000. The gap between number and icon must stay
        // the same within half a point, so the icon has to follow the width of the text and not
        // jump by a fixed step.
        EXPECT_NEAR(listenX - wide->songNumberLabel()->frame().right(), narrowGap, 0.5);
        // Fills the same cell a second time with the same user. If the shift were added to the
        // current frame instead of worked out afresh, the icon would wander further right with
        // each reuse.
        wide->cellForAccount(*table->arrMutableUserList[11]);
        EXPECT_DOUBLE_EQ(wide->imageViewListen()->frame().x(), listenX);
        // The checks above left the table at row 11; the picture should start with row 0.
        table->reloadData();
        table->scrollToRowAtIndexPath(ui::IndexPath::make(0, 0), ui::TableView::ScrollPositionTop, false);
        ui::View::flushLayouts();
        ui::Screenshot::save(window->rootViewController()->view(), artifact(QStringLiteral("ranking-view%1.png").arg(viewType)));
        // A tap opens that user's zone.
        table->didSelectRowAtIndexPath(table, ui::IndexPath::make(3, 0));
        // The queue is drained before lastPushed is read, so that a push the tap has put off has
        // taken place.
        fnd::drainMainQueue();
        auto *zone = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->screenClassName(), "UserDetailViewController");
        closeWindow();
    }
}

TEST_F(RankingTest, FansPageByTheTotalOnceAndNeverPastTheEnd) {
    // Forty fans make exactly two full pages of 20, so paging has to stop on the total and not on
    // a short last page. Each fan registers and follows under a duid of its own, which makes the
    // follow count as that fan's: fan7 registers with duid fan7 and then follows bella with it.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "fan" + std::to_string(i);
        call("/api/content/common/register?duid=" + name, "username=" + name + "&password=pw&nickname=" + name);
        ASSERT_FALSE(call("/api/content/user/follownew?duid=" + name + "&uid=" + bella.toStdString()).contains("error"));
    }
    UserTotalRankingViewController *list = openList(
        fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"title", QString("Fans")},
                   {"userList", fnd::Value{{"user_id", bella}, {"type", 0}}}});
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled(list));
    const QString fans = sv::test::apiPath(QStringLiteral("content.user.fans"));
    UserTotalRankingTableView *table = list->tableView();
    ASSERT_EQ(table->arrMutableUserList.size(), 20u);
    // A fans list gives the table type 3, apart from the 1 and 0 that the server lists get.
    EXPECT_EQ(table->type, 3);
    EXPECT_EQ(sv::test::lastRequestTo(*server, fans).queryValue("uid"), bella);

    pastTheEnd(table);
    // The screen has to be busy as soon as the scroll returns, before a reply is handled. The
    // second scroll falls into that span, and if it asked too, the count of 2 below would be 3:
    // the first page, then page 2 twice.
    EXPECT_TRUE(list->isBusy());
    pastTheEnd(table);   // while the page loads nothing more is asked
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(sv::test::requestsTo(*server, fans).size(), 2);
    EXPECT_EQ(sv::test::lastRequestTo(*server, fans).queryValue("page"), "2");
    EXPECT_EQ(table->arrMutableUserList.size(), 40u);
    // 40 rows are held against a total of 40.
    EXPECT_FALSE(list->needMore(table));
    pastTheEnd(table);
    // Gives a request that the scroll might have queued the chance to go out; counting straight
    // away could miss it.
    fnd::drainMainQueue();
    EXPECT_EQ(sv::test::requestsTo(*server, fans).size(), 2);
    EXPECT_FALSE(table->tableFooterView());
}

TEST_F(RankingTest, TitleBoardChoiceShowsThatListFromItsFirstPage) {
    // Each item's url leads to one of the two routes planted below. Both lists send this same
    // head, so the choices are there whichever list is shown.
    const QJsonObject head{{"title", "榜单"}, {"total", "2"}, {"select", "0"},
                           {"items", QJsonArray{QJsonObject{{"title", "A榜"}, {"url", url("/lists/a")}, {"data_type", "2"}},
                                                QJsonObject{{"title", "B榜"}, {"url", url("/lists/b")}, {"data_type", "2"}}}}};
    serveList(QStringLiteral("/lists/a"), QStringLiteral("a"), 40, head);
    // The totals differ, 40 against 5, so a total left over from the first list would show up in
    // needMore at the end.
    serveList(QStringLiteral("/lists/b"), QStringLiteral("b"), 5, head);
    UserTotalRankingViewController *list = openList(serverList(QStringLiteral("/lists/a"), 1));
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled(list));
    UserTotalRankingTableView *table = list->tableView();
    ASSERT_EQ(table->arrMutableUserList.size(), 20u);
    ASSERT_EQ(list->userList()->items.size(), 2u);
    // Moves the table off the top first; otherwise the offset of 0 checked below would hold
    // without the choice doing anything.
    table->setContentOffset(QPointF(0, 300));

    // Index 1 is the second item of the head, the list with the names b0 to b4. Its 5 rows have to
    // replace the 20 shown, where appending would make 25.
    list->didSelectAtIndex(ui::IndexPath::make(1, 0));
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(table->arrMutableUserList.size(), 5u);
    EXPECT_EQ(table->arrMutableUserList[0]->nickName(), "b0");
    EXPECT_EQ(table->contentOffset().y(), 0);
    // The count starts over with the new list; going on from the old one would have asked for page
    // 2 and received nobody.
    EXPECT_EQ(sv::test::lastRequestTo(*server, QStringLiteral("/lists/b")).queryValue("page"), "1");
    EXPECT_FALSE(list->needMore(table)) << "5 of 5";
}

TEST_F(RankingTest, AFailedOrEmptyPageKeepsTheRowsAndEndsTheAsking) {
    // Page 1 brings 20 of 40 users, so there is a reason to ask for page 2, and that is the one
    // that fails.
    serveList(QStringLiteral("/lists/broken"), QStringLiteral("u"), 40, {}, 2);
    UserTotalRankingViewController *list = openList(serverList(QStringLiteral("/lists/broken"), 1));
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled(list));
    UserTotalRankingTableView *table = list->tableView();
    pastTheEnd(table);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(table->arrMutableUserList.size(), 20u);
    ASSERT_TRUE(iVelum::shared());
    // The text comes from the code 201 in the reply and not from its errmsg, which is only "x".
    EXPECT_EQ(iVelum::shared()->text(), ContextError::errorString(201));
    // With 20 of 40 rows the list still wants more. The scroll after the route is replaced relies
    // on this: a failure that ended the paging would never reach the empty page.
    EXPECT_TRUE(list->needMore(table)) << "a failed page is asked again";

    // A server that claims more than it has: the page that brings nobody ends the paging.
    server->setRoute(QStringLiteral("*"), QStringLiteral("/lists/broken"), [](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        const int page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
        // Total, page_count and page_next all promise more, so only the empty users array can end
        // the paging here.
        reply.body = QJsonDocument(QJsonObject{{"result", QJsonObject{{"total", "100000"}, {"page", QString::number(page)},
                                                                    {"page_count", "5000"}, {"page_next", QString::number(page + 1)},
                                                                    {"users", QJsonArray()}}}})
                         .toJson(QJsonDocument::Compact);
        return reply;
    });
    pastTheEnd(table);
    ASSERT_TRUE(settled(list));
    // Taken once the empty page has been handled; the scroll below must leave this number
    // unchanged.
    const qsizetype asked = sv::test::requestsTo(*server, QStringLiteral("/lists/broken")).size();
    EXPECT_EQ(table->arrMutableUserList.size(), 20u);
    EXPECT_FALSE(list->needMore(table));
    pastTheEnd(table);
    fnd::drainMainQueue();
    EXPECT_EQ(sv::test::requestsTo(*server, QStringLiteral("/lists/broken")).size(), asked);
}

// A list the server holds nobody in says so over the empty table: the fans and the follows of
// someone new, and a ranking the server describes as an item pointing at those fans; a list
// with people shows no notice.
TEST_F(RankingTest, AnEmptyListSaysSo) {
    const QString newcomer = call("/api/content/common/register?duid=newcomer", "username=newcomer&password=pw&nickname=newcomer")
                                 .value("result").toString();
    ASSERT_FALSE(newcomer.isEmpty());
    // The third case reads the same empty fans as the first, but through an address and as a type
    // 5 list, and expects the wording of a ranking. The notice thus depends on the kind of list
    // and not on where the people come from.
    const struct {
        fnd::Value setup;
        QString notice;
    } cases[] = {
        {fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"userList", fnd::Value{{"user_id", newcomer}, {"type", 0}}}},
         QStringLiteral("还没有粉丝")},
        {fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"userList", fnd::Value{{"user_id", newcomer}, {"type", 1}}}},
         QStringLiteral("还没有关注")},
        {serverList(sv::test::apiPath(QStringLiteral("content.user.fans")) + QStringLiteral("?uid=") + newcomer, 0),
         QStringLiteral("还没有人上榜")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        UserTotalRankingViewController *list = openList(c.setup);
        ASSERT_TRUE(list);
        ASSERT_TRUE(settled(list));
        ui::View::flushLayouts();
        EXPECT_TRUE(list->tableView()->arrMutableUserList.empty());
        ASSERT_TRUE(list->blankNotice());
        EXPECT_FALSE(list->blankNotice()->isHidden());
        // A notice that was created but never put on the screen would pass the check above, so it
        // must also have a window.
        EXPECT_TRUE(list->blankNotice()->window());
        EXPECT_EQ(list->blankNotice()->text(), c.notice);
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case, 0 to 2. With a copy it would mean nothing.
        ui::Screenshot::save(window->rootViewController()->view(),
                             artifact(QStringLiteral("people-list-empty%1.png").arg(&c - cases)));
    }

    // Someone with a fan: the row shows and the notice does not.
    ASSERT_FALSE(call("/api/content/user/follownew?duid=newcomer&uid=" + bella.toStdString()).contains("error"));
    UserTotalRankingViewController *fans = openList(
        fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"userList", fnd::Value{{"user_id", bella}, {"type", 0}}}});
    ASSERT_TRUE(fans);
    ASSERT_TRUE(settled(fans));
    EXPECT_EQ(fans->tableView()->arrMutableUserList.size(), 1u);
    EXPECT_TRUE(fans->blankNotice()->isHidden());
}

// A memory warning while the list is covered drops its table and its rows; shown again, it asks
// the first page anew instead of continuing after the rows it no longer has.
TEST_F(RankingTest, AMemoryWarningWhileCoveredStartsTheListOver) {
    serveList(QStringLiteral("/lists/warned"), QStringLiteral("u"), 40);
    UserTotalRankingViewController *list = openList(serverList(QStringLiteral("/lists/warned"), 1));
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled(list));
    // Two pages are loaded so that the outcomes can be told apart: 20 rows mean a fresh start, 40
    // that the old ones survived.
    pastTheEnd(list->tableView());
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list->tableView()->arrMutableUserList.size(), 40u);
    // Remembers how the screen itself asked for its first page, to compare with the request it
    // sends after the warning.
    const QString firstPage = sv::test::requestsTo(*server, QStringLiteral("/lists/warned"))[0].queryValue("page");

    // Shown, a warning changes nothing.
    list->didReceiveMemoryWarning();
    ASSERT_TRUE(list->tableView());
    EXPECT_EQ(list->tableView()->arrMutableUserList.size(), 40u);

    coverAndWarn(list);
    EXPECT_FALSE(list->isViewLoaded());
    EXPECT_FALSE(list->tableView());
    // The screen outlives its view, so its list of users has to be emptied along with the table;
    // entries kept here would not match the new table, which starts without rows.
    EXPECT_TRUE(list->userList()->userList.empty());
    uncover();
    ASSERT_TRUE(list->tableView());
    ASSERT_TRUE(settled(list));
    const auto asked = sv::test::requestsTo(*server, QStringLiteral("/lists/warned"));
    // Pages 1 and 2 from before the warning, then the first page once more.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2].queryValue("page"), firstPage);
    ASSERT_EQ(list->tableView()->arrMutableUserList.size(), 20u);
    EXPECT_EQ(list->tableView()->arrMutableUserList[0]->nickName(), "u0");
}

// The popular singers as the local server lists them: every row's icons stand with numbers (the
// works, listens and likes the server has for that singer), none left blank.
TEST_F(RankingTest, PopularSingersShowTheirCountsBesideTheirIcons) {
    // No route is planted here: the local server's own answer is under test, and the checks on
    // singer 42 rest on the data it is seeded with.
    UserTotalRankingViewController *list = openList(serverList(QStringLiteral("/api/content/hot/people"), 0));
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled(list));
    UserTotalRankingTableView *table = list->tableView();
    ASSERT_GE(table->arrMutableUserList.size(), 3u);
    // Anchored at both ends and asking for at least one digit, so an empty label fails as well as
    // one with other text around the number. A plain 0 passes.
    const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    bool singerSeen = false;
    for (int r = 0; r < int(table->arrMutableUserList.size()); ++r) {
        UserTotalRankingCell *cell = row(table, r);
        ASSERT_TRUE(cell);
        SCOPED_TRACE(cell->labelUserNickName()->text().toStdString());
        for (ui::Label *count : {cell->songNumberLabel(), cell->labelUserListenCount(), cell->labelUserLikeCount()})
            EXPECT_TRUE(number.match(count->text()).hasMatch()) << "reads \"" << count->text().toStdString() << "\"";
        // The exact checks run only when this singer comes up. The flag makes the test fail if he
        // is not in the list, where they would otherwise be skipped without a word.
        if (table->arrMutableUserList[size_t(r)]->uid() == QLatin1String("42")) {
            singerSeen = true;
            EXPECT_EQ(cell->songNumberLabel()->text(), "3");   // his three seeded works
            EXPECT_NE(cell->labelUserListenCount()->text(), "0");
        }
    }
    EXPECT_TRUE(singerSeen);
    ui::Screenshot::save(window->rootViewController()->view(), artifact(QStringLiteral("popular-singers.png")));
}
