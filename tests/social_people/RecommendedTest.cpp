// The recommended singers against the devserver: nothing is asked for nobody signed in, pulling
// down replaces the rows with the first page, the end of the list adds the next page, the end
// picture shows once there are rows, a failed page keeps them, and a row enters its room.

#include "ChatFixture.h"

#include "LiveRoomFriendTableView.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "RecomViewController.h"
#include "Room.h"

namespace {

class RecommendedTest : public ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        path = sv::test::apiPath(QStringLiteral("content.live.interest"));
        // Three pages of two singers; `prefix` names them, so a refresh after a change is told apart.
        server->setRoute(QStringLiteral("*"), path, [this](const sv::dev::DevServer::Request &r) {
            sv::dev::DevServer::Reply reply;
            const int page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
            if (page == failPage) {
                reply.status = 500;
                reply.body = "{}";
                return reply;
            }
            QJsonArray users;
            for (int i = 0; i < 2; ++i) {
                const QString uid = QString::number(7000 + page * 10 + i);
                users.append(QJsonObject{{"uid", uid}, {"nickname", QStringLiteral("%1%2-%3").arg(prefix).arg(page).arg(i)}, {"gender", "2"},
                                         {"room", QJsonObject{{"rid", QString::number(8000 + page * 10 + i)}, {"roomname", "歌房"},
                                                              {"usercount", "3"}, {"creator", uid}}}});
            }
            reply.body = QJsonDocument(QJsonObject{{"result", QJsonObject{{"page", QString::number(page)}, {"page_count", "4"},
                                                                         {"page_next", QString::number(page + 1)}, {"total", "6"},
                                                                         {"sv_users", users}}}})
                             .toJson(QJsonDocument::Compact);
            return reply;
        });
    }
    RecomViewController *open() {
        return openScreen<RecomViewController>(QStringLiteral("RecomViewController"), fnd::Value{{"nib", QString("RecomViewController")}});
    }
    static bool settled(RecomViewController *s) {
        return sv::test::waitUntil([s] { return s->lUserList() && !s->lUserList()->isStarted(); });
    }
    static QStringList names(RecomViewController *s) {
        QStringList out;
        for (const auto &item : s->friendsTableView()->items())
            out << (item.user ? item.user->name : QString());
        return out;
    }
    static void toTheEnd(LiveRoomFriendTableView *table) {
        ui::View::flushLayouts();
        const double end = std::max(0.0, table->contentSize().height() - table->height());
        table->setContentOffset(QPointF(0, end + 1));   // the same offset again would be no scroll
        table->setContentOffset(QPointF(0, end));
        ui::View::flushLayouts();
    }

    QString path;
    QString prefix = QStringLiteral("s");
    int failPage = 0;
};

}  // namespace

TEST_F(RecommendedTest, NobodySignedInAsksNothing) {
    sv::test::setSessionUser(QStringLiteral("42"), QString());
    RecomViewController *screen = open();
    ASSERT_TRUE(screen);
    fnd::drainMainQueue();
    EXPECT_FALSE(screen->lUserList());
    EXPECT_TRUE(sv::test::requestsTo(*server, path).isEmpty());
    EXPECT_TRUE(screen->friendsTableView()->items().empty());
    EXPECT_FALSE(screen->friendsTableView()->tableFooterView()) << "no end picture without rows";
}

TEST_F(RecommendedTest, PullReplacesTheEndAppendsAndARowEntersItsRoom) {
    RecomViewController *screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->title(), "推荐歌友");
    LiveRoomFriendTableView *table = screen->friendsTableView();
    EXPECT_EQ(names(screen), QStringList({"s1-0", "s1-1"}));
    ASSERT_TRUE(table->tableFooterView());
    EXPECT_FALSE(table->tableFooterView()->subviews().isEmpty()) << "the end picture";

    toTheEnd(table);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(names(screen), QStringList({"s1-0", "s1-1", "s2-0", "s2-1"}));
    EXPECT_EQ(sv::test::lastRequestTo(*server, path).queryValue("page"), "2");

    // A failed page says nothing and keeps the rows; pulling down starts over from page 1.
    failPage = 3;
    iVelum::resetShared();
    toTheEnd(table);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(names(screen).size(), 4);
    EXPECT_FALSE(iVelum::shared());
    prefix = QStringLiteral("t");
    screen->pyxRefreshTableHeaderDidTriggerRefresh(screen->pyxView());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(names(screen), QStringList({"t1-0", "t1-1"}));
    EXPECT_NE(sv::test::lastRequestTo(*server, path).queryValue("page"), "3");
    ui::Screenshot::save(window->rootViewController()->view(), artifact("recommended.png"));

    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(1, 0));
    fnd::drainMainQueue();
    auto *room = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->screenClassName(), "VideoLivingViewController");
}

// The screen adds nothing to the base's memory warning: covered, its view goes; shown again it
// builds its table and asks the first page, so the rows are that page alone.
TEST_F(RecommendedTest, AMemoryWarningWhileCoveredLoadsTheFirstPageAgain) {
    RecomViewController *screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settled(screen));
    toTheEnd(screen->friendsTableView());
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(names(screen).size(), 4);

    coverAndWarn(screen);
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_FALSE(screen->friendsTableView());
    prefix = QStringLiteral("t");
    uncover();
    ASSERT_TRUE(screen->friendsTableView());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(names(screen), QStringList({"t1-0", "t1-1"}));
    ASSERT_TRUE(screen->pyxView());
}
