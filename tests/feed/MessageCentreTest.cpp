// The message centre against the devserver: the login prompt for a signed-out user, segment
// badges from the unread counters, the six lists from the cache before any reply, refreshes that
// clear their counter, the filter bar's lists, one conversation per party and deleting one.

#include "FeedTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Files.h"
#include "ImageView.h"
#include "PostMessageViewController.h"
#include "UIAsyncImageView.h"
#include "WeiboReplyCell.h"
#include "WeiboReplyTableView.h"
#include "Button.h"
#include "HatRefreshHeadView.h"
#include "KUISegmentControlView.h"
#include "KWeiboTableViewV2.h"
#include "Label.h"
#include "LoginButton.h"
#include "NavigationController.h"
#include "kPrivateMessageListTableView.h"
#include "NewsViewController.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "PrivateMessageList.h"
#include "Screenshot.h"
#include "Session.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <tuple>

namespace {

class MessageCentreTest : public ft::FeedTest {
protected:
    void SetUp() override {
        ft::FeedTest::SetUp();
        Notification::resetShared();
    }
    void TearDown() override {
        for (auto *a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
        delete nav;
        Notification::resetShared();
        ft::FeedTest::TearDown();
    }
    NewsViewController *open() {
        delete nav;
        news = new NewsViewController;
        nav = new ui::NavigationController(news);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        return news;
    }
    bool cacheShown() {
        return waitFor([this] { return news->cacheShown(); });
    }
    bool idle() {
        return waitFor([this] {
            for (int i = 0; i < NewsViewController::kListCount; ++i)
                if (i == NewsViewController::kConversations ? news->messageList()->isStarted() : news->postList(i)->isStarted())
                    return false;
            return true;
        });
    }
    QString badge(int segment) {
        const auto badges = badgeView::badgesOf(news->segControl()->buttons().at(segment));
        return badges.isEmpty() || badges.first()->isHidden() ? QString() : badges.first()->badgeString();
    }
    static QStringList tids(const std::vector<std::shared_ptr<WeiBo>> &rows) {
        QStringList out;
        for (const auto &w : rows)
            out << w->tid();
        return out;
    }
    static void cachePosts(int slot, const QStringList &ids) {
        WeiBoList list;
        std::vector<std::shared_ptr<WeiBo>> rows;
        for (const QString &id : ids)
            rows.push_back(ft::work(id, "缓存" + id));
        list.fillWithArray(rows);
        Session::sharedSession()->setCacheObject(slot, list);
    }
    static QByteArray message(const QString &id, const QString &from, const QString &to, const QString &text) {
        return QStringLiteral(R"({"newcount":"0","msg":{"id":"%1","from":"%2","to":"%3","crtime":"1369060200","type":"text","message":"%4","from_nickname":"u%2","to_nickname":"u%3"}})")
            .arg(id, from, to, text)
            .toUtf8();
    }
    uitest::ShownWindow window;
    ui::NavigationController *nav = nullptr;
    NewsViewController *news = nullptr;
};

}  // namespace

TEST_F(MessageCentreTest, SignedOutSeesOnlyTheLoginPrompt) {
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(news->loginButton());
    EXPECT_FALSE(news->loginButton()->isHidden());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(news->segControl()->buttons().at(i)->isEnabled()) << i;
    EXPECT_TRUE(news->friendsTable()->isHidden());
    EXPECT_TRUE(news->atMeTable()->isHidden());
    EXPECT_TRUE(news->commentMeTable()->isHidden());
    news->onSegmentClick(news->segControl());   // ignored
    settle();
    EXPECT_EQ(requestCount("content.user.myfriend_topics"), 0);
    ui::Screenshot::save(window.window, ft::artifact("news_signed_out.png"));
}

TEST_F(MessageCentreTest, CachedListsShowFirstAndARefreshClearsItsCounter) {
    loginAs("42");
    const int cacheSlots[] = {14, 15, 18, -1, 16, 17};
    for (int i = 0; i < NewsViewController::kListCount; ++i)
        if (cacheSlots[i] > 0)
            cachePosts(cacheSlots[i], {QString::number(100 + 10 * i + 1), QString::number(100 + 10 * i)});
    Notification *n = Notification::sharedNotification();
    n->intNewFriendWeiboCount = 0;
    n->intNewAtMeCount = 5;
    n->intNewCommentMe = 99;
    n->newPrivateMessage = 150;
    open();
    EXPECT_EQ(badge(0), "");
    EXPECT_EQ(badge(1), "5");
    EXPECT_EQ(badge(2), "99+");
    EXPECT_EQ(badge(3), "99+");
    ASSERT_TRUE(cacheShown());
    // Before any reply every list holds its cached posts; the friends' list then refreshes.
    EXPECT_EQ(tids(news->dataArray(1)), QStringList({"111", "110"}));
    EXPECT_EQ(tids(news->dataArray(2)), QStringList({"121", "120"}));
    EXPECT_EQ(tids(news->dataArray(4)), QStringList({"141", "140"}));
    EXPECT_EQ(tids(news->dataArray(5)), QStringList({"151", "150"}));
    EXPECT_EQ(tids(news->atMeTable()->sourceData()), QStringList({"111", "110"}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(requestCount("content.user.myfriend_topics"), 1);
    // The newest page whole takes the cached rows' place: every row reads as the server has it.
    EXPECT_EQ(tids(news->dataArray(0)), QStringList({"1002", "1001"}));
    EXPECT_FALSE(news->friendsTable()->isHidden());
    ui::Screenshot::save(window.window, ft::artifact("news_friends.png"));

    // The at-me segment refreshes its list, which clears its counter; the badge follows.
    news->segControl()->setSelectedSegmentIndex(1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(requestCount("content.user.atme_topics"), 1);
    EXPECT_EQ(n->intNewAtMeCount, 0);
    settle();
    EXPECT_EQ(badge(1), "");
    EXPECT_FALSE(news->atMeTable()->isHidden());
    EXPECT_TRUE(news->friendsTable()->isHidden());
    WeiBoList stored;
    Session::sharedSession()->fillWithCache(15, stored);
    EXPECT_EQ(tids(stored.weiboList()), tids(news->dataArray(1)));
    ui::Screenshot::save(window.window, ft::artifact("news_atme.png"));

    // The filter bar's "原创" shows the own-work list and refreshes it.
    news->segControl()->setSelectedSegmentIndex(0);
    ASSERT_TRUE(idle());
    news->HatRefreshHeadButtonClicked(news->friendsTable()->hatView(), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(news->friendFilterType(), 1);
    EXPECT_EQ(requestCount("content.user.myfriend_topics_filter"), 1);
    EXPECT_EQ(tids(news->friendsTable()->sourceData()), tids(news->dataArray(4)));
    news->HatRefreshHeadButtonClicked(news->friendsTable()->hatView(), 0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(tids(news->friendsTable()->sourceData()), tids(news->dataArray(0)));

    // Comments on my posts read as answers.
    news->segControl()->setSelectedSegmentIndex(2);
    ASSERT_TRUE(idle());
    EXPECT_EQ(requestCount("content.user.commentme_topics"), 1);
    EXPECT_EQ(news->commentMeTable()->type(), 10);
    ui::Screenshot::save(window.window, ft::artifact("news_comments.png"));
}

TEST_F(MessageCentreTest, OneConversationPerPartyAndDeletingTheThird) {
    loginAs("42");
    // Party 7 twice (the later, id 10, stays), a message without another party, ids compared as
    // numbers, and one that is not a number.
    reply("content.pm.getmessagelist",
          "{\"result\":\"ok\",\"count\":\"6\",\"page\":\"1\",\"total\":\"6\",\"msgs\":[" + message("9", "7", "42", "早") + "," +
              message("10", "7", "42", "晚") + "," + message("8", "42", "8", "我说的") + "," +
              message("2", "9", "42", "老的") + "," + message("x", "11", "42", "怪的") + "," +
              message("3", "", "42", "没人") + "]}");
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(idle());
    news->segControl()->setSelectedSegmentIndex(3);
    ASSERT_TRUE(idle());
    kPrivateMessageListTableView *list = news->conversationTable();
    QStringList rows;
    for (const PrivateMessage &m : list->sourceData())
        rows << kPrivateMessageListTableView::partyOf(m) + ":" + m.messageId;
    EXPECT_EQ(rows, QStringList({"7:10", "8:8", "9:2", "11:x"}));
    ui::Screenshot::save(window.window, ft::artifact("news_conversations.png"));

    // The third conversation (party 9): asked, sent by its party, removed alone, cached.
    news->onDeleteRows(list, {ui::IndexPath::make(2, 0)});
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "确定要删除对话吗？");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    // The list changes before the answer: the party's row still goes, no other.
    std::swap(list->sourceData()[0], list->sourceData()[2]);
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return lastToast() == "删除成功"; }));
    const auto sent = last("content.pm.delete");
    EXPECT_EQ(sent.queryValue("touser") + sent.formValue("touser"), "9");
    EXPECT_TRUE((sent.queryValue("mids") + sent.formValue("mids")).isEmpty());
    rows.clear();
    for (const PrivateMessage &m : list->sourceData())
        rows << kPrivateMessageListTableView::partyOf(m);
    EXPECT_EQ(rows, QStringList({"8", "7", "11"}));
    PrivateMessageList stored;
    Session::sharedSession()->fillWithCache(19, stored);
    QStringList cached;
    for (const PrivateMessage &m : stored.messages)
        cached << kPrivateMessageListTableView::partyOf(m);
    EXPECT_EQ(cached, rows);

    // A new screen (as after a restart) shows the cached conversations without party 9.
    reply("content.pm.getmessagelist", R"({"result":"ok","count":"0","page":"1","total":"0","msgs":[]})");
    open();
    ASSERT_TRUE(cacheShown());
    rows.clear();
    for (const PrivateMessage &m : news->conversationTable()->sourceData())
        rows << kPrivateMessageListTableView::partyOf(m);
    EXPECT_EQ(rows, QStringList({"8", "7", "11"}));
}

// The conversations segment opened for the first time: once the server lists no conversation
// the empty-list line shows under the new-chat row, and the first conversation hides it.
TEST_F(MessageCentreTest, NoConversationsShowTheirNoticeOnTheFirstOpen) {
    loginAs("42");
    reply("content.pm.getmessagelist", R"({"result":"ok","count":"0","page":"1","total":"0","msgs":[]})");
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(idle());
    uitest::tapView(news->segControl()->buttons().at(3));
    ASSERT_TRUE(idle());
    EXPECT_EQ(requestCount("content.pm.getmessagelist"), 1);
    EXPECT_FALSE(news->conversationTable()->isHidden());
    EXPECT_TRUE(news->conversationTable()->sourceData().empty());
    ASSERT_TRUE(news->blankView());
    EXPECT_FALSE(news->blankView()->isHidden());
    EXPECT_EQ(news->blankLabel()->text(), "还没有人给你私信哦");
    ui::Screenshot::save(window.window, ft::artifact("news_no_conversations.png"));

    reply("content.pm.getmessagelist",
          "{\"result\":\"ok\",\"count\":\"1\",\"page\":\"1\",\"total\":\"1\",\"msgs\":[" +
              message("5", "7", "42", "你好") + "]}");
    uitest::tapView(news->segControl()->buttons().at(2));
    ASSERT_TRUE(idle());
    uitest::tapView(news->segControl()->buttons().at(3));
    ASSERT_TRUE(idle());
    EXPECT_EQ(news->conversationTable()->sourceData().size(), 1u);
    EXPECT_TRUE(news->blankView()->isHidden());
}

// The comments-on-me rows: what they answer below them, their heights, the answered mark from
// the composer's file (also after a restart), and what their sheets offer.
TEST_F(MessageCentreTest, CommentsOnMeShowWhatTheyAnswer) {
    loginAs("42");
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(idle());
    auto *table = qobject_cast<WeiboReplyTableView *>(news->commentMeTable());
    ASSERT_TRUE(table);
    auto mine = ft::post("900", "我", "我的一句话");
    mine->setType(0);
    auto toText = ft::post("901", "甲", "说得好");
    toText->setType(2);
    toText->setTotid("900");
    toText->setReplyTo(mine);
    auto work = ft::work("800", "我");
    auto toWork = ft::post("902", "乙", "唱得好");
    toWork->setType(2);
    toWork->setTotid("800");
    toWork->setReplyTo(work);
    auto gone = ft::post("903", "丙", "原帖呢");
    gone->setType(2);
    gone->setTotid("799");
    auto nothing = ft::post("904", "丁", "随便说说");
    // The composer marked 902 answered; a mark file the table must read.
    fnd::files::writeAtomically(PostMessageViewController::commentPlistPath(),
                                fnd::Value{{"902", QString("")}}.toPlist());
    table->setSourceData({toText, toWork, gone, nothing});
    table->reloadData();
    EXPECT_EQ(table->originText(*toText), "回复我的微博：我的一句话");
    EXPECT_EQ(table->originText(*gone), "抱歉，原始微博已经被删除");
    const double h = WeiboReplyCell::kTemplateHeight;
    auto height = [&](int row) { return table->heightForRowAtIndexPath(table, ui::IndexPath::make(row, 0)); };
    EXPECT_DOUBLE_EQ(height(0), 132);
    EXPECT_DOUBLE_EQ(height(1), h);
    EXPECT_DOUBLE_EQ(height(2), 132);
    EXPECT_DOUBLE_EQ(height(3), h - 85);
    auto *answered = static_cast<WeiboReplyCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(1, 0)));
    EXPECT_FALSE(answered->replyed()->isHidden());
    EXPECT_FALSE(answered->songView()->isHidden());
    auto *plain = static_cast<WeiboReplyCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(0, 0)));
    EXPECT_TRUE(plain->replyed()->isHidden());
    EXPECT_FALSE(plain->commentOnly()->isHidden());
    EXPECT_EQ(plain->commentText()->text(), "回复我的微博：我的一句话");
    news->segControl()->setSelectedSegmentIndex(2);
    ASSERT_TRUE(idle());
    table->setSourceData({toText, toWork, gone, nothing});
    table->reloadData();
    ui::View::flushLayouts();
    ui::Screenshot::save(window.window, ft::artifact("news_replies.png"));

    // Sheets: with a recording "回复", "欣赏", "删除" (300), else "回复", "删除" (200).
    for (const auto &[row, tag, buttons] : {std::tuple{1, 300, QStringList{"回复", "欣赏", "删除"}},
                                            std::tuple{0, 200, QStringList{"回复", "删除"}}}) {
        table->didSelectRowAtIndexPath(table, ui::IndexPath::make(row, 0));
        const auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0]->tag(), tag);
        QStringList titles;
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
            if (i != sheets[0]->cancelButtonIndex())
                titles << sheets[0]->buttonTitleAtIndex(i);
        EXPECT_EQ(titles, buttons);
        sheets[0]->dismissWithClickedButtonIndex(sheets[0]->cancelButtonIndex(), false);
    }
    // "删除" asks about the comment; the server's yes removes it with "该评论已删除".
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
    auto sheet = ui::ActionSheet::visibleSheets().at(0);
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        if (sheet->buttonTitleAtIndex(i) == "删除") {
            sheet->dismissWithClickedButtonIndex(i, false);
            break;
        }
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "您确定要删除该条评论吗？");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return lastToast() == "该评论已删除"; }));
    EXPECT_EQ(table->sourceData().size(), 3u);

    // A reused row drawing a comment that carries its own work after one answering another
    // work shows its own picture and song, not the earlier row's.
    {
        WeiboReplyCell reused;
        reused.cell4ForWeibo(toWork.get(), ui::IndexPath::make(0, 0));
        ASSERT_EQ(reused.albumPic()->customObject.data(), work.get());
        auto ownWork = ft::work("905", "戊", "小城故事");
        reused.cell4ForWeibo(ownWork.get(), ui::IndexPath::make(1, 0));
        EXPECT_EQ(reused.songName()->text(), "小城故事");
        EXPECT_EQ(reused.albumPic()->customObject.data(), ownWork.get());
        EXPECT_FALSE(reused.songView()->isHidden());
    }

    // A damaged mark file is no marks, and the list stays usable.
    fnd::files::writeAtomically(PostMessageViewController::commentPlistPath(), "\x01garbage<plist");
    table->reloadData();
    EXPECT_FALSE(table->isAnswered("902"));
}

// A comment deleted from the comments-on-me list stays gone: the next refresh starts from the
// screen's rows, the cache slot is written without it and a new screen (as after a restart)
// shows the cache without it. The sheet and the alert act on the row tapped even when a
// refresh moves another comment under it meanwhile.
TEST_F(MessageCentreTest, ADeletedCommentStaysGoneAfterRefreshAndRestart) {
    loginAs("42");
    auto page = [](const QStringList &ids, int total) {
        QByteArray topics;
        for (const QString &id : ids)
            topics += QStringLiteral(R"({"tid":"%1","uid":"7","nickname":"甲","type":"reply","totid":"900","content":"real=评论%1","addtime":"1369060200"},)")
                          .arg(id)
                          .toUtf8();
        topics.chop(1);
        return QStringLiteral(R"({"result":{"total":"%1","limit":"20","topics":[)").arg(total).toUtf8() + topics + "]}}";
    };
    reply("content.user.commentme_topics", page({"903", "902", "901"}, 3));
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(idle());
    news->segControl()->setSelectedSegmentIndex(2);
    ASSERT_TRUE(idle());
    ASSERT_EQ(tids(news->dataArray(2)), QStringList({"903", "902", "901"}));
    KWeiboTableViewV2 *table = news->commentMeTable();
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(1, 0));   // 902
    auto *sheet = ui::ActionSheet::visibleSheets().value(0);
    ASSERT_TRUE(sheet);
    // A refresh with a newer comment arrives while the sheet is up: 902 is now row 2.
    reply("content.user.commentme_topics", page({"904", "903", "902", "901"}, 4));
    news->refreshList(2);
    ASSERT_TRUE(idle());
    ASSERT_EQ(tids(table->sourceData()), QStringList({"904", "903", "902", "901"}));
    reply("content.weibo.del", R"({"result":"ok"})");
    ASSERT_TRUE(chooseAndConfirm("删除"));
    ASSERT_TRUE(waitFor([&] { return lastToast() == "该评论已删除"; }));
    const auto sent = last("content.weibo.del");
    EXPECT_EQ(sent.queryValue("id") + sent.formValue("id"), "902");
    EXPECT_EQ(tids(table->sourceData()), QStringList({"904", "903", "901"}));
    EXPECT_EQ(tids(news->dataArray(2)), QStringList({"904", "903", "901"}));

    // The next refresh lists the comments the server keeps: the deleted one does not come back,
    // nor into the cache.
    reply("content.user.commentme_topics", page({"904", "903", "901"}, 3));
    news->refreshList(2);
    ASSERT_TRUE(idle());
    EXPECT_EQ(tids(table->sourceData()), QStringList({"904", "903", "901"}));
    WeiBoList stored;
    Session::sharedSession()->fillWithCache(18, stored);
    EXPECT_EQ(tids(stored.weiboList()), QStringList({"904", "903", "901"}));
    open();
    ASSERT_TRUE(cacheShown());
    EXPECT_EQ(tids(news->dataArray(2)), QStringList({"904", "903", "901"}));
}

// The empty-list view scrolls with the shown list and comes back to its place with a new
// segment; clearBadge has the counters posted again.
TEST_F(MessageCentreTest, TheEmptyListViewMovesWithItsListAndClearBadgePostsTheCounters) {
    loginAs("42");
    open();
    ASSERT_TRUE(cacheShown());
    ASSERT_TRUE(idle());
    news->segControl()->setSelectedSegmentIndex(2);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(news->blankView());
    KWeiboTableViewV2 *table = news->commentMeTable();
    table->setContentOffset(QPointF(0, 1));   // the first move sets where following starts
    table->setContentOffset(QPointF(0, 31));
    EXPECT_DOUBLE_EQ(news->blankView()->transform().dy(), -30);
    table->setContentOffset(QPointF(0, 13));
    EXPECT_DOUBLE_EQ(news->blankView()->transform().dy(), -12);
    news->atMeTable()->setContentOffset(QPointF(0, 80));   // hidden: not followed
    EXPECT_DOUBLE_EQ(news->blankView()->transform().dy(), -12);
    news->segControl()->setSelectedSegmentIndex(1);
    EXPECT_TRUE(news->blankView()->transform().isIdentity());

    int posted = 0;
    QObject tap;
    fnd::NotificationCenter::defaultCenter().addObserver(&tap, QStringLiteral("NewNotification"),
                                                         [&](const fnd::Notification &) { ++posted; });
    news->clearBadge();
    EXPECT_EQ(posted, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(&tap);
}
