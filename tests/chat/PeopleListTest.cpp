// The people list against the devserver: singers grouped by the order their letters come in, the
// black list paging by its total and removing the very row asked about, also after a failed
// removal.

#include "ChatFixture.h"

#include "BlackList.h"
#include "PersonTableViewController.h"
#include "SingerCell.h"
#include "UserCell.h"

namespace {

// Shares the steps of the tests below: users are blocked over HTTP first, then the list is pushed
// and laid out, and a test waits for the list's request to end before it counts users or requests.
class PeopleListTest : public ChatTest {
protected:
    // Gives null, with the failure already recorded, when the factory yields nothing or a screen
    // of another class, so a caller must assert on the result before using it. The main queue is
    // drained before the layout so that work queued by the push has run by then. The list's
    // request may still be out on return.
    PersonTableViewController *openList(const fnd::Value &setup) {
        openWindow();
        auto *list = qobject_cast<PersonTableViewController *>(
            ScreenFactory::create(QStringLiteral("PersonTableViewController"), setup));
        EXPECT_TRUE(list);
        if (!list)
            return nullptr;
        nav->pushViewController(list, false);
        fnd::drainMainQueue();
        ui::View::flushLayouts();
        return list;
    }
    // `count` users on 42's black list, named b<from>, b<from + 1>, ...
    QStringList block(int count, int from = 0) {
        QStringList uids;
        for (int i = from; i < from + count; ++i) {
            // Two digits with a leading zero: 3 gives b03, 20 gives b20. The one name serves as
            // duid, username and nickname, so a second call in the same test has to start past the
            // first or it would register the same names again.
            const std::string name = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            const QString uid = call("/api/content/common/register?duid=" + name, "username=" + name + "&password=pw&nickname=" + name)
                                    .value("result").toString();
            // A refused add fails the test but does not stop the loop, so the result still holds
            // one entry for each user asked for.
            EXPECT_FALSE(call("/api/content/user/blacklistadd?uid=" + uid.toStdString()).contains("error"));
            uids << uid;
        }
        return uids;
    }
    // A list without a request object counts as not loaded yet. The wait only tells that the
    // request is at rest, not that it succeeded, so callers check the users afterwards.
    bool loaded(PersonTableViewController *list) {
        return sv::test::waitUntil([list] { return list->userList() && !list->userList()->isStarted(); });
    }
    // Counts from the server's whole record, not from one screen, so a test compares it with a
    // count taken before the list was opened.
    QList<sv::dev::DevServer::Request> pages() const {
        return sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.user.blacklist")));
    }
    void scrollToEnd(ui::TableView *table) {
        // Content 1000 points high in a table of 400 gives 600, which puts the last row at the
        // bottom edge. Content shorter than the table would give a negative offset, so it is held
        // at 0.
        table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->height())));
        ui::View::flushLayouts();
    }
};

QStringList nicknames(const std::vector<std::shared_ptr<Account>> &users) {
    QStringList out;
    for (const auto &u : users)
        out << u->nickName();
    return out;
}

}  // namespace

TEST_F(PeopleListTest, SingersKeepTheOrderOfTheirLettersAndSortWithinEach) {
    // The letters first turn up as B, A, C, so a list sorted by letter would show. Bo comes before
    // Ben and Amy before Al, so names left in the order of the reply would show too.
    server->setJson(QStringLiteral("/lists/singers"),
                    R"([{"singer":"Bo","index":"B"},{"singer":"Amy","index":"A"},{"singer":"Ben","index":"B"},)"
                    R"({"singer":"Cal","index":"C"},{"singer":"Al","index":"A"}])");
    const QString url = QStringLiteral("http://127.0.0.1:%1/lists/singers").arg(server->port());
    PersonTableViewController *list =
        openList(fnd::Value{{"nib", QString("PersonTableView")}, {"search", url}, {"type", 0}, {"tableType", 1}});
    ASSERT_TRUE(list);
    ASSERT_TRUE(sv::test::waitUntil([list] { return !list->charList().isEmpty(); }));
    EXPECT_EQ(list->charList(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(list->sectionIndexTitlesForTableView(list->tableView()), QStringList({"B", "A", "C"}));
    QStringList b;
    for (const Singer &s : list->singersOf("B"))
        b << s.name;
    EXPECT_EQ(b, QStringList({"Ben", "Bo"}));
    EXPECT_EQ(list->singersOf("A").front().name, "Al");
    ui::View::flushLayouts();
    // The end shadow on the very last row only.
    for (int section = 0; section < 3; ++section)
        for (int row = 0; row < list->numberOfRowsInSection(list->tableView(), section); ++row) {
            auto *cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(row, section));
            ASSERT_TRUE(cell);
            // Section 2 is the letter C, which holds Cal alone, so the section number is enough to
            // pick the table's last row. A second singer under C would need the row checked as
            // well.
            const bool last = section == 2;
            EXPECT_EQ(cell->contentView()->viewWithTag(SingerCell::ShadowTag)->isHidden(), !last) << section << row;
        }
    ui::Screenshot::save(window->rootViewController()->view(), artifact("singers.png"));
}

TEST_F(PeopleListTest, BlackListPagesByItsTotal) {
    // A page holds 20 users. With 20 blocked the first page already reaches the total and the
    // scroll must ask for nothing; with 21 one user is left and page 2 has to be fetched.
    for (const int blocked : {20, 21}) {
        SCOPED_TRACE(blocked);
        // The users blocked in the first pass are still on the server in the second. So the first
        // pass adds b00 to b19, and the second calls block(1, 20) and adds b20 only.
        const int already = pages().isEmpty() ? 0 : 20;
        block(blocked - already, already);
        // Taken before the list opens, so that the differences below count this pass's requests
        // only.
        const qsizetype before = pages().size();
        PersonTableViewController *list =
            openList(fnd::Value{{"nib", QString("PersonTableView")}, {"tableType", 3}, {"search", QString("")}, {"type", 11}});
        ASSERT_TRUE(list);
        ASSERT_TRUE(loaded(list));
        ASSERT_EQ(list->users().size(), 20u);
        ui::View::flushLayouts();
        scrollToEnd(list->tableView());
        // With 20 blocked no request starts and this returns at once; with 21 it waits for page 2
        // to be merged.
        ASSERT_TRUE(loaded(list));
        if (blocked == 20) {
            EXPECT_EQ(pages().size(), before + 1);
        } else {
            ASSERT_EQ(pages().size(), before + 2);
            EXPECT_EQ(pages().back().queryValue("page"), "2");
            EXPECT_EQ(list->users().size(), 21u);
        }
        ui::Screenshot::save(window->rootViewController()->view(), artifact(QStringLiteral("blacklist-%1.png").arg(blocked)));
        closeWindow();
    }
}

TEST_F(PeopleListTest, RemovingAsksAndTakesThatRowEvenAfterAFailedRemoval) {
    // One more than a page, so that a second page is left to load after the refused removal.
    const QStringList uids = block(21);
    PersonTableViewController *list =
        openList(fnd::Value{{"nib", QString("PersonTableView")}, {"tableType", 3}, {"search", QString("")}, {"type", 11}});
    ASSERT_TRUE(list);
    ASSERT_TRUE(loaded(list));
    ASSERT_GE(list->users().size(), 3u);

    // A refused removal: the row stays, the reason shows.
    const QString delPath = sv::test::apiPath(QStringLiteral("content.user.blacklistdel"));
    server->setJson(delPath, R"({"error":"fail","code":"1001","errmsg":"删除失败"})");
    const QString first = list->users()[0]->nickName();
    list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::make(0, 0));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "解除黑名单");
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // The removal is followed through blackList(), while loaded() looks at userList() and would
    // not wait for it.
    ASSERT_TRUE(sv::test::waitUntil([list] { return list->blackList() && !list->blackList()->isStarted(); }));
    EXPECT_EQ(list->users()[0]->nickName(), first);

    // The next page still merges after that failure.
    scrollToEnd(list->tableView());
    ASSERT_TRUE(loaded(list));
    EXPECT_EQ(list->users().size(), 21u);

    // Cancelling changes nothing; confirming removes exactly the asked row.
    server->removeRoute(QStringLiteral("*"), delPath);
    list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::make(2, 0));
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(list->users().size(), 21u);
    // Name and uid are noted before the removal, since index 2 belongs to the next user once the
    // row is gone.
    const QString third = list->users()[2]->nickName();
    const QString thirdUid = list->users()[2]->uid();
    // Clears what the refused removal may have shown, so the message checked at the end comes from
    // this one.
    iVelum::resetShared();
    list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::make(2, 0));
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(sv::test::waitUntil([list] { return !list->blackList()->isStarted(); }));
    EXPECT_EQ(list->users().size(), 20u);
    EXPECT_FALSE(nicknames(list->users()).contains(third));
    // The row count alone would not tell whether the server was asked about the same user as the
    // one taken off the screen.
    EXPECT_EQ(sv::test::lastRequestTo(*server, delPath).queryValue("uid"), thirdUid);
    ASSERT_TRUE(iVelum::shared());
    EXPECT_EQ(iVelum::shared()->text(), "移除黑名单成功");
    Q_UNUSED(uids);
}
