// The chat input screen against the signalling server: an empty line sends nothing, a line over
// the server's limit is refused with the limit it names and stays, other people's lines in the
// room neither close it nor toast, and an accepted whisper toasts and closes. PNG in
// build/test-artifacts/live.

#include "PanelTestEnv.h"
#include "SigPeer.h"

#include "AlertView.h"
#include "Label.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "RoomMessageNotice.h"
#include "SVSocketMessage.h"
#include "Screenshot.h"
#include "TempChatViewController.h"
#include "TextView.h"

#include <QUrlQuery>

namespace {

using paneltest::toast;

class ChatInputTest : public paneltest::PanelTest {
protected:
    ChatInputTest() : PanelTest({}) {}

    TempChatViewController *openChat() {
        push(new KBaseViewController);   // the screen the card was over
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("isPrivate", true);
        setup.set("toUid", QStringLiteral("13"));
        setup.set("toName", QStringLiteral("听众乙"));
        setup.set("room", room("1001")->toDict());
        return qobject_cast<TempChatViewController *>(open(QStringLiteral("TempChatViewController"), setup));
    }
    void type(TempChatViewController *chat, const QString &text) {
        chat->messageTextView()->setText(text);
        chat->textViewDidChange(chat->messageTextView());
    }
};

TEST_F(ChatInputTest, RefusalsKeepTheTextAndAnAcceptedWhisperCloses) {
    ASSERT_TRUE(enterRoom("12", "1001"));
    SigPeer other;
    ASSERT_TRUE(other.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001"), QString()));
    TempChatViewController *chat = openChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), QStringLiteral("(悄悄说)听众乙"));
    EXPECT_FALSE(chat->holderLabel()->isHidden());

    // Empty: the alert, nothing sent.
    chat->sendMessage();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), QStringLiteral("消息不能为空"));
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(linesOf("talkto"), 0);

    // Over the server's limit: its limit in the toast, the text and the screen stay.
    const QString tooLong(101, u'长');
    type(chat, tooLong);
    EXPECT_TRUE(chat->holderLabel()->isHidden());
    chat->sendMessage();
    ASSERT_TRUE(waitFor([] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("最大输入字符不超过100个字"));
    EXPECT_EQ(chat->messageTextView()->text(), tooLong);
    EXPECT_EQ(nav_.nav->topViewController(), chat);

    // Somebody else's lines in the room are no answer to ours.
    paneltest::clearToasts();
    int relayed = 0;
    QObject watcher;
    for (const char *name : {"kSVSocketClientSendtalk", "kSVSocketClientSendtalkto"})
        fnd::NotificationCenter::defaultCenter().addObserver(&watcher, QLatin1String(name), [&](const fnd::Notification &n) {
            const SVSocketMessage *m = RoomMessageNotice::messageOf(n);
            relayed += m && m->isBroadCast() ? 1 : 0;
        });
    ASSERT_FALSE(other.command("cmd=talk&uid=13&room=1001&msg=hello").isEmpty());
    ASSERT_FALSE(other.command("cmd=talkto&uid=13&room=1001&msg=hi&touid=12").isEmpty());
    ASSERT_TRUE(waitFor([&] { return relayed == 2; }));
    fnd::NotificationCenter::defaultCenter().removeObserver(&watcher);
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(nav_.nav->topViewController(), chat);

    // Accepted: sent as a whisper with the text encoded, toasted, closed.
    type(chat, QStringLiteral("晚上好 & see you"));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("chat_input.png")));
    chat->sendMessage();
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != chat; }));
    EXPECT_EQ(toast(), QStringLiteral("发送成功"));
    const QUrlQuery sent(QString::fromUtf8(lastLine("talkto")));
    EXPECT_EQ(sent.queryItemValue("uid"), "12");
    EXPECT_EQ(sent.queryItemValue("room"), "1001");
    EXPECT_EQ(sent.queryItemValue("touid"), "13");
    EXPECT_EQ(sent.queryItemValue("msg", QUrl::FullyDecoded), QStringLiteral("晚上好 & see you"));
}

}  // namespace
