// The chat against the devserver on loopback: the signed-in user (42) and a second account
// acting through its own device write to each other; polls run on the test clock.

#include "ChatFixture.h"

#include "NavigationBarFake.h"
#include "UIParentView.h"
#include "UserTotalRankingTableView.h"
#include "UserTotalRankingViewController.h"

TEST_F(ChatTest, TwoAccountsWriteEachOtherAndThePollPicksItUp) {
    bellaWrites(QStringLiteral("你好"));
    bellaWrites(QStringLiteral("在吗？"));
    Notification::sharedNotification()->newPrivateMessage = 2;
    open(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(texts(), QStringList({"你好", "在吗？"}));
    // The input bar sits at the bottom of the screen's area, under the bubbles.
    const QRectF bar = chat->inputView()->frame();
    EXPECT_NEAR(bar.bottom(), chat->inputView()->superview()->height(), 0.5);
    EXPECT_LE(chat->chatTableView()->frame().bottom(), bar.top() + 0.5);
    EXPECT_EQ(chat->chatArray()[0]->type, 1);
    EXPECT_EQ(chat->chatArray()[0]->customObj, bella);
    // Three unread against a counter of two: the counter stops at 0, announced once.
    EXPECT_EQ(Notification::sharedNotification()->newPrivateMessage, 0);
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(polls().size(), 1);
    EXPECT_EQ(polls()[0].queryValue("touser"), bella);
    EXPECT_EQ(polls()[0].queryValue("count"), "20");

    // Nothing new for a while: one ask every 5 s, no bubble twice, the counter untouched.
    fnd::Scheduler::instance().advance(4.9);
    EXPECT_EQ(polls().size(), 1);
    fnd::Scheduler::instance().advance(0.1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(polls().size(), 2);
    EXPECT_FALSE(polls()[1].queryValue("minid").isEmpty());
    EXPECT_EQ(chat->chatArray().size(), 2u);
    EXPECT_EQ(posted, 1);

    chat->textView()->setText(QStringLiteral("我在"));
    chat->sendMessage_Click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(chat->textView()->text().isEmpty());
    ASSERT_EQ(chat->chatArray().size(), 3u);
    EXPECT_EQ(chat->chatArray().back()->type, 0);
    EXPECT_TRUE(bellaSees().contains("我在"));

    bellaWrites(QStringLiteral("好的"));
    fnd::Scheduler::instance().advance(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(texts().count("好的"), 1);
    EXPECT_EQ(texts().count("我在"), 1);
    fnd::Scheduler::instance().advance(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(chat->chatArray().size(), 4u);
    ui::Screenshot::save(window->rootViewController()->view(), artifact("chat.png"));

    // Leaving stops the polling; coming back starts it again.
    const qsizetype before = polls().size();
    auto *next = new KBaseViewController;
    nav->pushViewController(next, false);
    fnd::drainMainQueue();
    fnd::Scheduler::instance().advance(30);
    EXPECT_EQ(polls().size(), before);
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    ASSERT_TRUE(settled());
    EXPECT_EQ(polls().size(), before + 1);
}

TEST_F(ChatTest, EmptyAndFailedSendsKeepTheText) {
    open(0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(chat->chatArray().empty());
    EXPECT_EQ(chat->chatTableView()->pyxView(), nullptr);   // nothing older to pull

    chat->sendMessage_Click();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "发送失败！");
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.pm.add"))).isEmpty());

    // The server refuses a text this long: the reason shows and the text is back in the input.
    const QString longText(3000, QLatin1Char('x'));
    chat->textView()->setText(longText);
    chat->sendMessage_Click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(chat->textView()->text(), longText);
    EXPECT_TRUE(chat->chatArray().empty());
    ASSERT_TRUE(iVelum::shared());
    EXPECT_FALSE(iVelum::shared()->text().isEmpty());

    // Blanks are a text of their own and go out unchanged.
    chat->textView()->setText(QStringLiteral("  "));
    chat->sendMessage_Click();
    ASSERT_TRUE(settled());
    const auto sent = sv::test::lastRequestTo(*server, sv::test::apiPath(QStringLiteral("content.pm.add")));
    EXPECT_EQ(sent.queryValue("text").isNull() ? sent.formValue("text") : sent.queryValue("text"), "  ");
}

TEST_F(ChatTest, DeleteRemovesTheChosenMessageEvenBesideOneOfTheSameTime) {
    bellaWrites(QStringLiteral("一"));
    bellaWrites(QStringLiteral("二"));   // same second as the first: two bubbles of one time
    open(0);
    ASSERT_TRUE(settled());
    ASSERT_EQ(chat->chatArray().size(), 2u);
    const int chosen = texts().indexOf("一");
    const QString chosenId = chat->messageArray()[size_t(chosen)].messageId;

    chat->delegateMessagesForIndexPath(chat->chatArray()[size_t(chosen)]);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet *sheet = ui::ActionSheet::visibleSheets()[0];
    sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "确定删除该条私信?");
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(settled());

    const auto del = sv::test::onlyRequestTo(*server, sv::test::apiPath(QStringLiteral("content.pm.delete")));
    const QString mids = del.queryValue("mids").isNull() ? del.formValue("mids") : del.queryValue("mids");
    EXPECT_EQ(mids, chosenId);
    EXPECT_EQ(texts(), QStringList({"二"}));
    EXPECT_EQ(chat->messageArray().size(), 1u);
    ui::Screenshot::save(window->rootViewController()->view(), artifact("chat-after-delete.png"));
}

// The road of one conversation: bella writes twice, the message centre's conversation list shows
// her with a badge of 2, the row opens the chat, which takes those 2 off the app's counter, and the
// answer reaches bella.
TEST_F(ChatTest, ConversationListShowsTheUnreadAndOpensTheChat) {
    bellaWrites(QStringLiteral("你好"));
    bellaWrites(QStringLiteral("在吗？"));
    Notification::sharedNotification()->newPrivateMessage = 5;
    openWindow();
    auto *news = new NewsViewController;
    nav->pushViewController(news, false);
    fnd::drainMainQueue();
    news->segControl()->setSelectedSegmentIndex(NewsViewController::kConversations);
    news->refreshList(NewsViewController::kConversations);
    kPrivateMessageListTableView *list = news->conversationTable();
    ASSERT_TRUE(sv::test::waitUntil(
        [&] { return !news->messageList()->isStarted() && list->sourceData().size() == 1; }));
    ui::View::flushLayouts();
    auto *row = qobject_cast<kPrivateLetterCell *>(list->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userNameLabel()->text(), "bella");
    EXPECT_EQ(row->contentLabel()->text(), "在吗？");
    EXPECT_FALSE(row->badgeView()->isHidden());
    EXPECT_EQ(row->countLabel()->text(), " 2 ");
    ui::Screenshot::save(window->rootViewController()->view(), artifact("conversations.png"));

    uitest::tapView(row);
    fnd::drainMainQueue();
    chat = qobject_cast<NewChatViewController *>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->privateMessageFromID, bella);
    ASSERT_TRUE(settled());
    EXPECT_EQ(texts(), QStringList({"你好", "在吗？"}));
    EXPECT_EQ(Notification::sharedNotification()->newPrivateMessage, 3);
    EXPECT_EQ(list->sourceData()[0].newCount, 0);   // no badge once back

    chat->textView()->setText(QStringLiteral("我在"));
    chat->sendMessage_Click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bellaSees().contains("我在"));
}

// Two accounts that follow each other find each other in their fans and follows lists: the
// user's through the list screen, bella's through her own device.
TEST_F(ChatTest, TwoAccountsFollowingEachOtherSeeEachOtherInTheirLists) {
    ASSERT_FALSE(call("/api/content/user/follownew?uid=" + bella.toStdString()).contains("error"));
    ASSERT_FALSE(call("/api/content/user/follownew?duid=bella&uid=42").contains("error"));
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto *list = openScreen<UserTotalRankingViewController>(
            QStringLiteral("UserTotalRankingViewController"),
            fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"title", type ? QString("关注") : QString("粉丝")},
                       {"userList", fnd::Value{{"user_id", QString("42")}, {"type", type}}}});
        ASSERT_TRUE(list);
        // Named as the zone names it, the list stays under its bar, which shows the name.
        auto *page = qobject_cast<UIParentView *>(list->view());
        ASSERT_TRUE(page);
        EXPECT_EQ(list->tableView()->superview(), page->vcView);
        EXPECT_EQ(page->navFake->title(), type ? QString("关注") : QString("粉丝"));
        ASSERT_TRUE(sv::test::waitUntil([list] { return !list->isBusy() && !list->userList()->isStarted(); }));
        ASSERT_EQ(list->tableView()->arrMutableUserList.size(), 1u);
        EXPECT_EQ(list->tableView()->arrMutableUserList[0]->uid(), bella);
        ui::View::flushLayouts();
        ui::Screenshot::save(window->rootViewController()->view(), artifact(type ? "follows.png" : "fans.png"));
        closeWindow();
    }
    for (const std::string list : {"fans", "follow"}) {
        SCOPED_TRACE(list);
        const QJsonArray users =
            call("/api/content/user/" + list + "?duid=bella").value("result").toObject().value("users").toArray();
        ASSERT_EQ(users.size(), 1);
        EXPECT_EQ(users[0].toObject().value("uid").toString(), "42");
    }
}

// The picker shows the cached friends until the server's list replaces them (and the cache), a
// filter matches in any letter case, and a pick from the filtered list answers that very user.
TEST_F(ChatTest, FriendPickerShowsCacheThenServerAndPicksFromTheFilter) {
    const QString andy = befriend("Andy", true);
    const QString joan = befriend("joan", true);
    befriend("zoe", false);
    ASSERT_FALSE(call("/api/content/user/follownew?uid=" + bella.toStdString()).contains("error"));
    ASSERT_FALSE(call("/api/content/user/follownew?duid=bella&uid=42").contains("error"));
    std::vector<std::shared_ptr<Account>> cached;
    for (const char *n : {"dan", "Cleo", "bob", "Ann"}) {
        auto a = RequestObj::makeShared<Account>();
        a->setUid(QString::number(900 + cached.size()));
        a->setNickName(QString::fromLatin1(n));
        cached.push_back(a);
    }
    UserList cache;
    cache.fillWithArray(cached);
    Session::sharedSession()->setCacheObject(MyFriendsViewController::kCacheSlot, cache);

    openWindow();
    auto *opener = new PickRecorder;
    nav->pushViewController(opener, false);
    auto *picker = qobject_cast<MyFriendsViewController *>(ScreenFactory::create(
        QStringLiteral("MyFriendsViewController"), fnd::Value{{"nib", QString("MyFriendsView")}}));
    ASSERT_TRUE(picker);
    picker->setDataDelegate(opener);
    nav->pushViewController(picker, false);
    // The cache is read off the main thread; the refresh starts once the cached friends show.
    ASSERT_TRUE(sv::test::waitUntil([&] { return picker->list() != nullptr; }));
    // Before the reply: the cached friends, sorted by nickname.
    ASSERT_TRUE(picker->list()->isStarted());
    QStringList sorted = names(cached);
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(names(picker->friendsArray()), sorted);
    EXPECT_TRUE(picker->blankView()->isHidden());

    ASSERT_TRUE(sv::test::waitUntil([&] { return !picker->list()->isStarted(); }));
    QStringList friends = names(picker->friendsArray());
    std::sort(friends.begin(), friends.end());
    EXPECT_EQ(friends, QStringList({"Andy", "bella", "joan"}));
    UserList stored;
    Session::sharedSession()->fillWithCache(MyFriendsViewController::kCacheSlot, stored);
    EXPECT_EQ(stored.userList.size(), 3u);

    picker->nameSearchBar()->setText(QStringLiteral("AN"));
    picker->textDidChange(picker->nameSearchBar(), QStringLiteral("AN"));
    friends = names(picker->friendsArray());
    std::sort(friends.begin(), friends.end());
    EXPECT_EQ(friends, QStringList({"Andy", "joan"}));
    ui::View::flushLayouts();
    ui::Screenshot::save(window->rootViewController()->view(), artifact("friend-picker.png"));
    const int joanRow = names(picker->friendsArray()).indexOf("joan");
    ui::TableViewCell *row = picker->friendsTableView()->cellForRowAtIndexPath(ui::IndexPath::make(joanRow, 0));
    ASSERT_TRUE(row);
    uitest::tapView(row);
    fnd::drainMainQueue();
    EXPECT_EQ(opener->picked, QStringList({joan + ":joan"}));
    EXPECT_EQ(nav->topViewController(), opener);
    Q_UNUSED(andy);
}

// The new-conversation row opens the picker; its pick opens the chat with that user.
TEST_F(ChatTest, NewConversationRowPicksAFriendAndOpensTheChat) {
    NewsViewController *news = openCentreWithBella();
    news->segControl()->setSelectedSegmentIndex(NewsViewController::kConversations);
    ui::View::flushLayouts();
    auto *first = news->conversationTable()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0));
    ASSERT_TRUE(first);
    uitest::tapView(first);
    fnd::drainMainQueue();
    auto *picker = qobject_cast<MyFriendsViewController *>(nav->topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(sv::test::waitUntil([&] { return picker->list() && !picker->list()->isStarted(); }));
    ASSERT_EQ(names(picker->friendsArray()), QStringList({"bella"}));
    picker->didSelectRowAtIndexPath(picker->friendsTableView(), ui::IndexPath::make(0, 0));
    fnd::drainMainQueue();
    chat = qobject_cast<NewChatViewController *>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->privateMessageFromID, bella);
    EXPECT_EQ(chat->userName, "bella");
    ASSERT_TRUE(settled());
}

// The chat hides the floating tab bar that would cover its input; keyboard notes are safe while
// its view is unloaded, and a view loaded again listens once, not twice.
TEST_F(ChatTest, TheChatHidesTheTabBarAndSurvivesAViewReload) {
    QList<bool> hidden;
    QObject tap;
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(&tap, QStringLiteral("hideTabBar"), [&](const fnd::Notification &n) { hidden << n.userInfo.toBool(); });
    open(0);
    ASSERT_TRUE(settled());
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_TRUE(hidden.last());
    const int observers = center.observerCount();

    coverAndWarn(chat);
    ASSERT_FALSE(chat->isViewLoaded());
    center.post(QStringLiteral("UIKeyboardWillHideNotification"));
    center.post(QStringLiteral("UIKeyboardWillShowNotification"));
    hidden.clear();
    uncover();
    ASSERT_TRUE(chat->isViewLoaded());
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_TRUE(hidden.last());
    ASSERT_TRUE(settled());
    EXPECT_EQ(center.observerCount(), observers);
    center.post(QStringLiteral("UIKeyboardWillHideNotification"));
    const QRectF bar = chat->inputView()->frame();
    EXPECT_NEAR(bar.bottom(), chat->inputView()->superview()->height(), 0.5);
    center.removeObserver(&tap);
}

// The desktop has no on-screen keyboard: a click in the input leaves the input bar where it was,
// under the pointer, and the next click on 发送, where the person saw it, sends.
TEST_F(ChatTest, AClickInTheInputLeavesItUnderThePointerAndTheSendClickLands) {
    open(3);
    ASSERT_TRUE(settled());
    ui::View::flushLayouts();
    auto inWindow = [](ui::View *v) { return v->convertRectToView(v->bounds(), nullptr); };
    const QRectF input = inWindow(chat->textView());
    const QRectF send = inWindow(chat->sendButton());
    uitest::tap(window, input.center());
    ASSERT_TRUE(sv::test::waitUntil([] { return ui::Application::sharedApplication()->isKeyboardOnScreen(); }));
    fnd::drainMainQueue();
    ui::View::flushLayouts();
    EXPECT_EQ(inWindow(chat->textView()), input);
    EXPECT_EQ(inWindow(chat->sendButton()), send);
    QTest::keyClicks(window->hostView(), "lands");
    uitest::tap(window, send.center());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bellaSees().contains("lands"));
    EXPECT_TRUE(chat->textView()->text().isEmpty());
}
