// Back from a chat begun in the message centre, the conversation list shows that conversation
// at once: no "还没有人给你私信哦" until the list is pulled.
#include "ChatFixture.h"

TEST_F(ChatTest, AConversationBegunHereIsListedOnTheWayBack) {
    NewsViewController *news = openCentreWithBella();
    ui::View::flushLayouts();
    uitest::tapView(news->segControl()->buttons().at(NewsViewController::kConversations));
    kPrivateMessageListTableView *list = news->conversationTable();
    ASSERT_TRUE(sv::test::waitUntil([&] { return !news->messageList()->isStarted(); }));
    ASSERT_TRUE(list->sourceData().empty()) << "nobody has written yet";

    // Row 0 starts a conversation with a friend; a message goes to her.
    ui::View::flushLayouts();
    uitest::tapView(list->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    fnd::drainMainQueue();
    auto *picker = qobject_cast<MyFriendsViewController *>(nav->topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(sv::test::waitUntil([&] { return picker->list() && !picker->list()->isStarted(); }));
    picker->didSelectRowAtIndexPath(picker->friendsTableView(), ui::IndexPath::make(0, 0));
    fnd::drainMainQueue();
    chat = qobject_cast<NewChatViewController *>(nav->topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(settled());
    chat->textView()->setText(QStringLiteral("第一句"));
    uitest::tapView(chat->sendButton());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv::test::waitUntil([&] { return bellaSees().contains("第一句"); }));

    // Back in the message centre.
    chat = nullptr;
    while (nav->topViewController() != news)
        nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    ASSERT_TRUE(sv::test::waitUntil([&] { return !news->messageList()->isStarted() && list->sourceData().size() == 1; }));
    ui::View::flushLayouts();
    auto *row = qobject_cast<kPrivateLetterCell *>(list->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userNameLabel()->text(), "bella");
    EXPECT_EQ(row->contentLabel()->text(), "第一句");
    ui::Screenshot::save(window->rootViewController()->view(), artifact("conversation_after_chat.png"));
}

// A conversation begun elsewhere (from a person's page) is listed too when the message centre
// shows its conversations again: no stale "还没有人给你私信哦" until the list is pulled.
TEST_F(ChatTest, AConversationBegunElsewhereIsListedWhenTheCentreShowsAgain) {
    NewsViewController *news = openCentreWithBella();
    ui::View::flushLayouts();
    uitest::tapView(news->segControl()->buttons().at(NewsViewController::kConversations));
    kPrivateMessageListTableView *list = news->conversationTable();
    ASSERT_TRUE(sv::test::waitUntil([&] { return !news->messageList()->isStarted(); }));
    ASSERT_TRUE(list->sourceData().empty()) << "nobody has written yet";

    // A chat the centre did not open, as from bella's page, covers it; a message goes to her.
    chat = qobject_cast<NewChatViewController *>(ScreenFactory::create(
        QStringLiteral("NewChatViewController"), fnd::Value{{"privateMessageFromID", bella}, {"userName", QString("bella")}}));
    ASSERT_TRUE(chat);
    nav->pushViewController(chat, false);
    fnd::drainMainQueue();
    ASSERT_TRUE(settled());
    chat->textView()->setText(QStringLiteral("从她的主页"));
    uitest::tapView(chat->sendButton());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv::test::waitUntil([&] { return bellaSees().contains("从她的主页"); }));

    chat = nullptr;
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    ASSERT_TRUE(sv::test::waitUntil([&] { return !news->messageList()->isStarted() && list->sourceData().size() == 1; }));
    ui::View::flushLayouts();
    auto *row = qobject_cast<kPrivateLetterCell *>(list->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->contentLabel()->text(), "从她的主页");
}
