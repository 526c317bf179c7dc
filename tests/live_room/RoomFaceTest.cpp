// The room's face against the in-process signalling server and the API server: the header and
// its auto-hide, the now-playing information, the chat input and its rules, held-back lines,
// gifts on the mic, the send-gift button, the room menu, reports and family requests.

#include "RoomTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "ChatCell.h"
#include "ChatTableView.h"
#include "GiftAnimationView.h"
#include "GiftBannerQueue.h"
#include "GrowingTextView.h"
#include "HatRefreshHeadView.h"
#include "ImageView.h"
#include "Label.h"
#include "ModelSupport.h"
#include "NavigationController.h"
#include "NowPlaying.h"
#include "Layer.h"
#include "LyricScrollView.h"
#include "LyricSplitedLine.h"
#include "CLyricLine.h"
#include "PhotoSlideshow.h"
#include "Transition.h"
#include "UIAsyncImageView.h"
#include "Room.h"
#include "RoomChatInput.h"
#include "RoomGiftCatalogue.h"
#include "RoomGiftStage.h"
#include "RoomInvitation.h"
#include "RoomLyricView.h"
#include "RoomTonePanel.h"
#include "wholePageLyricView.h"
#include "RoomUserBar.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "SVSocketMessage.h"
#include "ScoreShowView.h"
#include "StringCustom.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "UserHeadViewController.h"
#include "Screenshot.h"
#include "SendGiftViewController.h"
#include "Session.h"
#include "SingingSettings.h"
#include "Slider.h"
#include "SocketUser.h"
#include "VideoLivingSession.h"
#include "VideoLivingViewController.h"
#include "TestSupport.h"
#include "Window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace roomtest;

namespace {

// The helpers here drive the room through pushed server lines and judge it by the lines it sent
// and by what its views hold. An ASSERT inside a void helper ends only that helper, so the test
// itself goes on after a failed wait.
class RoomFaceTest : public RoomTest {
protected:
    // The server hands the mic to `uid` (another user) with a song of `ms` milliseconds.
    void singerUp(VideoLivingViewController *room, const QString &uid, const QString &name, const QString &media = QStringLiteral("audio"),
                  double ms = 225000) {
        // The length travels as text. QString::number on a double keeps six significant digits, so
        // 225000 goes out as "225000" but 1000000 would go out as "1e+06"; keep `ms` below a
        // million.
        sig_->push(QStringLiteral("changemic"),
                   QJsonObject{{"up", QJsonObject{{"uid", uid}, {"name", name}, {"gender", "1"}, {"level", "2"}, {"media", media}}},
                               {"banzou", QJsonObject{{"bzid", "20001"}, {"name", "月亮代表我的心"}, {"bztime", QString::number(ms)}}},
                               {"action", "0"}});
        // The push is answered asynchronously, so the helper returns only once the room holds the
        // new singer. It compares the uid alone: pushing the uid that is already on the mic
        // returns at once, before the new line is handled.
        ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == uid; }));
    }
    static QStringList texts(const ChatTableView *list) {
        QStringList out;
        for (const auto &l : list->chatArray())
            out << l->text;
        return out;
    }
    static QStringList sheetTitles(ui::ActionSheet *sheet) {
        QStringList out;
        // A null sheet gives an empty list, so a caller's comparison fails instead of crashing.
        // The cancel button is skipped by its index, wherever it stands among the buttons.
        for (int i = 0; sheet && i < sheet->numberOfButtons(); ++i)
            if (i != sheet->cancelButtonIndex())
                out << sheet->buttonTitleAtIndex(i);
        return out;
    }
    void type(VideoLivingViewController *room, const QString &text) { room->inputView()->textView()->setText(text); }
    // Looks for the text as the whole msg argument, either followed by another argument or closing
    // the line, so "one" does not match a line that says "one more". The text is percent-encoded
    // first, which also keeps a "&" in it from looking like the next argument.
    bool sentTalk(const QString &text) {
        for (const QByteArray &l : linesOf("talk"))
            if (l.contains("&msg=" + QUrl::toPercentEncoding(text) + "&") || l.endsWith("&msg=" + QUrl::toPercentEncoding(text)))
                return true;
        return false;
    }
};

TEST_F(RoomFaceTest, HeaderShowsTheSingerAndSlidesAwayFiveSecondsAfterShowing) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    RoomUserBar *bar = room->userBar();
    EXPECT_FALSE(bar->morenLabel()->isHidden());   // nobody sings yet
    // Both positions are read before a singer is there, since the check below is about how far the
    // marks move from here.
    const double genderX = bar->genderImageView()->frame().left();
    const double nameWidth = bar->userNameLabel()->frame().width();

    singerUp(room, QStringLiteral("12"), QString(1000, u'歌'));
    // singerUp waits for the user on the mic only. Refreshing the header by hand means the label
    // checks don't depend on when the room does it.
    room->updateUserInfoView();
    // 225000 ms is 225 s, which is 3 minutes and 45 seconds.
    EXPECT_EQ(bar->songTimeLabel()->text(), QStringLiteral("03:45"));
    EXPECT_EQ(bar->songNameLabel()->text(), QStringLiteral("月亮代表我的心"));
    EXPECT_TRUE(bar->morenLabel()->isHidden());
    // A 1,000-character name is cut at 190 pt and the marks after it move by as much.
    EXPECT_EQ(bar->userNameLabel()->frame().width(), RoomUserBar::kNameMaxWidth);
    // The gender mark moves right by the growth of the name label. Had the label been 40 pt wide,
    // growing to 190 would move the mark by 150.
    EXPECT_DOUBLE_EQ(bar->genderImageView()->frame().left(), genderX + RoomUserBar::kNameMaxWidth - nameWidth);
    EXPECT_EQ(room->roomIDLabel()->text(), QStringLiteral("ID:1001"));
    // The header row sits centred at x 160.
    EXPECT_DOUBLE_EQ(room->roomUserInfoView()->frame().center().x(), 160);
    // The lock screen names the room and the singer.
    const fnd::Value info = NowPlaying::nowPlayingInfo();
    EXPECT_EQ(info.QVMStringForKey(QStringLiteral("title")), QStringLiteral("现场秀 - 晚风歌房"));
    EXPECT_EQ(info.QVMStringForKey(QStringLiteral("albumTitle")), QStringLiteral("ID: 1001"));
    EXPECT_EQ(info.QVMStringForKey(QStringLiteral("artist")), QString(1000, u'歌'));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_face_audio.png")));

    // The bars hide 5 s after showing; a tap brings them back and re-arms the hide.
    EXPECT_FALSE(room->titleHasHidden());
    // The two steps stand on either side of the 5 s limit: 4.9 s must still show the bars and 5.1
    // s must not.
    steps(4.9);
    EXPECT_FALSE(room->titleHasHidden());
    steps(0.2);
    EXPECT_TRUE(room->titleHasHidden());
    EXPECT_LT(room->titleView()->transform().dy(), 0);
    EXPECT_TRUE(room->userBar()->isHidden());   // gone, not lying over the chat tabs
    room->handleTap();
    EXPECT_FALSE(room->titleHasHidden());
    EXPECT_FALSE(room->userBar()->isHidden());
    steps(3.0);
    room->handleTap();   // hides at once
    EXPECT_TRUE(room->titleHasHidden());
    room->handleTap();
    // The hide armed by the first tap was due 2 s after the second one. Bars still up 4.9 s after
    // the third tap show that hiding by hand cancelled the old countdown and that showing started
    // a new one of the full length.
    steps(4.9);
    EXPECT_FALSE(room->titleHasHidden());
    steps(0.2);
    EXPECT_TRUE(room->titleHasHidden());

    // A nameless owner reads as "我".
    room->setScreenWithUser(std::make_shared<SocketUser>());
    EXPECT_EQ(NowPlaying::nowPlayingInfo().QVMStringForKey(QStringLiteral("artist")), QStringLiteral("我"));
}

TEST_F(RoomFaceTest, MatchRoomShowsTheRankingAndPlacesTheVideoSwitchAboveIt) {
    VideoLivingViewController *room = joined(QStringLiteral("13"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);
    RoomUserBar *bar = room->userBar();
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    room->updateUserInfoView();
    EXPECT_FALSE(room->matchRankButton()->isHidden());
    EXPECT_TRUE(bar->videoOffButton()->isHidden());   // an audio turn
    // singerUp announces an audio turn unless told otherwise, so the media of this second singer
    // is changed only after the push has arrived.
    singerUp(room, QStringLiteral("10"), QStringLiteral("房主小林"));
    room->onMicUser()->media = QStringLiteral("video");   // as the singer's media announcement sets it
    room->updateUserInfoView();
    EXPECT_FALSE(bar->videoOffButton()->isHidden());
    // Both in the room's coordinates (the switch is the bar's, 榜 the room's).
    const QRectF rank = room->matchRankButton()->frame(), video = bar->videoOffButton()->frame().translated(bar->frame().topLeft());
    // The switch ends 5 pt above the ranking button. With the button at y 200 and a switch 30 pt
    // high, the switch starts at 165.
    EXPECT_DOUBLE_EQ(video.top(), rank.top() - video.height() - 5);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_face_video.png")));
}

TEST_F(RoomFaceTest, PublicLinesFollowTheRoomsLimitsPrivateOnesDoNot) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    // The limit is set on the room's own copy of its data, as text, and applies from the next send
    // on; no server line is needed.
    room->videoRoom()->talkFreq = QStringLiteral("10");
    room->buttomButtonPressed(1);
    ASSERT_NE(room->inputView(), nullptr);
    EXPECT_EQ(room->hatView()->selectIndex(), 0);
    room->sendMessage();
    EXPECT_TRUE(tips_.contains(QStringLiteral("请输入发送的内容")));

    type(room, QStringLiteral("one"));
    room->sendMessage();
    ASSERT_TRUE(waitFor([&] { return sentTalk(QStringLiteral("one")); }));
    // The chat button set an empty recipient: it still goes out.
    EXPECT_TRUE(linesOf("talk").last().contains("&touid="));
    // An accepted line empties the field. Further down a refused one stays in it, so the person
    // can send it again without typing.
    EXPECT_EQ(room->inputView()->textView()->text(), QString());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_input.png")));

    // 9.5 s after "one" the 10 s interval still refuses. The half second added below makes exactly
    // 10.0 s, which is enough: the limit itself counts as waited.
    steps(9.5);
    type(room, QStringLiteral("two"));
    room->sendMessage();
    EXPECT_TRUE(tips_.contains(QStringLiteral("管理员限制了发言频率，请稍后发送")));
    EXPECT_EQ(room->inputView()->textView()->text(), QStringLiteral("two"));   // the text stays
    steps(0.5);
    room->sendMessage();
    ASSERT_TRUE(waitFor([&] { return sentTalk(QStringLiteral("two")); }));

    room->videoRoom()->levelRestrict = QStringLiteral("3");
    // An interval of 0 takes that rule out of play. "three" follows "two" without any pause, so
    // with the old 10 s both rules would apply and the test could not tell which one refused.
    room->videoRoom()->talkFreq = QStringLiteral("0");
    type(room, QStringLiteral("three"));
    room->sendMessage();
    EXPECT_TRUE(tips_.contains(QStringLiteral("管理员限制了发言等级，请稍后发送")));

    // Private lines: nobody to whisper to without a singer, never limited with one.
    room->HatRefreshHeadButtonClicked(room->hatView(), 1);
    // On the private tab the chat button needs somebody to whisper to. With nobody chosen and the
    // mic free it only shows the toast; once a singer is up, the same button takes him as the
    // recipient.
    room->buttomButtonPressed(1);
    EXPECT_TRUE(tips_.contains(QStringLiteral("没有人在表演，请选择私聊对象")));
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    room->buttomButtonPressed(1);
    EXPECT_EQ(room->messageToUserID(), QStringLiteral("12"));
    EXPECT_EQ(room->inputView()->textView()->placeholder(), QStringLiteral("悄悄地 @听众甲:"));
    type(room, QStringLiteral("psst"));
    // The level limit of 3 that stopped "three" is still set here, so the private line going out
    // shows that the limits are for public lines only.
    room->sendMessage();
    ASSERT_TRUE(waitFor([&] { return !linesOf("talkto").isEmpty(); }));
    EXPECT_EQ(lastArg("talkto", QStringLiteral("touid")), QStringLiteral("12"));
    EXPECT_EQ(lastArg("talkto", QStringLiteral("msg")), QStringLiteral("psst"));
}

TEST_F(RoomFaceTest, HeldBackLinesSurviveATabChangeAndFlushFiveSecondsAfterScrolling) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    ChatTableView *pub = room->publicChatTableView();
    auto line = [](const QString &text) {
        auto l = std::make_shared<SVSocketMessage>();
        l->uid = QStringLiteral("12");
        l->text = text;
        return l;
    };
    // A parked line waits outside chatArray until something flushes it. Here that is the change to
    // tab 1, with no clock step in between.
    pub->park(line(QStringLiteral("held")));
    room->HatRefreshHeadButtonClicked(room->hatView(), 1);
    EXPECT_TRUE(pub->parkedLines().empty());
    ASSERT_FALSE(pub->chatArray().empty());
    EXPECT_EQ(pub->chatArray().back()->text, QStringLiteral("held"));

    // 160 held lines flush 5 s after the user stops scrolling; the newest 150 stay.
    room->HatRefreshHeadButtonClicked(room->hatView(), 0);
    // Together with what the list already held this is more than 150 lines, so the flush has to
    // drop from the old end: "10" to "159" stay, while "0" to "9" and the earlier "held" go.
    for (int i = 0; i < 160; ++i)
        pub->park(line(QString::number(i)));
    // Arms the flush that runs 5 s later. The lines are still parked after 4.9 s and are in the
    // list after 5.1 s.
    room->startPerform();
    steps(4.9);
    EXPECT_FALSE(pub->parkedLines().empty());
    steps(0.2);
    EXPECT_TRUE(pub->parkedLines().empty());
    EXPECT_EQ(pub->chatArray().size(), 150u);
    EXPECT_EQ(pub->chatArray().back()->text, QStringLiteral("159"));
    // Scrolling again cancels a pending flush.
    pub->park(line(QStringLiteral("late")));
    room->startPerform();
    room->cancelPerform();
    // Six seconds is past the 5 s delay, so a flush that had survived cancelPerform would have
    // emptied the parked lines by now.
    steps(6);
    EXPECT_EQ(pub->parkedLines().size(), 1u);
}

TEST_F(RoomFaceTest, TheSingersPhotosCrossFadeEveryFifthTickOneFadeAtATime) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    // With the room's own timer left running, its ticks would add to those of the test and the
    // count of five between fades would no longer hold.
    room->closeTimer();   // the test ticks the room's timer itself
    PhotoSlideshow *show = room->photoShow();
    auto photo = [&](int i) { return Photo(api_->baseUrl() + QStringLiteral("/static/album%1.png").arg(i), QString::number(i)); };
    ui::Layer *layer = show->layer();
    // One second of the room's timer on the test clock.
    auto tick = [&] {
        // The clock moves before the tick is handled, so a 0.75 s fade begun on one tick is over
        // by the next and never blocks the fade that is due.
        steps(1.0);
        room->onTimerUpdate();
    };

    // One photo: one view, nothing to fade to.
    show->loadPhotos({photo(1)});
    // The layer's count covers its whole life, so each later check is made relative to this value
    // and not to zero.
    const int none = layer->transitionCount();
    // Ten ticks cover two full periods of five, enough for a fade to show up if a single photo
    // could cause one.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(layer->transitionCount(), none);
    EXPECT_EQ(show->steps(), 0);

    // Two photos: a 0.75 s ease-in-out fade every fifth tick, the pictures taking turns (a
    // picture that does not load does not stop the album).
    show->loadPhotos({photo(1), photo(2)});
    int ticks = 0;
    // Where the count of five stands after the earlier ticks is left open, so the first fade may
    // come on any of the next five. The bound ends the loop when no fade comes. The strict check
    // follows: four ticks without a fade, then one with it.
    while (layer->transitionCount() == none && ticks < 5) {
        tick();
        ++ticks;
    }
    ASSERT_EQ(layer->transitionCount(), none + 1);
    EXPECT_EQ(layer->lastTransition().type, ui::Transition::Fade);
    EXPECT_DOUBLE_EQ(layer->lastTransition().duration, 0.75);
    EXPECT_EQ(layer->lastTransition().curve, ui::AnimationCurve::EaseInOut);
    // The transition is counted as soon as the tick returns, but the step is waited for, because
    // the picture may change hands later than that.
    ASSERT_TRUE(waitFor([&] { return show->steps() == 1; }));
    // The last view in the list is the picture now in turn, and its tag is the photo's zero-based
    // place: 1 for the second photo after one step, and 0 again after two.
    EXPECT_EQ(show->imageViews().last()->tag(), 1);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(layer->transitionCount(), none + 1);
    tick();
    EXPECT_EQ(layer->transitionCount(), none + 2);
    ASSERT_TRUE(waitFor([&] { return show->steps() == 2; }));
    EXPECT_EQ(show->imageViews().last()->tag(), 0);

    // A step while a fade still runs swaps without starting another; after it, fades again.
    steps(1.0);
    show->performTransition();
    EXPECT_EQ(layer->transitionCount(), none + 3);
    ASSERT_TRUE(waitFor([&] { return show->steps() == 3; }));
    // The running fade lasts 0.75 s. At 0.5 s a step changes the picture but starts no fade. 0.3 s
    // later, at 0.8 s, the fade is over and the next step starts a new one, so the step in between
    // did not lengthen it.
    steps(0.5);
    show->performTransition();
    EXPECT_EQ(layer->transitionCount(), none + 3);
    ASSERT_TRUE(waitFor([&] { return show->steps() == 4; }));
    steps(0.3);
    show->performTransition();
    EXPECT_EQ(layer->transitionCount(), none + 4);

    // Leaving the audio turn empties the slideshow.
    room->removePhotoAsyImgages();
    EXPECT_TRUE(show->imageViews().isEmpty());
}

TEST_F(RoomFaceTest, GiftsToTheSingerShowTheirLineAnimationAndSound) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    RoomGiftStage *stage = room->giftStage();
    ASSERT_TRUE(waitFor([] { return Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict")).dictionaryForKey(QStringLiteral("3")).count() > 0; }));
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    // Names are read from the cached gift table, which is why the test waits for that table first:
    // before it is there a name would come back empty and the comparisons of chat lines would mean
    // nothing.
    auto nameOf = [](const char *gid) {
        return Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict")).dictionaryForKey(QString::fromLatin1(gid)).QVMStringForKey(QStringLiteral("name"));
    };
    // The receiver's name stays 听众甲 whatever uid is given. A wrongly shown public line for uid 13
    // would therefore have just the text that the later check looks for.
    auto gift = [&](const char *gid, const char *toUid) {
        sig_->push(QStringLiteral("gift"), QJsonObject{{"from", QJsonObject{{"uid", "11"}, {"name", "Owner Two"}}},
                                                       {"to", QJsonObject{{"uid", toUid}, {"name", "听众甲"}}},
                                                       {"gid", gid}, {"content", "10"}});
    };
    // The room's rule queues gifts from 10 coins for the banner: 4 (500) shows, 3 (1) does not.
    ASSERT_TRUE(waitFor([&] { return stage->queue()->isQueueMode(); }));
    gift("4", "12");
    ASSERT_TRUE(waitFor([&] { return texts(room->publicChatTableView()).contains(QStringLiteral("送给 听众甲 一个") + nameOf("4")); }))
        << texts(room->publicChatTableView()).join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return stage->queue()->bannersShown() == 1; }));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_gift_banner.png")));
    gift("3", "12");
    // Waiting for the second line in the gift list proves that the cheap gift was handled. The 4 s
    // after it give a banner time to appear before the count is checked to be still 1.
    ASSERT_TRUE(waitFor([&] { return room->giftTableView()->chatArray().size() == 2u; }));
    steps(4.0);
    EXPECT_EQ(stage->queue()->bannersShown(), 1);

    // A pushed rule without the queue pops gifts up over the room instead.
    sig_->push(QStringLiteral("roomparam"),
               QJsonObject{{"value", QJsonObject{{"result", QJsonObject{{"gift", QJsonObject{{"mode", "0"}, {"time", "3"}, {"minmoney", "10"}}}}}}}});
    // The rule must have arrived before the next gift is sent, or that gift could still be handled
    // by the banner queue.
    ASSERT_TRUE(waitFor([&] { return !stage->queue()->isQueueMode(); }));
    gift("4", "12");
    ASSERT_TRUE(waitFor([&] { return stage->animationView()->expensiveArray().size() == 1u; }));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_gift_animation.png")));

    // Unknown ids still list by id; a gift to someone else is only a gift-list line.
    const size_t before = room->giftTableView()->chatArray().size();
    gift("999", "12");
    ASSERT_TRUE(waitFor([&] { return room->giftTableView()->chatArray().size() == before + 1; }));
    gift("2", "13");
    ASSERT_TRUE(waitFor([&] { return room->giftTableView()->chatArray().size() == before + 2; }));
    // Checked only after the gift list has grown: a check for something absent means nothing until
    // the gift has been handled.
    EXPECT_FALSE(texts(room->publicChatTableView()).contains(QStringLiteral("送给 听众甲 一个") + nameOf("2")));

    // With free gifts hidden a free one gets no public line and no pop-up.
    room->menuAction(QStringLiteral("禁止显示免费礼物"));
    EXPECT_FALSE(VideoLivingSession::showConfigRestrictKey(0));
    gift("1", "12");
    // Hiding free gifts leaves the gift list alone, so the third new line still comes. It serves
    // as the sign that the gift was handled before the public chat and the pop-ups are checked to
    // be without it.
    ASSERT_TRUE(waitFor([&] { return room->giftTableView()->chatArray().size() == before + 3; }));
    EXPECT_FALSE(texts(room->publicChatTableView()).contains(QStringLiteral("送给 听众甲 一个") + nameOf("1")));
    EXPECT_EQ(stage->animationView()->cheapArray().size(), 0u);
    room->menuAction(QStringLiteral("显示免费礼物"));
    EXPECT_TRUE(VideoLivingSession::showConfigRestrictKey(0));
    // Leaving stops every sound.
    QPointer<RoomGiftStage> alive(stage);
    room->cancelPerformAndLeave();
    // Leaving may destroy the stage along with the room. The QPointer is then null and there is no
    // catalogue left to ask.
    if (alive) {
        EXPECT_EQ(alive->catalogue()->soundCount(), 0);
    }
}

TEST_F(RoomFaceTest, GiftButtonOpensTheSendGiftScreenForTheSinger) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    room->buttomButtonPressed(2);
    // Without a singer the button shows the toast and still opens the screen, only with no
    // receiver filled in.
    EXPECT_TRUE(tips_.contains(QStringLiteral("当前麦上没有用户表演。")));
    auto *screen = qobject_cast<SendGiftViewController *>(nav_.nav->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->roomId, QStringLiteral("1001"));
    EXPECT_TRUE(screen->userName.isEmpty());
    // The first screen has to go before the button is pressed again, or the top of the stack would
    // still be a gift screen if the second press opened nothing.
    nav_.nav->popViewControllerAnimated(false);
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    room->buttomButtonPressed(2);
    screen = qobject_cast<SendGiftViewController *>(nav_.nav->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->userID, QStringLiteral("12"));
    EXPECT_EQ(screen->userName, QStringLiteral("听众甲"));
    EXPECT_EQ(screen->giftBanzouID, QStringLiteral("20001"));
}

TEST_F(RoomFaceTest, MenuReportsTheRoomAndThanksOnlyWhenTheReportArrived) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    room->buttomButtonPressed(5);
    ASSERT_NE(room->menuSheet(), nullptr);
    EXPECT_EQ(sheetTitles(room->menuSheet()), QStringList({"房间信息", "禁止显示免费礼物", "禁止播放礼物声音", "举报"}));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_menu.png")));
    // Buttons are chosen by their place in the sheet: 3 is the fourth entry, 举报. Adding a menu
    // entry before it means changing this number as well as the list above.
    room->clickedButtonAtIndex(room->menuSheet(), 3);
    ASSERT_NE(room->reportSheet(), nullptr);
    EXPECT_EQ(sheetTitles(room->reportSheet()),
              QStringList({"该房间包含色情暴力内容", "该房间包含政治反动内容", "该房间包含言语攻击和辱骂", "其他原因"}));
    const QString thanks = QStringLiteral("谢谢您提供的举报信息，我们会尽快处理");
    room->clickedButtonAtIndex(room->reportSheet(), 0);
    ASSERT_TRUE(waitFor([&] { return tips_.contains(thanks); }));

    // A report the server refuses says so and does not thank.
    tips_.clear();
    // From here on the report address answers with an error in the body, so the thanks must depend
    // on what the answer says and not merely on its arrival.
    api_->setJson(QStringLiteral("/api/content/feedback/report"), R"({"error":{"code":"505","errmsg":"no"}})");
    room->reportUser(QStringLiteral("该房间包含政治反动内容"));
    // The test waits for some toast before it checks that the thanks are missing; checked earlier,
    // that would hold simply because no answer had come yet.
    ASSERT_TRUE(waitFor([&] { return !tips_.isEmpty(); }));
    EXPECT_FALSE(tips_.contains(thanks));

    // "其他原因" asks for the reason.
    room->menuAction(QStringLiteral("其他原因"));
    EXPECT_NE(alertWith(QStringLiteral("举报原因")), nullptr);
}

TEST_F(RoomFaceTest, OwnerMenuHasNoReportAndFamilyMembersApply) {
    VideoLivingViewController *room = joined(QStringLiteral("10"));
    ASSERT_NE(room, nullptr);
    room->buttomButtonPressed(5);
    EXPECT_FALSE(sheetTitles(room->menuSheet()).contains(QStringLiteral("举报")));
    EXPECT_TRUE(sheetTitles(room->menuSheet()).contains(QStringLiteral("房间设置")));
    // Only one live room can run at a time, so the first must be left before the next is opened.
    // Clearing room_ drops the fixture's pointer to it.
    room->cancelPerformAndLeave();
    room_.clear();

    VideoLivingViewController *family = joined(QStringLiteral("13"), QStringLiteral("1006"));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(family->family(), nullptr);
    EXPECT_EQ(family->family()->fid, QStringLiteral("501"));
    family->buttomButtonPressed(5);
    const QStringList titles = sheetTitles(family->menuSheet());
    // An ordinary visitor goes straight from 家族信息 to 家族成员. The 成员申请 entry that stands between them
    // for an owner or a deputy is not offered.
    EXPECT_EQ(titles.mid(0, 2), QStringList({"家族信息", "家族成员"}));
    EXPECT_TRUE(titles.contains(QStringLiteral("举报")));
    family->applyFamily();
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("申请该家族成功")); })) << tips_.join(u'|').toStdString();
}

}  // namespace

namespace {

TEST_F(RoomFaceTest, LyricsOfTheSingersSongAreTimedOrElseAbsent) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    // The lyric address the API gives for a song, answered by the API server.
    const QUrl url(ModelSupport::staticURL(QStringLiteral("content.url.lyric"), fnd::Value{{"bzid", "20001"}}));
    ASSERT_TRUE(url.isValid());
    // The answer has to be in place before the singer is pushed, since his song is what makes the
    // room ask for the lyric. It is set for the path alone, without the query, so the request for
    // another bzid further down meets the answer set for this path too.
    api_->setRaw(url.path(), 200, QByteArray("[00:01.00]第一句\n[00:03.00]第二句\n"), "text/plain");
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    RoomLyricView *lyrics = room->lyricView();
    ASSERT_TRUE(waitFor([&] { return lyrics->lyricStatus() == 1; })) << lyrics->lyricStatus();
    EXPECT_FALSE(lyrics->lyricContainer()->isHidden());

    // Without a timed lyric the song's whole-page text shows, and a tap toggles the two views.
    api_->setRaw(url.path(), 404, QByteArray(), "text/plain");
    room->loadLyricByBzid(QStringLiteral("0"));
    ASSERT_TRUE(waitFor([&] { return lyrics->lyricStatus() == RoomLyricView::kWholePage; })) << lyrics->lyricStatus();
    // Which of the two views comes first is left open. The test notes it, taps, and expects the
    // opposite, with exactly one of the two shown afterwards.
    const bool wholeShown = !lyrics->lyricWeb()->isHidden();
    lyrics->handleUserTapAction();
    EXPECT_EQ(lyrics->lyricWeb()->isHidden(), wholeShown);
    EXPECT_EQ(lyrics->lyricContainer()->isHidden(), !wholeShown);
}

// The words the lyric draws now.
QStringList drawnWords(RoomLyricView *lyrics) {
    // The draw plan holds only line numbers, which are looked up in the full list of lyric lines
    // to get the words. The order is that of the plan, so the first word list entry is the first
    // line drawn, and a lyric that draws nothing gives an empty list.
    QStringList words;
    LyricScrollView *view = lyrics->lyricScrollView();
    for (const auto &item : view->drawPlan().lines)
        words << QString::fromStdString(view->lyricLines()[std::size_t(item.line)]->lyricLine()->text);
    return words;
}

TEST_F(RoomFaceTest, AListenerSeesTheSingersLyricFollowTheSongUntilTheMicIsFree) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    const QUrl url(ModelSupport::staticURL(QStringLiteral("content.url.lyric"), fnd::Value{{"bzid", "20001"}}));
    api_->setRaw(url.path(), 200, QByteArray("[00:01.00]第一句\n[00:04.00]第二句\n[00:07.00]第三句\n"), "text/plain");
    RoomLyricView *lyrics = room->lyricView();
    // A song of the device's library comes with its length; one of the singer's downloads
    // comes without (the signalling server relays what the request held).
    for (const QString &bztime : {QStringLiteral("60000"), QString()}) {
        SCOPED_TRACE(bztime.toStdString());
        const QJsonObject banzou{{"bzid", "20001"}, {"name", "月亮代表我的心"}, {"bztime", bztime}};
        sig_->push(QStringLiteral("changemic"),
                   QJsonObject{{"up", QJsonObject{{"uid", "13"}, {"name", "听众甲"}, {"media", "audio"}}}, {"banzou", banzou}, {"action", "0"}});
        // Each pass starts with a free mic, because the previous one ended by waiting for the
        // singer to go. Otherwise this wait would be satisfied by the turn before.
        ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == "13"; }));
        ASSERT_TRUE(waitFor([&] { return lyrics->lyricStatus() == 1; })) << lyrics->lyricStatus();
        // The singer starts: his song runs from now on.
        room->doSocketMessage(decode(QJsonDocument(QJsonObject{{"cmd", "media"}, {"type", "media"}, {"flag", "broadcast"},
                                                               {"uid", "13"}, {"mt", "audio"}, {"banzou", banzou}})
                                         .toJson(QJsonDocument::Compact)));
        // The media line was handed to the room directly and not pushed through the server, so it
        // has been handled when the call returns and the timer can be checked without waiting.
        ASSERT_TRUE(room->isTimerRunning());
        // The lyric stands where the sound the engine plays is.
        media_->currentTime = 2.0;
        // The room's timer needs the steps to move the lyric, but the place in the song comes from
        // the engine's time. 2.0 s lies between the lines at 1 s and 4 s, so the first is drawn at
        // the top; 5.0 s lies between 4 s and 7 s and gives the second.
        steps(2.0);
        EXPECT_EQ(drawnWords(lyrics).value(0), QStringLiteral("第一句"));
        media_->currentTime = 5.0;
        steps(3.0);
        EXPECT_EQ(drawnWords(lyrics).value(0), QStringLiteral("第二句"));
        // Both lines, the one against the left and the one against the right, keep clear of the
        // screen's edges.
        for (const auto &item : lyrics->lyricScrollView()->drawPlan().lines) {
            const LyricSplitedLine &line = *lyrics->lyricScrollView()->lyricLines()[std::size_t(item.line)];
            // The rectangle is in the lyric view's coordinates and is converted to those of the
            // window, because the margins below are counted from the screen's edges.
            const QRectF drawn = lyrics->lyricScrollView()->convertRectToView(line.lyricLineDrawingRect(0, item.base, item.align), nullptr);
            EXPECT_GE(drawn.left(), LyricScrollView::kSingSideMargin) << line.lyricLine()->text;
            // On the right the shadow counts as part of the line and half the left margin is
            // enough. With a margin of 20 a line would have to start at 20 or later and end,
            // shadow included, by 310.
            EXPECT_LE(drawn.right() + LyricSplitedLine::kShadowOffset, 320 - LyricScrollView::kSingSideMargin / 2) << line.lyricLine()->text;
        }
        // The lyric lies over the singer's pictures, shown.
        for (ui::View *v = lyrics; v; v = v->superview())
            EXPECT_FALSE(v->isHidden());
        if (!bztime.isEmpty())
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_listener_lyric.png")));

        // He finishes and nobody follows: his lyric goes.
        sig_->push(QStringLiteral("changemic"), QJsonObject{{"down", QJsonObject{{"uid", "13"}, {"name", "听众甲"}}}, {"action", "7"}});
        ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
        steps(1.0);
        EXPECT_TRUE(drawnWords(lyrics).isEmpty()) << drawnWords(lyrics).join(u'|').toStdString();
        // The timed lyric must not merely stop drawing: its status is given up as well, and the
        // whole-page text must not step in for a song that is over.
        EXPECT_NE(lyrics->lyricStatus(), 1);
        EXPECT_TRUE(lyrics->lyricWeb()->isHidden());
    }
}

}  // namespace

namespace {

// These tests build the panel on its own, with no room opened, and put recording functions in
// place of the sound engine.
class RoomTonePanelTest : public RoomTest {};

TEST_F(RoomTonePanelTest, StoredSettingsVolumesEffectsMuteAndAutoHide) {
    loginAs(QStringLiteral("13"));
    // The recording screen saved volumes 0.7 and 0.6 (the record holds "volume0" 0.3, "volume1"
    // 0.4) and effect 4.
    SingingSettings saved;
    // The third value is the bass level and comes back below as "bass=0.2".
    saved.m_volume = {0.7f, 0.6f, 0.2f};
    saved.m_effectIndex = 4;
    saved.store(Session::sharedSession());
    // The record holds what is missing from full volume: 1 - 0.7 = 0.3. The comparison allows a
    // small difference because the volume is a float and 0.7 has no exact binary form.
    EXPECT_NEAR(saved.toDict().doubleForKey("volume0"), 0.3, 1e-6);

    ui::View back(QRectF(0, 0, 320, 568));
    RoomTonePanel panel(QRectF(0, 568, 320, 180), &back);
    QStringList calls;
    // The engine functions must be set before initToneSegment, which already calls them. All write
    // to one list, so the order of the calls is checked along with their values.
    panel.engine.setVolume = [&](int bus, float v) { calls << QStringLiteral("vol%1=%2").arg(bus).arg(v, 0, 'f', 2); };
    panel.engine.setBassLevel = [&](float v) { calls << QStringLiteral("bass=%1").arg(v, 0, 'f', 1); };
    panel.engine.enableEffect = [&](bool on) { calls << QStringLiteral("effect=%1").arg(on); };
    panel.engine.setEffectParam = [&](const SingingSettings::ReverbPreset &p) { calls << QStringLiteral("room=%1").arg(p.roomsize); };
    panel.initToneSegment();
    EXPECT_NEAR(panel.slider(0)->value(), 0.7, 1e-6);
    EXPECT_NEAR(panel.slider(1)->value(), 0.6, 1e-6);
    // The stored volumes go to the sliders, while both buses start at 1.00 in the engine. A moved
    // slider or the end of a mute sends the slider's own value.
    EXPECT_EQ(calls, QStringList({"vol0=1.00", "vol1=1.00", "bass=0.2", "effect=0"}));   // effect 4: off, no preset

    calls.clear();
    // Choosing a segment turns the effect on first and then sends its preset. The chosen number is
    // also what store() keeps, as the last check shows.
    panel.onSegmentChange(1);
    EXPECT_EQ(calls, QStringList({"effect=1", "room=0.7"}));

    // Muting twice gives back the volumes set before.
    panel.OnSliderChange(0, 0.5f);
    calls.clear();
    // Button 3 switches the mute. The first press sends 0 to both buses; the second sends 0.50,
    // set by the slider just before, and 0.60, which came from the stored settings and was never
    // moved.
    panel.onButtonClick(3);
    panel.onButtonClick(3);
    EXPECT_EQ(calls, QStringList({"vol0=0.00", "vol1=0.00", "vol0=0.50", "vol1=0.60"}));
    EXPECT_FALSE(panel.silenceButton()->isSelected());

    // Shown, it hides itself 4 s later; a touched control keeps it up.
    panel.isTongViewShow(true);
    EXPECT_TRUE(panel.isToneViewHasShown());
    EXPECT_FALSE(back.isHidden());
    // 3.9 s and then 4.1 s stand on either side of the panel's 4 s limit.
    steps(3.9);
    EXPECT_TRUE(panel.isToneViewHasShown());
    steps(0.2);
    EXPECT_FALSE(panel.isToneViewHasShown());
    EXPECT_TRUE(back.isHidden());
    panel.isTongViewShow(true);
    // Touching the slider drops the pending hide altogether and does not merely restart it: 10 s
    // later, more than twice the usual delay, the panel is still up.
    panel.OnSliderChange(1, 0.2f);
    steps(10);
    EXPECT_TRUE(panel.isToneViewHasShown());

    // What the panel stores reads back as the same volumes.
    panel.store();
    SingingSettings again;
    // A fresh object reads the session's store, so the values can only come from what the panel
    // wrote: 0.5 and 0.2 from the sliders and effect 1 from the chosen segment.
    again.restoreFromStore(Session::sharedSession());
    EXPECT_NEAR(again.m_volume[0], 0.5, 1e-6);
    EXPECT_NEAR(again.m_volume[1], 0.2, 1e-6);
    EXPECT_EQ(again.m_effectIndex, 1);
}

}  // namespace

namespace {

class RoomInvitationTest : public RoomFaceTest {
protected:
    void TearDown() override {
        // The script of installed apps and recorded calls is shared by the whole process. Without
        // the reset the next test would find the apps of this one installed and its shares still
        // listed.
        SNSScript::reset();
        RoomFaceTest::TearDown();
    }
    // The share configuration as the app keeps it after asking the API server.
    static void fetchShareTexts() {
        SNSContent texts;
        QObject watcher;
        bool done = false;
        // Several changes may be reported while the texts load. The flag turns true once a
        // reported value reaches 3 and stays true, whatever comes after.
        texts.initWithObserver(&watcher, [&](const fnd::KeyChange &c) { done = done || c.newValue.toInt64() >= 3; });
        texts.refresh();
        ASSERT_TRUE(waitFor([&] { return done; }));
        // Requests are ended while the watcher and the flag still exist, since the callback writes
        // to a local variable of this function. The object itself is thrown away; the room works
        // with the configuration kept outside it.
        texts.endRequests();
    }
    // Picks out the shares handed to one app, in the order they were sent, and returns the
    // parameters of each. Other recorded calls are passed over.
    static QList<fnd::Value> sentToApp(int platform) {
        QList<fnd::Value> out;
        for (const fnd::Value &c : SNSScript::calls().items())
            if (c.QVMStringForKey("call") == QLatin1String("sendToApp") && c.integerForKey("platform") == platform)
                out << c.value("params");
        return out;
    }
};

TEST_F(RoomInvitationTest, SharesCarryTheRoomAndItsScrambledLinkOrSayTheAppIsMissing) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    fetchShareTexts();
    SNSScript::reset();

    // Everybody may invite, also before logging in: the menu's three items by their tags.
    room->buttomButtonPressed(6);
    ASSERT_NE(room->menuBar(), nullptr);
    EXPECT_EQ(room->menuBar()->titleString(), QStringLiteral("邀请好友"));
    QList<int> tags;
    for (UIMenuBarItem *item : room->menuBar()->items())
        tags << item->containView()->tag();
    EXPECT_EQ(tags, QList<int>({0x40100, 0x40101, 0x10201}));
    // Lays out the new menu at once, so the picture shows its views in their final places.
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_invitation.png")));

    // Without the apps: the toast comes half a second later and nothing is sent.
    for (const auto &[tag, text] : {std::pair{RoomInvitation::kQQ, "您还没有安装QQ"}, std::pair{RoomInvitation::kWeChatFriend, "您还没有安装微信"}}) {
        tips_.clear();
        room->clickAction(tag);
        // 0.4 s and then 0.6 s after the tap stand on either side of the half second the toast
        // waits.
        steps(0.4);
        EXPECT_FALSE(tips_.contains(QString::fromUtf8(text)));
        steps(0.2);
        EXPECT_TRUE(tips_.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_TRUE(SNSScript::calls().items().empty());

    SNSScript::setInstalled(SNSPlatformWeChat, true);
    SNSScript::setInstalled(SNSPlatformQQApp, true);
    // Builds the expected link piece the way a share should carry it: room and type are scrambled
    // into base64 and then percent-encoded, because base64 may hold "+", "/" and "=", which mean
    // something else inside a query.
    auto link = [](const QString &type) {
        return "sonvela=" + QString::fromLatin1(QUrl::toPercentEncoding(custom::base64EncodeXOR(QStringLiteral("rid=1001&type=") + type)));
    };
    room->clickAction(RoomInvitation::kQQ);
    const QList<fnd::Value> qq = sentToApp(SNSPlatformQQApp);
    ASSERT_EQ(qq.size(), 1);
    const fnd::Value news = qq[0].value("message");
    EXPECT_EQ(news.QVMStringForKey("kind"), QStringLiteral("news"));
    EXPECT_EQ(news.QVMStringForKey("title"), QStringLiteral("Sonvela现场秀"));
    // The QQ text names the room and leaves the link to the news item.
    EXPECT_EQ(news.QVMStringForKey("description"), QStringLiteral("我在Sonvela现场秀的晚风歌房（房间号1001）唱歌，快来一起玩"));
    EXPECT_TRUE(news.QVMStringForKey("url").contains(link(QStringLiteral("qq_login")))) << news.QVMStringForKey("url").toStdString();
    EXPECT_TRUE(news.QVMStringForKey("previewImageURL").endsWith(QStringLiteral("/api/content/live/roomcover")));

    room->clickAction(RoomInvitation::kWeChatFriend);
    room->clickAction(RoomInvitation::kWeChatMoments);
    const QList<fnd::Value> wx = sentToApp(SNSPlatformWeChat);
    ASSERT_EQ(wx.size(), 2);
    const QString text = wx[0].value("message").QVMStringForKey("description");
    EXPECT_TRUE(text.startsWith(QStringLiteral("我在Sonvela现场秀的晚风歌房（房间号1001）唱歌，快来一起玩：http"))) << text.toStdString();
    EXPECT_TRUE(text.contains(link(QStringLiteral("weixin")))) << text.toStdString();
    EXPECT_EQ(wx[0].value("message").QVMStringForKey("title"), QStringLiteral("Sonvela现场秀"));
    EXPECT_EQ(wx[0].value("message").value("mediaObject").QVMStringForKey("extInfo"), QStringLiteral("1001"));
    // The moments feed shows the invitation as its title.
    EXPECT_EQ(wx[1].value("message").QVMStringForKey("title"), text);
    // Only the low byte of the scene is compared, as it tells the target: 0 for a chat with a
    // friend, 1 for the moments feed.
    EXPECT_EQ(wx[0].integerForKey("scene") & 0xFF, 0);
    EXPECT_EQ(wx[1].integerForKey("scene") & 0xFF, 1);
    // A choice closes the menu. Either the room has let go of it or it is merely off the screen;
    // both count as closed.
    EXPECT_TRUE(waitFor([&] { return !room->menuBar() || !room->menuBar()->superview(); }));
}

TEST(RoomInvitationShare, UnknownTagsSendNothing) {
    SNSContent texts;
    // The second value is a real tag with its upper half cut off, 0x0100, so matching the lower
    // half alone must not be enough.
    for (int tag : {0, 0x40100 & 0xFFFF, 0x30000, -1}) {
        // Every app is reported as installed here, so a missing app cannot be the reason that
        // nothing is sent.
        const RoomInvitation::Share s = RoomInvitation::make(tag, QStringLiteral("1001"), QStringLiteral("房"), texts, [](int) { return true; });
        EXPECT_EQ(s.platform, 0) << tag;
        EXPECT_TRUE(s.refusal.isEmpty()) << tag;
    }
}

TEST_F(RoomFaceTest, TheSingersHeadAndOthersChatAvatarsOpenTheirCard) {
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    singerUp(room, QStringLiteral("12"), QStringLiteral("听众甲"));
    room->updateUserInfoView();
    // The card is made on first use, so there is none until somebody's head is tapped.
    EXPECT_EQ(room->userHeadVC(), nullptr);
    room->onMicUserHead();
    UserHeadViewController *card = room->userHeadVC();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->uid(), QStringLiteral("12"));
    EXPECT_EQ(card->view()->superview(), room->view());
    EXPECT_EQ(card->view()->frame(), room->view()->bounds());
    // This takes the card off the room but does not destroy it; the checks below use the same
    // object again.
    card->removeMySelf();

    // Chat avatars: somebody else's opens his card (the same one, reused); mine and the
    // system's open nothing.
    ChatTableView *list = room->publicChatTableView();
    auto line = [&](const QString &uid) {
        auto l = std::make_shared<SVSocketMessage>();
        l->uid = uid;
        l->nickName = QStringLiteral("某人");
        l->text = QStringLiteral("你好");
        room->addMessageToArray(list, l);
        // The cell is asked for by the last row, where the new message has just been added, and
        // its avatar is then opened as a tap would do it.
        auto *cell = static_cast<ChatCell *>(list->cellForRowAtIndexPath(list, ui::IndexPath{0, int(list->chatArray().size()) - 1}));
        cell->showBigHead();
    };
    for (const QString &uid : {QStringLiteral("13"), QString::fromLatin1(ChatTableView::kSystemUid)}) {
        line(uid);
        // The card left the room above, so a missing superview means that this avatar did not
        // bring it back.
        EXPECT_EQ(card->view()->superview(), nullptr) << uid.toStdString();
    }
    line(QStringLiteral("10"));
    EXPECT_EQ(room->userHeadVC(), card);
    EXPECT_EQ(card->uid(), QStringLiteral("10"));
    EXPECT_EQ(card->view()->superview(), room->view());
}

TEST_F(RoomFaceTest, MySongsScoreShowsInAMatchRoomOrSaysItFailed) {
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);
    // The match results are the API server's state (its seeded match turns).
    ASSERT_TRUE(api_->setDataDir(sv::test::tempDir()));
    // My turn ends, sung and scored: the panel shows my latest score there.
    auto iLeave = [&] {
        // The line names my own uid as the one who goes down; that is what makes the room ask for
        // a score.
        sig_->push(QStringLiteral("changemic"),
                   QJsonObject{{"down", QJsonObject{{"uid", "12"}, {"name", "听众甲"}, {"msg", "得分72"}}}, {"action", "7"}});
    };
    iLeave();
    ASSERT_TRUE(waitFor([&] { return room->scoreView() != nullptr; }));
    ScoreShowView *panel = room->scoreView();
    // My latest turn there: 72 points, placed by my best.
    EXPECT_EQ(panel->scoreLabel()->text(), QStringLiteral("72"));
    EXPECT_EQ(panel->userNameLabel()->text(), QStringLiteral("听众甲"));
    EXPECT_EQ(panel->giftNumberLabel()->text(), QStringLiteral("3个"));
    EXPECT_EQ(panel->frame(), room->view()->bounds());
    EXPECT_EQ(panel->viewController, room);
    ASSERT_NE(panel->currentRoom, nullptr);
    EXPECT_EQ(panel->currentRoom->rid, QStringLiteral("1005"));
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_score.png")));
    panel->button(ScoreShowView::kClose)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The panel must be gone before the failing case, or the last check, that no panel appears,
    // would be looking at this one.
    ASSERT_TRUE(waitFor([&] { return room->scoreView() == nullptr; }));

    // Somebody else leaving asks nothing; a failed ask says so.
    const QUrl url(ModelSupport::staticURL(QStringLiteral("content.live.songscore"), fnd::Value()));
    api_->setRaw(url.path(), 500, QByteArray("down"), "text/plain");
    sig_->push(QStringLiteral("changemic"), QJsonObject{{"down", QJsonObject{{"uid", "13"}, {"name", "乙"}}}, {"action", "7"}});
    // There is nothing to wait for when nothing should happen, so a second is given in which a
    // wrong request could fail and show its toast. My own turn ending right after proves that the
    // toast does come when the room asks.
    steps(1.0);
    EXPECT_FALSE(tips_.contains(QStringLiteral("获取该歌曲得分信息失败")));
    iLeave();
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("获取该歌曲得分信息失败")); }));
    EXPECT_EQ(room->scoreView(), nullptr);
}

TEST_F(RoomFaceTest, KickingAUserAsksTheServerWithTheRoomAndBothUids) {
    VideoLivingViewController *room = joined(QStringLiteral("10"));
    ASSERT_NE(room, nullptr);
    room->kickUserFromRoom(QStringLiteral("12"));
    // Reads an argument of the first kick request, from the query or, failing that, from the form
    // body, so the test holds for either way of sending it. Until such a request arrives the
    // result is null, which the wait below relies on.
    auto value = [&](const QString &key) {
        for (const auto &r : api_->requests())
            if (r.path == QLatin1String("/api/content/live/kickuser"))
                return r.queryValue(key).isNull() ? r.formValue(key) : r.queryValue(key);
        return QString();
    };
    ASSERT_TRUE(waitFor([&] { return !value(QStringLiteral("cmd")).isNull(); }));
    EXPECT_EQ(value(QStringLiteral("cmd")), QStringLiteral("kickuser"));
    // uid is the person who kicks, here the owner who is logged in, and touid the one who has to
    // go. Swapped, the request would ask for the owner to be removed.
    EXPECT_EQ(value(QStringLiteral("uid")), QStringLiteral("10"));
    EXPECT_EQ(value(QStringLiteral("rid")), QStringLiteral("1001"));
    EXPECT_EQ(value(QStringLiteral("touid")), QStringLiteral("12"));
}

}  // namespace
