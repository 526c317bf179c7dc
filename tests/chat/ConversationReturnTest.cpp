// Back from a chat, the conversation list shows that conversation at once, whether the chat
// began in the message centre or elsewhere: no "还没有人给你私信哦" until the list is pulled.
#include "ChatFixture.h"

namespace {

class ConversationReturn : public ChatTest {
protected:
    // The centre's conversations shown, with nobody having written yet.
    kPrivateMessageListTableView *emptyConversations(NewsViewController *news) {
        ui::View::flushLayouts();
        uitest::tapView(news->segControl()->buttons().at(NewsViewController::kConversations));
        kPrivateMessageListTableView *list = news->conversationTable();
        EXPECT_TRUE(sv::test::waitUntil([&] { return !news->messageList()->isStarted(); }));
        EXPECT_TRUE(list->sourceData().empty()) << "nobody has written yet";
        return list;
    }
    // The open chat sends `text` to bella, who receives it.
    bool send(const QString &text) {
        chat->textView()->setText(text);
        uitest::tapView(chat->sendButton());
        return settled() && sv::test::waitUntil([&] { return bellaSees().contains(text); });
    }
    // Once the centre has read its list again: the one conversation's row.
    kPrivateLetterCell *onlyConversation(NewsViewController *news, kPrivateMessageListTableView *list) {
        if (!sv::test::waitUntil([&] { return !news->messageList()->isStarted() && list->sourceData().size() == 1; }))
            return nullptr;
        ui::View::flushLayouts();
        return qobject_cast<kPrivateLetterCell *>(list->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    }
};

}  // namespace

TEST_F(ConversationReturn, AConversationBegunHereIsListedOnTheWayBack) {
    NewsViewController *news = openCentreWithBella();
    kPrivateMessageListTableView *list = emptyConversations(news);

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
    ASSERT_TRUE(send(QStringLiteral("第一句")));

    // Back in the message centre.
    chat = nullptr;
    while (nav->topViewController() != news)
        nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    kPrivateLetterCell *row = onlyConversation(news, list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userNameLabel()->text(), "bella");
    EXPECT_EQ(row->contentLabel()->text(), "第一句");
    ui::Screenshot::save(window->rootViewController()->view(), artifact("conversation_after_chat.png"));
}

// A chat the centre did not open (as from bella's page) covers it; back in the centre, it lists
// that conversation too.
TEST_F(ConversationReturn, AConversationBegunElsewhereIsListedWhenTheCentreShowsAgain) {
    NewsViewController *news = openCentreWithBella();
    kPrivateMessageListTableView *list = emptyConversations(news);

    chat = qobject_cast<NewChatViewController *>(ScreenFactory::create(
        QStringLiteral("NewChatViewController"), fnd::Value{{"privateMessageFromID", bella}, {"userName", QString("bella")}}));
    ASSERT_TRUE(chat);
    nav->pushViewController(chat, false);
    fnd::drainMainQueue();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(send(QStringLiteral("从她的主页")));

    chat = nullptr;
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    kPrivateLetterCell *row = onlyConversation(news, list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->contentLabel()->text(), "从她的主页");
}
