// The player page's actions against the devserver: the like with its table on disk, the share
// targets, links and composer, follow and private chat, and the sing entry (captions, the chorus
// record, the refusals, the retry before the detail reply, the sheet of a downloaded song).

#include "ActionSheet.h"
#include "Button.h"
#include "ContextError.h"
#include "FileDownloadManager.h"
#include "Files.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "PlayItems.h"
#include "PlayerScreenEnv.h"
#include "PlayerViewController.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "Scheduler.h"
#include "Song.h"
#include "StringCustom.h"
#include "TestSupport.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "DevServer.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QUrl>

#include <QByteArray>

using sv::test::waitUntil;

namespace {

class PlayerActionsTest : public pt::PlayerScreenTest {
protected:
    PlayerViewController *openOn(const std::shared_ptr<WeiBo> &p) {
        makeCurrent(p);
        open();
        return page();
    }
    QString pushedName() const {
        auto *s = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        return s ? s->screenClassName() : QString();
    }
    // Holds the chorus source answer ("content.url.fanchang") for one fcid until the test
    // opens the gate; every other fcid is answered at once. Answers name the fcid in their address.
    std::shared_ptr<pt::ReplyGate> holdChorusSource(const QString &heldFcid) {
        auto gate = makeGate();
        server->setRoute("*", "/api/content/url/fanchang", [gate, heldFcid](const sv::dev::DevServer::Request &r) {
            const QString fcid = r.queryValue("fcid").isNull() ? r.formValue("fcid") : r.queryValue("fcid");
            sv::dev::DevServer::Reply out;
            out.body = QStringLiteral(R"({"size":"2048","type":"mp4","fullpath":"http://127.0.0.1:9/works/%1.mp4"})").arg(fcid).toUtf8();
            if (fcid == heldFcid)
                gate->pass();
            return out;
        });
        return gate;
    }
    fnd::Value pushedSetup() const {
        auto *s = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        return s ? s->screenSetup() : fnd::Value();
    }
};

TEST_F(PlayerActionsTest, ALikeCountsAtOnceIsRememberedOnDiskAndIsRefusedTheSecondTime) {
    // The server's count includes the likes it took.
    sv::dev::DevServer *srv = server.get();
    server->setRoute("*", "/api/content/weibo/show", [srv](const sv::dev::DevServer::Request &) {
        int likes = 0;
        for (const auto &r : srv->requests())
            likes += r.path == "/api/content/weibo/like" ? 1 : 0;
        sv::dev::DevServer::Reply out;
        out.body = QStringLiteral(R"({"result":{"tid":"1001","liked_count":"%1","replys":"2"}})").arg(3 + likes).toUtf8();
        return out;
    });
    PlayerViewController *p = openOn(post("1001", "501"));
    // The page's counts have come (the post itself has one comment): a like the server took
    // before answering would be in its count and counted again as still on its way.
    ASSERT_TRUE(waitUntil([&] { return p->commentNumberLabel()->text() == "2"; }));
    EXPECT_EQ(p->favNumberLabel()->text(), "3");
    p->onFavButtonClick();
    EXPECT_EQ(p->favNumberLabel()->text(), "4");   // at once
    EXPECT_FALSE(p->favButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return p->favButton()->isEnabled(); }));
    EXPECT_TRUE(LikedTable::load().contains("501"));
    EXPECT_EQ(p->favNumberLabel()->text(), "4");
    EXPECT_EQ(count("content.weibo.like"), 1);

    p->onFavButtonClick();
    EXPECT_EQ(toast(), "您已经喜欢过了");
    EXPECT_EQ(p->favNumberLabel()->text(), "4");
    QCoreApplication::processEvents();
    EXPECT_EQ(count("content.weibo.like"), 1);   // nothing sent
}

TEST_F(PlayerActionsTest, AFailedLikeTakesTheCountBackAndLeavesTheTable) {
    replyError("content.weibo.like", 20003);
    PlayerViewController *p = openOn(post("1001", "501"));
    ASSERT_TRUE(waitUntil([&] { return p->favNumberLabel()->text() == "3"; }));
    p->onFavButtonClick();
    EXPECT_EQ(p->favNumberLabel()->text(), "4");
    ASSERT_TRUE(waitUntil([&] { return p->favButton()->isEnabled(); }));
    EXPECT_EQ(p->favNumberLabel()->text(), "3");
    EXPECT_EQ(p->favButton()->currentImage().name(), "player_disfav.png");
    EXPECT_EQ(p->heartView(), nullptr);
    EXPECT_EQ(toast(), ContextError::errorString(20003));
    EXPECT_FALSE(LikedTable::load().contains("501"));
}

TEST_F(PlayerActionsTest, ShareTargetsCarryPlatformAndSceneAndTheLinkCarriesTheScrambledWork) {
    struct Case {
        bool video;
        QList<int> tags;
    };
    for (const Case &c : {Case{false, {0x40000, 0x40001, 0x10101, 3, 4, 5}}, Case{true, {0x40400, 0x40401, 0x10101, 3, 4, 5}}}) {
        QList<int> tags;
        for (const auto &t : WorkShare::targets(c.video))
            tags << t.tag;
        EXPECT_EQ(tags, c.tags) << c.video;
    }
    EXPECT_EQ(WorkShare::targets(false).first().title, "微信朋友");
    EXPECT_EQ(WorkShare::weChatKeyPath(0), "wx_friend.fanchang.url");
    EXPECT_EQ(WorkShare::weChatKeyPath(0x400), "wx_friends.fanchang.url");   // a video chat share
    EXPECT_EQ(WorkShare::weChatKeyPath(1), "wx_friends.fanchang.url");

    SNSContent templates;
    templates.snsObjDict = fnd::Value{{"qq", fnd::Value{{"fanchang", fnd::Value{{"url", QString("http://share.test/w")}}}}}};
    const QString link = WorkShare::shareLink(templates, "qq.fanchang.url", "501", 1);
    ASSERT_TRUE(link.startsWith("http://share.test/w?")) << link.toStdString();
    const QString scrambled = custom::base64EncodeXOR("fcid=501&type=qq_login");
    EXPECT_TRUE(link.contains("Sonvela=" + QString::fromLatin1(QUrl::toPercentEncoding(scrambled)))) << link.toStdString();
    EXPECT_TRUE(link.contains("market="));
    EXPECT_EQ(WorkShare::shareParameter("501", 4), custom::base64EncodeXOR("fcid=501&type=weixin"));
    EXPECT_TRUE(WorkShare::shareLink(templates, "nothing.here", "501", 1).isEmpty() ||
                !templates.valueForKeyPath("nothing.here").toString().isEmpty());
}

TEST_F(PlayerActionsTest, QQAndWeChatShareOnlyWithTheirClientAndLogTheShare) {
    fnd::Scheduler::instance().useTestClock();
    PlayerViewController *p = openOn(post("1001", "501"));
    p->showShareView();
    ASSERT_TRUE(p->menuBar());
    p->clickAction(0x10101);
    EXPECT_NE(toast(), "您还没有安装QQ");   // half a second later
    advance(0.6);
    EXPECT_EQ(toast(), "您还没有安装QQ");
    EXPECT_EQ(SNSScript::calls().count(), 0);
    EXPECT_EQ(count("content.log.sharelog"), 0);

    SNSScript::setInstalled(4, true);
    p->clickAction(0x40001);
    ASSERT_TRUE(waitUntil([&] { return count("content.log.sharelog") == 1; }));
    const fnd::Value calls = SNSScript::calls();
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(calls.items().front().value("platform").toInt64(), 4);
    EXPECT_EQ(calls.items().front().value("call").toString(), "sendToApp");
}

TEST_F(PlayerActionsTest, TheOtherTargetsOpenTheComposerAfterLogin) {
    PlayerViewController *p = openOn(post("1001", "501"));
    p->clickAction(3);   // anonymous: the login screen, nothing else
    EXPECT_TRUE(pushedName().contains("Login")) << pushedName().toStdString();

    loginAs("7");
    struct Case {
        int tag;
        const char *preset;
    };
    for (const Case &c : {Case{3, "sinaWeiboEnable"}, Case{4, "sinaWeiboEnable"}, Case{5, "NOEnable"}}) {
        p->clickAction(c.tag);
        EXPECT_EQ(pushedName(), "PostMessageViewController");
        const fnd::Value setup = pushedSetup();
        EXPECT_EQ(setup.value("type").toInt64(), 1);
        EXPECT_EQ(setup.value("title").toString(), "转发歌曲");
        EXPECT_EQ(setup.value("weiboId").toString(), "1001");
        EXPECT_TRUE(setup.value(QString::fromLatin1(c.preset)).toBool()) << c.tag;
        EXPECT_EQ(setup.value("outsideWeibo").value("fcid").toString(), "501");
    }
}

TEST_F(PlayerActionsTest, FollowThenChatWithTheSinger) {
    reply("content.user.relationship", R"({"result":{"follow":"0","followby":"0"}})");
    loginAs("7");
    PlayerViewController *p = openOn(post("1001", "501"));
    // The author's page beside the player asks for the same relationship once its post has
    // loaded, so the server may have seen two by now; the player's own answer dies with its
    // model when the follow replaces it.
    ASSERT_TRUE(waitUntil([&] { return count("content.user.relationship") >= 1; }));
    p->onFocusBtnClicked();
    ASSERT_TRUE(waitUntil([&] { return p->isFollowed(); }));
    EXPECT_EQ(count("content.user.follownew"), 1);
    EXPECT_EQ(p->focusButton()->currentBackgroundImage().name(), "player_private@2x");
    p->onFocusBtnClicked();
    EXPECT_EQ(pushedName(), "NewChatViewController");
    EXPECT_EQ(pushedSetup().value("privateMessageFromID").toString(), "42");
    EXPECT_EQ(count("content.user.follownew"), 1);
}

TEST_F(PlayerActionsTest, SingCaptionsFollowTheDownloadState) {
    struct Case {
        int state;
        bool chorus;
        float progress;
        const char *caption;
    };
    for (const Case &c : {Case{0, false, 0, "我要唱"}, Case{0, true, 0, "要合唱"}, Case{1, false, 0.426f, "下载中42%"},
                          Case{1, true, 1.0f, "下载中100%"}, Case{2, false, 0, "续传"}, Case{2, true, 0, "续传"},
                          Case{3, false, 0, "去唱"}, Case{3, true, 0, "去合唱"}})
        EXPECT_EQ(PlayerViewController::singCaption(c.state, c.chorus, c.progress), QString::fromUtf8(c.caption));
}

TEST_F(PlayerActionsTest, AChorusSingsOverTheInvitationsRecording) {
    // The chorus source's address is held back: the record is checked as the page makes it,
    // then as the server's answer completes it.
    std::shared_ptr<pt::ReplyGate> gate = holdChorusSource("88");
    auto invitation = post("3001", "88", "邀请人");
    invitation->setIsInvited(true);
    invitation->setFace("http://127.0.0.1:9/face.jpg");
    invitation->setFace_original("http://127.0.0.1:9/face_o.jpg");
    auto chorus = post("3002", "89", "合唱者");
    chorus->setCombinedBy(invitation);
    PlayerViewController *p = openOn(chorus);
    EXPECT_TRUE(p->isInvite());
    EXPECT_FALSE(p->isDeleted());
    Song *record = p->singRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->path(), "88.mp4");
    EXPECT_EQ(record->hash(), "88.mp4");
    EXPECT_EQ(record->type(), "mp4");
    EXPECT_EQ(record->fcid(), "88");
    EXPECT_EQ(record->singer(), "邀请人");
    EXPECT_EQ(record->singerPic_big(), "http://127.0.0.1:9/face_o.jpg");
    EXPECT_TRUE(record->isInvite());
    EXPECT_EQ(p->downloadPercent()->text(), "要合唱");
    EXPECT_EQ(container->titleLabel()->text(), "合唱者与邀请人");

    gate->open();
    // The answer is parsed on a worker: the record is whole once its request has ended.
    ASSERT_TRUE(waitUntil([&] { return p->singRecord() == record && !record->isInFlight(); }));
    EXPECT_EQ(record->size(), 2048);
    EXPECT_EQ(record->path(), "http://127.0.0.1:9/works/88.mp4");
    EXPECT_EQ(record->hash(), "88.mp4");

    // A deleted invitation refuses the chorus.
    auto gone = RequestObj::makeShared<WeiBo>();
    gone->setType(1);
    gone->setTotid("5");   // answers a post that is not there any more
    auto orphan = post("3003", "90", "孤单");
    orphan->setCombinedBy(gone);
    makeCurrent(orphan);
    p->readCurrentPlay();
    container->changePlayerTitle();
    EXPECT_TRUE(p->isDeleted());
    p->wantToSing();
    EXPECT_EQ(toast(), "该合唱邀请已被删除！");
    EXPECT_EQ(container->titleLabel()->text(), "孤单");
}

TEST_F(PlayerActionsTest, AChorusSourceAnswerForAnEarlierWorkNeverReachesTheCurrentRecord) {
    std::shared_ptr<pt::ReplyGate> gate = holdChorusSource("88");
    auto first = post("3001", "88", "邀请人");
    first->setIsInvited(true);
    PlayerViewController *p = openOn(first);
    ASSERT_TRUE(waitUntil([&] { return gate->reached(); }));

    // The listener moves on while the first work's answer is still on its way.
    auto second = post("3101", "77", "另一位");
    second->setIsInvited(true);
    makeCurrent(second);
    p->readCurrentPlay();
    Song *record = p->singRecord();
    ASSERT_TRUE(record);
    ASSERT_TRUE(waitUntil([&] { return !record->isInFlight(); }));
    EXPECT_EQ(record->size(), 2048);
    EXPECT_EQ(record->path(), "http://127.0.0.1:9/works/77.mp4");

    const int answered = gate->answered();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return gate->answered() > answered; }));
    // The earlier answer is on the wire: a few rounds of the event loop deliver it if anyone
    // still listens.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(p->singRecord(), record);
    EXPECT_EQ(record->fcid(), "77");
    EXPECT_EQ(record->path(), "http://127.0.0.1:9/works/77.mp4");
    EXPECT_EQ(p->downloadPercent()->text(), "要合唱");
}

TEST_F(PlayerActionsTest, TheSingEntryRefusesAPhoneSongAndRetriesBeforeTheDetailReply) {
    auto phone = post("4001", "91");
    phone->setBzid("-1");
    PlayerViewController *p = openOn(phone);
    p->wantToSing();
    EXPECT_EQ(toast(), "作者手机伴奏 无法下载");

    // The accompaniment's detail has not answered yet: the tap asks again.
    server->setRoute("*", "/api/content/common/banzou_detail", [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.delayMs = 400;
        r.body = R"({"result":{"bzid":"123","name":"x","type":"mp3","path":"/static/banzou/123.mp3","size":"0"}})";
        return r;
    });
    iVelum::resetShared();
    makeCurrent(post("4002", "92"));
    p->readCurrentPlay();
    const int before = count("content.common.banzou_detail");
    p->wantToSing();
    EXPECT_EQ(toast(), "下载失败，请重试！");
    ASSERT_TRUE(waitUntil([&] { return count("content.common.banzou_detail") > before; }));
}

TEST_F(PlayerActionsTest, ADownloadedAccompanimentOpensTheSoloSheet) {
    auto song = RequestObj::makeShared<Song>();
    song->setUid("123");
    song->setType("mp3");
    const QString local = FileDownloadManager::sharedManager()->localPathofItem(PlayItems::fromSong(song));
    ASSERT_TRUE(fnd::files::writeAtomically(local, "mp3 bytes"));
    PlayerViewController *p = openOn(post("1001", "501"));
    EXPECT_EQ(p->downloadPercent()->text(), "去唱");
    EXPECT_TRUE(p->tryButton()->isEnabled());
    p->wantToSing();
    const QList<ui::ActionSheet *> sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->buttonTitleAtIndex(3), "取消");   // solo: video, audio, invitation, cancel
    KBaseViewController::lastPushed = nullptr;
    p->clickedButtonAtIndex(sheets.first(), 1);   // audio solo: the recording screen
    EXPECT_TRUE(KBaseViewController::lastPushed);
    EXPECT_NE(KBaseViewController::lastPushed.data(), container);
}

}  // namespace

// A page whose requests were cancelled while it was away (a memory warning off screen) hears its
// lyric view again once it is back: the lyric taps still switch the page.
TEST_F(PlayerActionsTest, TheLyricViewSpeaksToThePageAgainWhenItComesBack) {
    PlayerViewController *p = openOn(post("1001", "501"));
    ASSERT_EQ(p->lyricView()->delegate(), static_cast<PlayerUIEventDelegate *>(p));
    p->cancelRequest();
    EXPECT_EQ(p->lyricView()->delegate(), nullptr);
    p->viewWillAppear(false);
    EXPECT_EQ(p->lyricView()->delegate(), static_cast<PlayerUIEventDelegate *>(p));
}
