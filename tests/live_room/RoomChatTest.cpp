// What the room does with signalling messages: chat lines into the three lists, join and leave
// lines, badges, server orders to leave, the singer's turn changes, and what it posts on.

#include "RoomTestEnv.h"
#include "SigPeer.h"

#include "AccountScreens.h"
#include "Application.h"
#include "AudienceViewController.h"
#include "ChatTableView.h"
#include "Dispatch.h"
#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveUser.h"
#include "LoginViewController.h"
#include "RoomChatInput.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "TextField.h"
#include "UiTestSupport.h"
#include "VerificationViewController.h"
#include "LiverUserList.h"
#include "NavigationController.h"
#include "ScrollView.h"
#include "UserHeadViewController.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "Button.h"
// The sheet view of the UI layer (the model has a class of the same name).
#include "../../src/platform/ui/ActionSheet.h"
#include "Window.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "UserDefaults.h"
#include "VideoLivingViewController.h"
#include "WaitMicTableView.h"

#include <QJsonArray>
#include <QTest>

using namespace roomtest;

namespace {

// Tests reach the room in two ways. Some go through the signalling server, with peer_ as a second
// user, and must wait for the result; others hand decoded JSON straight to doSocketMessage and can
// check the chat lines at once.
class RoomChatTest : public RoomTest {
protected:
    // Reads the stored lines and not the drawn rows: a line counts here before the timer redraws
    // the table, while one held back in parkedLines does not count yet.
    static QStringList texts(const ChatTableView *list) {
        QStringList out;
        for (const auto &l : list->chatArray())
            out << l->text;
        return out;
    }
    // Runs in the same order as texts, so the last entries of both belong to the same line.
    static QStringList names(const ChatTableView *list) {
        QStringList out;
        for (const auto &l : list->chatArray())
            out << l->nickName;
        return out;
    }
    // The peer is in no room until a test calls enter with the server's port, the livesig, a uid
    // and a room number.
    SigPeer peer_;
};

// Logged in through the login screens (name, password, the captcha, each ended with Return), then
// into a room: the first 聊天 shows its input above the keyboard. The captcha screen went while
// its field typed; the keyboard must go with it, or the room's input never hears it come up.
TEST_F(RoomChatTest, TheFirstChatAfterALoginShowsItsInput) {
    startServers();
    AccountScreens::registerAll();
    auto *login = new LoginViewController;
    nav_.nav->pushViewController(login, false);
    // Typing waits until the screen's busy box has gone.
    ASSERT_TRUE(waitFor([&] { return !common::activityIndicatorBox(login); }));
    ui::Window *window = nav_.window;
    uitest::tapView(login->userNameField());
    // The keys are sent to the window's host view and not to a field, so the tap before them
    // decides which field gets the text.
    QTest::keyClicks(window->hostView(), "singer");
    uitest::tapView(login->passwordField());
    QTest::keyClicks(window->hostView(), "pw");
    QTest::keyClick(window->hostView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<VerificationViewController *>(nav_.nav->topViewController()); }));
    // The wait above has just proved the type with qobject_cast, so the static cast is sound.
    auto *captcha = static_cast<VerificationViewController *>(nav_.nav->topViewController());
    ASSERT_TRUE(waitFor([&] { return captcha->refreshLabel()->text() == QStringLiteral("(点击刷新)"); }));
    uitest::tapView(captcha->inputField());
    QTest::keyClicks(window->hostView(), "ab12");
    QTest::keyClick(window->hostView(), Qt::Key_Return);
    // Both halves matter: the session must have a real user, and the login and captcha screens
    // must have left the stack, before the keyboard is checked.
    ASSERT_TRUE(waitFor([&] { return !Session::sharedSession()->isAnonymous() && nav_.nav->topViewController() == nav_.root; }));
    EXPECT_FALSE(ui::Application::sharedApplication()->isKeyboardOnScreen());

    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_TRUE(room && waitJoined(room));
    uitest::tapView(room->bottomButton(1));
    ASSERT_NE(room->inputView(), nullptr);
    ASSERT_TRUE(waitFor([&] { return ui::Application::sharedApplication()->isKeyboardOnScreen(); }));
    // Runs what the keyboard's appearance queued, so the frame read next is the settled one.
    fnd::drainMainQueue();
    const QRectF input = room->inputView()->frame();
    // The keyboard's top edge is the room's height less kKeyboardHeight; half a point of slack
    // covers fractional layout.
    EXPECT_LE(input.bottom(), room->view()->bounds().height() - ui::Application::kKeyboardHeight + 0.5) << "above the keyboard";
    EXPECT_GE(input.top(), 0);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_first_chat_after_login.png")));
}

TEST_F(RoomChatTest, ChatLinesFromOthersAndMyselfReachTheirLists) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // User 13 enters the same room 1001 as a second client. Waiting for the join line puts the
    // peer in the room before it talks, and the count must read 2 by then.
    ASSERT_TRUE(peer_.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("新人 听众乙进入了房间")); }))
        << texts(room->publicChatTableView()).join(u'|').toStdString();
    EXPECT_EQ(room->userCountLabel()->text(), QStringLiteral("2人"));

    // Another user's public line, then my own: the acknowledgement lists mine as "我", once (the
    // server relays it to the others only; a later line's answer comes after any relay of it).
    ASSERT_FALSE(peer_.command(QStringLiteral("cmd=talk&uid=13&room=1001&msg=hello").toUtf8()).isEmpty());
    // The answer checked above went to the peer; the room hears of the line separately, so its
    // arrival needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("hello")); }));
    EXPECT_EQ(names(room->publicChatTableView()).last(), QStringLiteral("听众乙"));
    SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("mine"), QString());
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("mine")); }));
    EXPECT_EQ(names(room->publicChatTableView()).last(), QStringLiteral("我"));
    SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("again"), QString());
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("again")); }));
    EXPECT_EQ(texts(room->publicChatTableView()).count(QStringLiteral("mine")), 1);

    // Too long: the room's own texts with the server's limit.
    SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QString(101, u'x'), QString());
    // 101 characters is one over the limit of 100. Public and private lines have different tips,
    // so both kinds are sent.
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("最多100个字符")); }));
    SocketClient::sendChatPrivateMessage(QStringLiteral("12"), QStringLiteral("1001"), QString(101, u'x'), QStringLiteral("13"));
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("最多能输入100个字")); }));

    // Private lines to me while the public tab shows: the badge counts them, "99+" from 100.
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(peer_.command(QStringLiteral("cmd=talkto&uid=13&room=1001&touid=12&msg=p%1").arg(i).toUtf8()).isEmpty());
    // The loop sends p0 to p99, which is 100 lines. The number keeps the exact count of 100, and
    // just the text on the badge is shortened.
    ASSERT_TRUE(waitFor([&] { return room->privateBadgeNumber() == 100; }));
    EXPECT_EQ(room->badgeText(1), QStringLiteral("99+"));
    // In the private list the name field holds both ends of the talk, the sender and then "我" for
    // me as the receiver.
    EXPECT_EQ(names(room->privateChatTableView()).last(), QStringLiteral("听众乙 对 我 说:"));

    // The public list redraws on its 1-second timer.
    steps(1.0);
    // The table's row count catches up with chatArray at a redraw, so the two are compared after
    // the timer has had its second.
    EXPECT_EQ(room->publicChatTableView()->numberOfRowsInSection(0), int(room->publicChatTableView()->chatArray().size()));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_chat.png")));
}

TEST_F(RoomChatTest, ListsKeep150LinesAndHoldBackLinesPerList) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ChatTableView *pub = room->publicChatTableView();
    ChatTableView *priv = room->privateChatTableView();
    auto line = [](const QString &text) {
        auto m = std::make_shared<SVSocketMessage>();
        m->uid = QStringLiteral("13");
        m->nickName = QStringLiteral("听众乙");
        m->text = text;
        return m;
    };
    // The numbers 0 to 150 make 151 lines, one over the cap of 150. The oldest, "0", drops off the
    // front and "1" becomes the first.
    for (int i = 0; i < 151; ++i)
        room->addMessageToArray(pub, line(QString::number(i)));
    ASSERT_EQ(pub->chatArray().size(), 150u);
    EXPECT_EQ(pub->chatArray().front()->text, QStringLiteral("1"));
    // Lets the timer draw the 150 rows; without them the list would have nothing to scroll and
    // offset 0 could still count as its end.
    steps(1.0);

    // The user scrolls the public list up: its new lines wait.
    pub->setContentOffset(QPointF(0, 0));
    ASSERT_FALSE(pub->isLastCell());
    // The list is not at its end, so this line is parked: chatArray still ends with "150", the
    // last line added before the scroll.
    room->addMessageToArray(pub, line(QStringLiteral("held")));
    EXPECT_EQ(pub->chatArray().back()->text, QStringLiteral("150"));
    // On the private tab a private line goes into the private list, and only it.
    room->HatRefreshHeadButtonClicked(room->hatView(), 1);
    room->addMessageToArray(priv, line(QStringLiteral("whisper")));
    // Comparing the whole list, and not just its last line, shows that the public "held" did not
    // slip into the private list.
    EXPECT_EQ(texts(priv), QStringList{QStringLiteral("whisper")});
    // The tab change put the held line into its own list, none lost.
    EXPECT_TRUE(pub->parkedLines().empty());

    // Back at the end of the public list, the held line shows with the next one.
    room->HatRefreshHeadButtonClicked(room->hatView(), 0);
    // The scroll comes before the next line because a line added away from the end would be parked
    // again.
    pub->scrollToBottom(false);
    ASSERT_TRUE(pub->isLastCell());
    room->addMessageToArray(pub, line(QStringLiteral("next")));
    // The list held 1 to 150. Adding "held" pushes out "1" and "next" pushes out "2", so the two
    // new lines stand at indexes 148 and 149 and the size stays at 150.
    EXPECT_EQ(texts(pub).mid(148), (QStringList{QStringLiteral("held"), QStringLiteral("next")}));
    EXPECT_EQ(pub->chatArray().size(), 150u);
}

TEST_F(RoomChatTest, RowHeightsAndCopy) {
    // The argument is the height of the text. Up to 20 the row keeps its least height of 42; at 21
    // it starts to grow and gives 43.
    EXPECT_EQ(ChatTableView::rowHeightFor(0), 42);
    EXPECT_EQ(ChatTableView::rowHeightFor(20), 42);
    EXPECT_EQ(ChatTableView::rowHeightFor(21), 43);
    SVSocketMessage shortLine, longLine, giftLine;
    shortLine.text = QStringLiteral("hi");
    longLine.text = QString(200, u'w');
    giftLine.text = longLine.text;
    giftLine.gid = QStringLiteral("3");
    EXPECT_EQ(ChatTableView::rowHeight(shortLine), 42);
    EXPECT_GT(ChatTableView::rowHeight(longLine), 60);
    // Both lines have the same 200 characters and differ in gid alone, so the extra height comes
    // from the smaller text width of a gift row.
    EXPECT_GT(ChatTableView::rowHeight(giftLine), ChatTableView::rowHeight(longLine));   // narrower

    ChatTableView list(QRectF(0, 0, 320, 200), 0);
    auto pushed = std::make_shared<SVSocketMessage>();
    pushed->cmd = QStringLiteral("server");
    pushed->text = QStringLiteral("system");
    auto said = std::make_shared<SVSocketMessage>();
    said->cmd = QStringLiteral("talk");
    said->text = QStringLiteral("copy me");
    list.appendLine(pushed);
    list.appendLine(said);
    // Row 0 was pushed by the server and offers no copy menu, while row 1 was said by a user and
    // does. Row 7 is past the two rows, and the answer must be false and not a read outside the
    // array.
    EXPECT_FALSE(list.shouldShowMenuForRow(0));
    EXPECT_TRUE(list.shouldShowMenuForRow(1));
    EXPECT_FALSE(list.shouldShowMenuForRow(7));
}

TEST_F(RoomChatTest, MicChangeLinesByActionAndRoomKind) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // A case gives the text expected in a "user" room (other) and in a "show" room (show). A null
    // text means that the message must add no line.
    struct Case {
        int action;
        const char *down;   // uid of who came down ("" none)
        const char *user;   // the message's uid
        const char *other, *show;
    };
    // The 88 at the end of most texts is the msg field of "down". The first row has no "down" and
    // so gives no line. For action 2 the uid decides the wording: 12 is me and reads "your singing
    // ended", while 13 reads as the performer's connection failing. Action 4 leaves the msg out,
    // and action 8 stands for a number the room has no text for.
    const Case cases[] = {
        {0, "", "", nullptr, nullptr},
        {0, "13", "13", "听众乙结束了自己的演唱, 88", "听众乙下麦了, 88"},
        {1, "13", "13", "听众乙结束了自己的演唱, 88", "听众乙下麦了, 88"},
        {2, "13", "12", "网络不好，已结束你的演唱, 88", "网络不好，已下麦, 88"},
        {2, "13", "13", "表演者连接异常，已结束演唱, 88", "表演者连接异常，已下麦, 88"},
        {3, "13", "13", "管理员结束了听众乙的演唱, 88", "管理员让听众乙下麦了, 88"},
        {4, "13", "13", "听众乙上麦失败！", "听众乙上麦失败！"},
        {5, "13", "13", "表演者连接异常，已结束演唱, 88", "表演者连接异常，已下麦, 88"},
        {6, "13", "13", "表演者连接异常，已结束演唱, 88", "表演者连接异常，已下麦, 88"},
        {7, "13", "13", "听众乙完成了演唱, 88", "听众乙已下麦, 88"},
        {8, "13", "13", nullptr, nullptr},
    };
    for (bool show : {false, true}) {
        // The type is changed on the joined room's own model, so the wording has to follow the
        // value held when the message comes in, with no new join.
        room->videoRoom()->roomtype = show ? QStringLiteral("show") : QStringLiteral("user");
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("action %1 show %2").arg(c.action).arg(show).toStdString());
            // Lines pile up over both rounds, so growth is measured and not the total. Nine of the
            // eleven cases add a line, 18 in both rounds, far below the cap of 150 at which the
            // size would stop growing.
            const size_t before = room->publicChatTableView()->chatArray().size();
            QByteArray json = R"({"cmd":"server","type":"changemic","action":)" + QByteArray::number(c.action) + R"(,"uid":")" + c.user + "\"";
            // "down" is left out entirely when the case names nobody, which is not the same input
            // as a "down" with an empty uid.
            if (*c.down)
                json += R"(,"down":{"uid":")" + QByteArray(c.down) + R"(","name":"听众乙","msg":"88"})";
            json += "}";
            room->doSocketMessage(decode(json));
            const char *want = show ? c.show : c.other;
            if (!want) {
                EXPECT_EQ(room->publicChatTableView()->chatArray().size(), before);
            } else {
                // Stops here if no line came, since back() would then show the text of an earlier
                // case.
                ASSERT_EQ(room->publicChatTableView()->chatArray().size(), before + 1);
                EXPECT_EQ(room->publicChatTableView()->chatArray().back()->text, QString::fromUtf8(want));
            }
        }
    }
    // Action 3 during my count-down closes its panel and keeps me listening: its tick gives no
    // turn back later (the mic is the next singer's by then).
    room->videoRoom()->roomtype = QStringLiteral("user");
    // The uid is my own, so this opens the mic for me and starts my count-down.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"openmic","user":{"uid":"12","name":"me"},"mid":"m12"})"));
    // The condition itself moves the room's timers on by 0.05 s at each try, because waiting alone
    // might not bring the panel up.
    ASSERT_TRUE(waitFor([&] {
        steps(0.05);
        return room->countDownView() != nullptr;
    }));
    steps(3.0);
    // The count runs down from 15, the value it returns to below, so three seconds leave 12.
    ASSERT_EQ(room->countDownNumber(), 12);
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":3,"down":{"uid":"12","name":"me"},)"
                                 R"("up":{"uid":"13","name":"听众乙","mid":"m13"},"mid":"m13"})"));
    // A closed panel is not enough: the number must be back at 15 too, so that my next turn starts
    // with a full count.
    EXPECT_TRUE(waitFor([&] { return room->countDownView() == nullptr && room->countDownNumber() == 15; }));
    EXPECT_EQ(room->mode(), 1);
    // The recorder writes the port and then the mode, so this line stands for setEngineMode(-2,
    // 1), the same mode 1 as checked above.
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("setEngineMode -2 1")));
    // Twenty seconds is longer than the whole count of 15, so a tick left running would have
    // reached zero by now and shown up as a cancelmic or media line.
    steps(20.0);
    fnd::drainMainQueue();
    EXPECT_TRUE(linesOf("cancelmic").isEmpty());
    EXPECT_TRUE(linesOf("media").isEmpty());
}

TEST_F(RoomChatTest, ServerOrdersEndTheVisitAndDropTheRestOfTheBatch) {
    struct Case {
        const char *type;
        const char *tip;
    };
    // Each order gets a newly joined room, because the one before it ended the visit.
    for (const Case &c : {Case{"leave", "管理员不让你玩了， 一会儿再来吧"}, Case{"muteroom", "此房间由于违禁操作，所以被封。"},
                          Case{"family_dissolve", "该家族被解散"}}) {
        SCOPED_TRACE(c.type);
        tips_.clear();
        // The room may be deleted as it leaves, so it is held weakly, and after the order the test
        // asks the static isRunning and does not touch the pointer.
        QPointer<VideoLivingViewController> room = joined(QStringLiteral("12"));
        ASSERT_NE(room, nullptr);
        int posted = 0;
        QObject watcher;
        // Counts the notification a changemic would post. It must stay at zero, which shows that
        // the second message of the batch was dropped.
        fnd::NotificationCenter::defaultCenter().addObserver(&watcher, QStringLiteral("kSVSocketServerSendchangemic"),
                                                             [&](const fnd::Notification &) { ++posted; });
        // One read: the order, then a turn change the room must not act on any more.
        sig_->sendRaw(R"({"cmd":"server","type":")" + QByteArray(c.type) + "\"}\n" +
                          R"({"cmd":"server","type":"changemic","action":1})" "\n",
                      QStringLiteral("12"));
        ASSERT_TRUE(waitFor([&] { return !VideoLivingViewController::isRunning(); }));
        // The tips were cleared at the start of the round, so index 0 is the first tip of this
        // visit. value() gives an empty string if there was none, which fails the check without a
        // crash.
        EXPECT_EQ(tips_.value(0), QString::fromUtf8(c.tip));
        EXPECT_EQ(posted, 0);
        // The observer refers to posted, a local of this round, so it is taken off before that
        // variable goes.
        fnd::NotificationCenter::defaultCenter().removeObserver(&watcher);
        fnd::drainMainQueue();
        // The next round joins as user 12 again, so the old visit's socket is closed first.
        SocketClient::closeRoomSocket();
    }
}

// The roles are swapped here: the room is user 13's and the peer is 12, who does the kicking. The
// server makes the order itself from cmd=kick, where the test above writes it by hand, and the
// listener sees the same tip.
TEST_F(RoomChatTest, AKickedListenerIsSentAway) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(peer_.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), QStringLiteral("1001")));
    ASSERT_FALSE(peer_.command(QStringLiteral("cmd=kick&uid=12&room=1001&touid=13&time=3600").toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !VideoLivingViewController::isRunning(); }));
    EXPECT_TRUE(tips_.contains(QStringLiteral("管理员不让你玩了， 一会儿再来吧")));
}

TEST_F(RoomChatTest, PostsTheQueueMessagesAndIgnoresUnknownTypes) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    QStringList posted;
    QObject watcher;
    // Eight names are watched though six are expected. The other two, talk and nonsense, are there
    // to catch a post that must not happen.
    for (const char *name : {"kSVSocketClientSendreqmic", "kSVSocketClientSendcancelmic", "kSVSocketServerSendchangemic",
                             "kSVSocketServerSendclosemic", "kSVSocketClientSendadjustmic", "kSVSocketClientSendtalkto",
                             "kSVSocketClientSendtalk", "kSVSocketServerSendnonsense"})
        fnd::NotificationCenter::defaultCenter().addObserver(&watcher, QLatin1String(name), [&](const fnd::Notification &n) {
            // A notification counts just when the message can be read back from it, so a post
            // without its message would be missing from the list.
            if (VideoLivingViewController::postedMessage(n))
                posted << n.name;
        });
    for (const char *json : {R"({"cmd":"reqmic","type":"reqmic","flag":"broadcast","uid":"13","user":{"uid":"13","name":"听众乙"},"banzou":{"name":"Song"}})",
                             R"({"cmd":"cancelmic","type":"cancelmic","flag":"broadcast","action":9,"uid":"13","user":{"uid":"13","name":"听众乙"}})",
                             R"({"cmd":"server","type":"changemic","action":9})", R"({"cmd":"server","type":"closemic"})",
                             R"({"cmd":"adjustmic","type":"adjustmic","flag":"broadcast","text":"moved"})",
                             R"({"cmd":"talkto","type":"talkto","flag":"ack","error":0,"to":{"uid":"13","name":"听众乙"},"text":"x"})",
                             R"({"cmd":"talk","type":"talk","flag":"broadcast","from":{"uid":"13","name":"听众乙"},"text":"y"})",
                             R"({"cmd":"server","type":"nonsense","text":"z"})"})
        room->doSocketMessage(decode(json));
    // The whole list is compared, so order and number count as well: one post for each of the
    // first six messages. The talk line is not posted, and the unknown type is passed over.
    EXPECT_EQ(posted, (QStringList{"kSVSocketClientSendreqmic", "kSVSocketClientSendcancelmic", "kSVSocketServerSendchangemic",
                                   "kSVSocketServerSendclosemic", "kSVSocketClientSendadjustmic", "kSVSocketClientSendtalkto"}));
    const QStringList lines = texts(room->publicChatTableView());
    // These lines are put together from fields: the user's name with the song's name for reqmic,
    // and for a cancelmic with action 9 the wording that names the manager.
    EXPECT_TRUE(lines.contains(QStringLiteral("听众乙点播了Song")));
    EXPECT_TRUE(lines.contains(QStringLiteral("管理员取消了听众乙的排麦")));
    EXPECT_TRUE(lines.contains(QStringLiteral("moved")));
    // The unknown type carried a text of its own, and even so it must not end up in the chat.
    EXPECT_FALSE(lines.contains(QStringLiteral("z")));
    fnd::NotificationCenter::defaultCenter().removeObserver(&watcher);
}

TEST_F(RoomChatTest, RoomSettingsFollowTheServer) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // Copied before the message is handled, so the later comparison is with the old value.
    const QString talkFreq = room->videoRoom()->talkFreq;
    // A free-gift change sets the free-gift interval and leaves the talk interval alone.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"roomparam","value":{"result":{"freegift_freq":"45"}}})"));
    EXPECT_EQ(room->videoRoom()->freeGiftFreq, QStringLiteral("45"));
    EXPECT_EQ(room->videoRoom()->talkFreq, talkFreq);

    // One message can change several properties. The name and the type must both take effect
    // although an unknown key, "bogus", comes in the same list.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"roomupdate","propertys":[{"key":"roomname","new":"新名字"},)"
                                 R"({"key":"type","new":"show"},{"key":"bogus","new":"x"}]})"));
    EXPECT_EQ(room->videoRoom()->name, QStringLiteral("新名字"));
    EXPECT_EQ(room->roomNameLabel()->text(), QStringLiteral("新名字"));
    // The change of type reaches the stored defaults too: isLivingVC must read 2 once the room is
    // a "show" room.
    EXPECT_EQ(fnd::UserDefaults::standard().objectForKey(QStringLiteral("isLivingVC")).toInt64(), 2);
    room->doSocketMessage(decode(R"({"cmd":"server","type":"toast","msg":"hello room"})"));
    EXPECT_TRUE(tips_.contains(QStringLiteral("hello room")));
}

// A sideways drag on the chat pages the lists, and the tab row marks the page shown: with the
// underline left under 大家说 the public chat looked emptied and its new lines seemed lost.
TEST_F(RoomChatTest, DraggingTheChatSidewaysMarksThePagesTabAndTheCardsWhisperUsesTheRoomsInput) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(peer_.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    ASSERT_FALSE(peer_.command(QStringLiteral("cmd=talkto&uid=13&room=1001&touid=12&msg=psst").toUtf8()).isEmpty());
    // The badge has to stand at 1 first, or the check for 0 on the whispers page would prove
    // nothing.
    ASSERT_TRUE(waitFor([&] { return room->privateBadgeNumber() == 1; }));
    ui::ScrollView *pager = room->chatPager();
    HatRefreshHeadView *hat = room->hatView();
    // The tab the underline lies under (-1: none). Drags of more than half a page end on the
    // next page whatever their speed.
    auto marked = [hat] {
        // The middle of the underline is tested against each tab's frame. The right edge is left
        // out, so a point on the border of two tabs belongs to one of them.
        const double x = hat->downImgView()->frame().center().x();
        const auto items = hat->items();
        for (int i = 0; i < items.size(); ++i)
            if (x >= items[i]->frame().left() && x < items[i]->frame().right())
                return i;
        return -1;
    };
    ASSERT_EQ(marked(), 0);
    // The drag works in window coordinates. The pager itself stays in place while its content
    // moves, so one conversion serves all the drags.
    const QRectF area = pager->convertRectToView(pager->bounds(), nullptr);
    auto dragBy = [&](double dx) {
        uitest::drag(nav_.window, area.center(), area.center() + QPointF(dx, 0));
        fnd::drainMainQueue();
    };
    struct Step {
        double dx;
        int page;
    };
    // A drag to the left (negative dx) goes to the next page. The steps go 0, 1, 2, 1, 0, so the
    // middle page is reached from both sides.
    for (const Step &step : {Step{-200, 1}, Step{-200, 2}, Step{200, 1}, Step{200, 0}}) {
        SCOPED_TRACE(step.page);
        dragBy(step.dx);
        // Page n lies n page widths along, so page 2 has an offset of twice the width. The offset,
        // the selected index and the underline are checked apart because each could lag behind the
        // others.
        ASSERT_EQ(pager->contentOffset().x(), step.page * pager->frame().width());
        EXPECT_EQ(hat->selectIndex(), step.page);
        EXPECT_EQ(marked(), step.page);
        if (step.page == 1) {
            // Reaching the whispers by a drag must clear the badge, with no tap on the tab.
            EXPECT_EQ(room->privateBadgeNumber(), 0);
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_chat_dragged_to_whispers.png")));
        }
    }
    // Back on the public page under its mark, a new line shows there.
    ASSERT_FALSE(peer_.command(QStringLiteral("cmd=talk&uid=13&room=1001&msg=back").toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("back")); }));

    // The card's whisper: the room's own input on the private tab, addressed to the card's user.
    room->showHeadView(QStringLiteral("13"));
    ASSERT_NE(room->userHeadVC(), nullptr);
    // The card's button is not usable at once, so the tap waits until it is enabled.
    ASSERT_TRUE(waitFor([&] { return room->userHeadVC()->button(UserHeadViewController::PrivateTalk)->isEnabled(); }));
    uitest::tapView(room->userHeadVC()->button(UserHeadViewController::PrivateTalk));
    fnd::drainMainQueue();
    // The whisper must not open a screen of its own: the room stays on top and its own input takes
    // the text.
    EXPECT_EQ(nav_.nav->topViewController(), room);
    ASSERT_NE(room->inputView(), nullptr);
    EXPECT_EQ(room->messageToUserID(), QStringLiteral("13"));
    EXPECT_EQ(room->hatView()->selectIndex(), 1);
    // The pager was left on page 0, so the tap on the card has moved both the selection and the
    // underline to the private tab.
    EXPECT_EQ(marked(), 1);
}

// Typing with few lines in the chat, or many: no line lies half under the input, and the lines
// that showed below it show where they were.
TEST_F(RoomChatTest, TheChatInputCoversNoLine) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(peer_.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    ChatTableView *list = room->publicChatTableView();
    ASSERT_TRUE(waitFor([&] { return !list->chatArray().empty(); }));
    auto rowOnWindow = [&](int row) {
        // Redraws and lays out before measuring, because the table otherwise waits for its timer
        // and the rectangle could be an old one. The result is in window coordinates, which lets
        // it be compared with the input's.
        list->reloadData();
        ui::View::flushLayouts();
        return list->convertRectToView(list->rectForRowAtIndexPath(ui::IndexPath{0, row}), nullptr);
    };
    auto chatArea = [&] { return list->convertRectToView(list->bounds(), nullptr); };
    // One line leaves the list nearly empty, and forty are meant to fill it, so the input is met
    // both by a short list at rest and by a long one scrolled to its end.
    for (int lines : {1, 40}) {
        SCOPED_TRACE(lines);
        // Starts from the lines already there. The first round has at least the join line and
        // sends nothing; the second sends just what is lacking up to 40.
        for (int i = int(list->chatArray().size()); i < lines; ++i)
            ASSERT_FALSE(peer_.command(QStringLiteral("cmd=talk&uid=13&room=1001&msg=line%1").arg(i).toUtf8()).isEmpty());
        ASSERT_TRUE(waitFor([&] { return int(list->chatArray().size()) >= lines; }));
        // The new rows have to be drawn before the list can scroll to the last of them.
        steps(1.0);
        list->scrollToBottom(false);
        const int last = int(list->chatArray().size()) - 1;
        // Measured before typing starts, as the place to which the last line must return.
        const QRectF before = rowOnWindow(last);
        uitest::tapView(room->bottomButton(1));
        ASSERT_NE(room->inputView(), nullptr);
        ui::View::flushLayouts();
        const QRectF input = room->inputView()->convertRectToView(room->inputView()->bounds(), nullptr);
        for (int row = 0; row <= last; ++row) {
            const QRectF r = rowOnWindow(row);
            // Rows scrolled out of the list's area have rectangles too, and one could cross the
            // input without being seen, so just the visible rows are checked.
            if (r.intersects(chatArea()))
                EXPECT_FALSE(r.intersects(input)) << "line " << row << " lies under the input";
        }
        // With a full list the last line must stay put while the input is up. With few lines it is
        // free to move out of the way, so that case gets a picture and no check of position.
        if (lines > 1)
            EXPECT_EQ(rowOnWindow(last), before);
        else
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_chat_input_few_lines.png")));
        uitest::tapView(room->keyboardBackView());   // a tap beside the input ends typing
        ASSERT_FALSE(ui::Application::sharedApplication()->isKeyboardOnScreen());
        // Once typing has ended, the last line must be back in its old place in both rounds.
        EXPECT_EQ(rowOnWindow(last), before);
    }
}

// Back from a screen opened while I typed: the room is not left dimmed behind no input.
TEST_F(RoomChatTest, BackFromAScreenOpenedWhileTypingTheRoomIsNotDimmed) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    uitest::tapView(room->bottomButton(1));
    ASSERT_NE(room->inputView(), nullptr);
    // The dimming view has to be showing at this point, or finding it hidden at the end would
    // prove nothing.
    ASSERT_FALSE(room->keyboardBackView()->isHidden());
    auto *over = new KBaseViewController;
    // Pushed and popped without animation, with the queue drained after each, so that the room's
    // leaving and returning are finished before the check.
    nav_.nav->pushViewController(over, false);
    fnd::drainMainQueue();
    nav_.nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    ASSERT_EQ(nav_.nav->topViewController(), room);
    EXPECT_TRUE(room->keyboardBackView()->isHidden());
}

TEST_F(RoomChatTest, ADeputyAppointedOnTheCardIsTheRooms) {
    VideoLivingViewController *room = joined(QStringLiteral("10"));   // the owner of 1001
    ASSERT_NE(room, nullptr);
    // User 13 must not be a deputy yet, or the final wait would succeed without the sheet having
    // done anything.
    ASSERT_FALSE(room->videoRoom()->isDeputyAdmin(QStringLiteral("13")));
    room->showHeadView(QStringLiteral("13"));
    UserHeadViewController *card = room->userHeadVC();
    ASSERT_NE(card, nullptr);
    // The More button becomes usable some time after the card opens, and pressing it is what
    // brings up the sheet.
    ASSERT_TRUE(waitFor([&] { return card->button(UserHeadViewController::More)->isEnabled(); }));
    card->buttonPressed(UserHeadViewController::More);
    const auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    // The entry is chosen by its index below, so its title is checked first; if the order of the
    // entries changed, the test would stop here and not press another one.
    ASSERT_EQ(sheets[0]->buttonTitleAtIndex(1), QStringLiteral("添加副管理员"));
    sheets[0]->dismissWithClickedButtonIndex(1, false);
    // The appointment takes effect some time after the click, so the room's own model is polled
    // and not read once.
    EXPECT_TRUE(waitFor([&] { return room->videoRoom()->isDeputyAdmin(QStringLiteral("13")); }));
}

}  // namespace

namespace {

// The audience panel the bottom bar opens changes the room's own deputies, both ways.
TEST_F(RoomChatTest, ADeputyChangedInTheAudiencePanelIsTheRooms) {
    VideoLivingViewController *room = joined(QStringLiteral("10"));   // the owner of 1001
    ASSERT_NE(room, nullptr);
    // User 13 has to be in the room to have a row in the audience panel.
    ASSERT_TRUE(peer_.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    room->buttomButtonPressed(4);
    fnd::drainMainQueue();
    auto *panel = qobject_cast<AudienceViewController *>(nav_.nav->topViewController());
    ASSERT_NE(panel, nullptr);
    // Looks the row up by uid each time it is needed, since the list can be loaded again between
    // rounds. It gives -1 while user 13 is not listed.
    auto rowOf13 = [&] {
        const auto &rows = panel->audienceTableView()->waitMicArray;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->uid == QLatin1String("13"))
                return int(i);
        return -1;
    };
    for (const bool appoint : {true, false}) {
        SCOPED_TRACE(appoint);
        // Waits for the row and also for the list's loading to end, so that the index found is not
        // put out by rows arriving late.
        ASSERT_TRUE(waitFor([&] { return rowOf13() >= 0 && !panel->lUserList()->isStarted(); }));
        panel->audienceTableView()->didSelectRowAtIndexPath(panel->audienceTableView(), ui::IndexPath{0, rowOf13()});
        const auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        // The entry at index 1 depends on what user 13 is now: "add" in the first round, "cancel"
        // in the second. So the second round also shows that the panel knows of the first round's
        // change.
        ASSERT_EQ(sheets[0]->buttonTitleAtIndex(1), appoint ? QStringLiteral("加为副管理员") : QStringLiteral("取消副管理员"));
        sheets[0]->dismissWithClickedButtonIndex(1, false);
        // The first round waits for the room's model to list the deputy and the second for it to
        // drop him again, both with the same comparison.
        EXPECT_TRUE(waitFor([&] { return room->videoRoom()->isDeputyAdmin(QStringLiteral("13")) == appoint; }));
    }
}

}  // namespace
