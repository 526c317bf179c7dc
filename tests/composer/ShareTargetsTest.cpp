// The composer's share boxes: what shows checked, the prompts, the share messages and their
// links, the services' answers, the bookkeeping of shares in flight and the stored choices.

#include "ComposerTestEnv.h"

#include "AlertView.h"
#include "Button.h"
#include "Dispatch.h"
#include "Image.h"
#include "KNViewController.h"
#include "NotificationCenter.h"
#include "PostMessageShareTargets.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "SNSScript.h"
#include "UserDefaults.h"
#include "WeiBo.h"

using namespace composertest;

namespace {

// Plays the composer's share boxes against scripted services and reads back boxes, alerts, toasts
// and recorded calls. Platforms go by number: 1 is QQ zone, 2 Tencent Weibo, 3 Sina Weibo, 4
// WeChat and 6 Renren. Tokens and scripted answers are set before the tap or send that they
// affect. The repost tests then wait for the server write and for the shares in flight, which
// total() counts down to 0. The composer leaves about a second after no share is owed any more.
QString boxImage(PostMessageViewController *c, int platform) {
    return c->nib()->shareBox(platform)->backgroundImageForState(ui::ControlStateNormal).name();
}

// Decides how the scripted service of one platform answers. A later call replaces the answer,
// which lets one test fail a share and then let its retry through.
void reply(int platform, int kind) {
    SNSScriptReply r;
    r.kind = kind;
    SNSScript::setReply(platform, r);
}

}  // namespace

TEST_F(ComposerTest, RepostSharesToSinaAndQQZoneWithLinksBackToTheWork) {
    authorise(3);
    authorise(1);
    reply(3, SNSScriptReply::Ok);
    reply(1, SNSScriptReply::Ok);
    fnd::Value reposted = post("t2", "");
    // 777 shows up as the fcid of both links: they name the work of the source post t1, not the
    // repost t2 that is on screen.
    reposted.set("replyTo", post("t1", "777"));
    open(fnd::Value{{"type", 1}, {"preset", QString("setSinaWeiboEnable")}, {"outsideWeibo", reposted}});
    PostMessageShareTargets *share = composer->shareTargets();
    EXPECT_TRUE(share->isChecked(3));
    EXPECT_EQ(boxImage(composer, 3), "sendWeibo_sinaWeiboIcon_pressed");
    // A checked box lowers the text limit from 140 to 90; the prompt test sees it go back up after
    // an uncheck.
    EXPECT_EQ(composer->contentLength(), 90);
    composer->nib()->m_btnCheckTeccentQQ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(share->isChecked(1));
    EXPECT_EQ(topAlert(), nullptr);   // authorised: no prompt
    setText(QStringLiteral("转给大家"));
    send();
    EXPECT_FALSE(composer->nib()->backButton->isEnabled());   // while the repost is written
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));

    const QList<fnd::Value> sina = calls("request", 3);
    ASSERT_EQ(sina.size(), 1);
    const QString status = sina[0].value("params").QVMStringForKey("status");
    // The status is the typed text, a colon and line break, the link, then the tail. Both ends are
    // asserted first, so that the cut below leaves exactly the link.
    const QString head = QStringLiteral("转给大家: \n");
    const QString tail = QStringLiteral(" ( #Sonvela# 制作)");
    ASSERT_TRUE(status.startsWith(head) && status.endsWith(tail)) << status.toStdString();
    const QString sinaLink = status.mid(head.size(), status.size() - head.size() - tail.size());
    EXPECT_TRUE(sinaLink.startsWith(QLatin1String(kSinaBase) + "?")) << sinaLink.toStdString();
    EXPECT_EQ(linkText(sinaLink), "fcid=777&type=sina");   // the source post's work

    const QList<fnd::Value> zone = calls("request", 1);
    ASSERT_EQ(zone.size(), 1);
    const fnd::Value z = zone[0].value("params");
    // Unlike Sina's status, the QQ zone comment is a fixed sentence around the singer's name; the
    // typed text is not in it.
    EXPECT_EQ(z.QVMStringForKey("comment"), "阿杰 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）");
    EXPECT_EQ(z.QVMStringForKey("title"), "阿杰 - 海阔天空");
    EXPECT_EQ(linkText(z.QVMStringForKey("url")), "fcid=777&type=qq_login");
    EXPECT_TRUE(z.QVMStringForKey("url").startsWith(QLatin1String(kQQZoneBase)));

    // The server hears of both shares.
    ASSERT_TRUE(waitFor([&] { return requests("/api/content/log/sharelog").size() == 2; }));
    QStringList dests;
    for (const auto &r : requests("/api/content/log/sharelog")) {
        // Logged under the source post, which the links name too.
        EXPECT_EQ(r.queryValue("tid"), "t1");
        dests << r.queryValue("dest");
    }
    // The two log requests may arrive in either order.
    dests.sort();
    EXPECT_EQ(dests, (QStringList{"QQ", "SINA"}));

    // Both answer: sent boxes, toasts, the back button, leaving a second later.
    ASSERT_TRUE(waitFor([&] { return share->total() == 0; }));
    EXPECT_TRUE(share->isSent(3));
    EXPECT_EQ(boxImage(composer, 3), "sendWeibo_sinaWeiboIcon_pressed_success");
    EXPECT_TRUE(toasts.contains("已分享到新浪微博"));
    EXPECT_TRUE(toasts.contains("已分享到QQ空间"));
    EXPECT_TRUE(composer->nib()->backButton->isEnabled());
    EXPECT_FALSE(share->isSpinning(3));
    step(1.1);
    EXPECT_FALSE(onStack());
}

TEST_F(ComposerTest, AFailedShareStaysCheckedAndOnlyItIsSentAgain) {
    authorise(3);
    authorise(2);
    reply(3, SNSScriptReply::Fail);
    reply(2, SNSScriptReply::Ok);
    open(fnd::Value{{"type", 1}, {"preset", QString("setQQWeiboeEnable")}, {"outsideWeibo", post("t1")}});
    PostMessageShareTargets *share = composer->shareTargets();
    // Tencent Weibo preset with both Weibo tokens valid: both Weibo boxes, never QQ zone.
    EXPECT_TRUE(share->isChecked(2));
    EXPECT_TRUE(share->isChecked(3));
    EXPECT_FALSE(share->isChecked(1));
    send();
    // total() falls for a failed share too, so isSent below has to tell the two outcomes apart.
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended() && share->total() == 0; }));
    EXPECT_TRUE(share->isSent(2));
    EXPECT_FALSE(share->isSent(3));
    EXPECT_TRUE(share->isChecked(3));
    EXPECT_EQ(boxImage(composer, 3), "sendWeibo_sinaWeiboIcon_pressed_error");
    EXPECT_TRUE(toasts.contains("分享到新浪微博失败"));
    step(1.5);
    EXPECT_TRUE(onStack());   // a share is still owed

    // A sent box ignores taps; the next send retries Sina only, without a second write.
    composer->nib()->m_btnCheckTencentWeibo->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(share->isChecked(2));
    reply(3, SNSScriptReply::Ok);
    send();
    ASSERT_TRUE(waitFor([&] { return share->isSent(3); }));
    // Counted over both sends: Tencent was asked once, Sina twice, and the repost was written in
    // the first send.
    EXPECT_EQ(calls("request", 2).size(), 1);
    EXPECT_EQ(calls("request", 3).size(), 2);
    EXPECT_EQ(requests("/api/content/weibo/new_forward").size(), 1);
    step(1.1);
    EXPECT_FALSE(onStack());
}

TEST_F(ComposerTest, AuthorisationPromptsAndTheirAnswers) {
    open(fnd::Value{{"type", 2}, {"outsideWeibo", post("t1")}});
    PostMessageShareTargets *share = composer->shareTargets();
    // Sina without a token: the prompt; cancel unchecks.
    composer->nib()->m_btnCheckBtnSinaWeibo->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The box counts as checked while the prompt is still open, so the limit drops at once.
    EXPECT_EQ(composer->contentLength(), 90);
    ui::AlertView *alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 10001);
    EXPECT_EQ(alert->title(), "提醒");
    EXPECT_EQ(alert->message(), "“新浪微博”还没有获得授权哦，现在去授权？");
    EXPECT_EQ(alertButtons(alert), (QStringList{"取消", "授权"}));
    // The index follows the button list above: 0 is cancel, 1 is authorise.
    tapAlert(0);
    EXPECT_FALSE(share->isChecked(3));
    EXPECT_EQ(composer->contentLength(), 140);

    // "授权" signs in; the stand-in refuses, which unchecks and resets the shares in flight.
    composer->nib()->m_btnCheckBtnSinaWeibo->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    tapAlert(1);
    EXPECT_EQ(calls("authorize", 3).size(), 1);
    // The refusal comes back later, so the uncheck is waited for.
    ASSERT_TRUE(waitFor([&] { return !share->isChecked(3); }));
    EXPECT_EQ(share->total(), 0);
    EXPECT_TRUE(toasts.contains("新浪微博授权失败，请重新授权"));
    EXPECT_TRUE(composer->nib()->backButton->isEnabled());

    // Renren: a tap on a checked box changes nothing.
    composer->nib()->m_btnCheckRenren->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), "“人人”还没有获得授权哦，现在去授权？");
    composer->nib()->m_btnCheckRenren->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(share->isChecked(6));
    tapAlert(0);
    EXPECT_FALSE(share->isChecked(6));

    // Sending with a checked box whose token is missing signs in and writes nothing.
    share->setChecked(2, true);
    setText(QStringLiteral("好"));
    send();
    // The sign-in goes out instead of the comment; the queue is run before the check so that a
    // delayed write would be seen.
    EXPECT_EQ(calls("authorize", 2).size(), 1);
    fnd::drainMainQueue();
    EXPECT_TRUE(requests("/api/content/weibo/new_comment").isEmpty());
}

TEST_F(ComposerTest, WeChatPromptWithAndWithoutTheApp) {
    open(fnd::Value{{"type", 1}, {"outsideWeibo", post("t1")}});
    PostMessageShareTargets *share = composer->shareTargets();
    composer->nib()->m_btnCheckTeccentWX->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui::AlertView *alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 10004);
    EXPECT_EQ(alert->message(), "您没有安装微信");
    // Without the app there is nothing to choose, so the list has cancel alone.
    EXPECT_EQ(alertButtons(alert), QStringList{"取消"});
    tapAlert(0);
    EXPECT_FALSE(share->isChecked(4));

    // With WeChat: the moments choice shares the existing post at once.
    SNSScript::setInstalled(4, true);
    composer->nib()->m_btnCheckTeccentWX->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(alertButtons(topAlert()), (QStringList{"取消", "发给微信好友", "分享到微信朋友圈"}));
    // Button 2 is the moments choice, which becomes scene 1.
    tapAlert(2);
    EXPECT_EQ(share->wxScene(), 1);
    const QList<fnd::Value> sent = calls("sendToApp", 4);
    ASSERT_EQ(sent.size(), 1);
    const fnd::Value params = sent[0].value("params");
    EXPECT_EQ(params.integerForKey("scene"), 1);
    const QString musicUrl = params.value("message").value("mediaObject").QVMStringForKey("musicUrl");
    EXPECT_TRUE(musicUrl.startsWith(QLatin1String(kWxMomentsBase))) << musicUrl.toStdString();
    EXPECT_EQ(linkText(musicUrl), "fcid=777&type=weixin");
    EXPECT_EQ(params.value("message").QVMStringForKey("description"), "第一次唱");
    // The share went out from the prompt alone, without a send(), so no repost was written.
    EXPECT_TRUE(requests("/api/content/weibo/new_forward").isEmpty());

    // WeChat's answer, also after the composer was covered and shown again: sent (and logged).
    composer->atButtonPressed();
    // The composer is uncovered again; its listener for WeChat's answer must have lived through
    // being covered.
    nav->popViewControllerAnimated(false);
    fnd::NotificationCenter::defaultCenter().post("notif_wx_resp", nullptr, fnd::Value{{"result", true}});
    EXPECT_TRUE(share->isSent(4));
    EXPECT_EQ(boxImage(composer, 4), "sendWeibo_WX_Icon_pressed_success");
    // The log request reaches the server in its own time, after the box has changed.
    ASSERT_TRUE(waitFor([&] {
        for (const fnd::Value &l : snsLogs())
            if (l.QVMStringForKey("type") == "weixin" && l.QVMStringForKey("success") == "yes")
                return true;
        return false;
    }));
}

TEST_F(ComposerTest, LeavingStoresWhichBoxesTheUserSwitchedOff) {
    authorise(3);
    open(fnd::Value{{"type", 1}, {"preset", QString("setSinaWeiboEnable")}, {"outsideWeibo", post("t1")}});
    composer->back();
    // Lets the leave that back() started finish before the stack and the stored record are read.
    fnd::drainMainQueue();
    EXPECT_FALSE(onStack());
    const fnd::Value record = fnd::UserDefaults::standard().objectForKey("recordInfo");
    // The record is inverted: true means switched off. Sina was preset and stays on, so it reads
    // false; the four boxes that were not checked read true.
    EXPECT_FALSE(record.boolForKey("sinaWeibo"));
    EXPECT_TRUE(record.boolForKey("qqWeibo"));
    EXPECT_TRUE(record.boolForKey("qq"));
    EXPECT_TRUE(record.boolForKey("wx"));
    EXPECT_TRUE(record.boolForKey("renren"));
}
