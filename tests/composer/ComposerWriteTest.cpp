// The server writes of the composer: comments (the reply count and the commented marks),
// reposts with the extra box, chorus collects, failures, and nothing written twice.

#include "ComposerTestEnv.h"

#include "ApiTestSupport.h"
#include "Button.h"
#include "Dispatch.h"
#include "Files.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "Value.h"
#include "WeiBo.h"

using namespace composertest;

// Drives a composer through its sends and compares what it shows with what the test server
// recorded. The type in the setup dictionary picks the write: 1 for a repost, 2 for a comment, 7
// for a chorus collect, and a repost whose extra box is ticked goes out as type 3. A test opens
// the composer, sends, waits for isHostSended or a failure toast, and then counts the requests to
// a path. Those counts add up until the server's list is cleared, so a refused attempt still
// counts beside its resend.
TEST_F(ComposerTest, CommentRaisesTheReplyCountMarksThePostAndLeaves) {
    fnd::Value reposted = post("t2");
    reposted.set("replyTo", post("t1"));
    // In the second case the post on screen is t2, a repost of t1. weiboId sends the comment to
    // t1, so totid and the raised count belong to t1, while the commented mark is stored under t2.
    const struct {
        const char *name;
        fnd::Value target;
        const char *weiboId;
        const char *countedTid;
    } cases[] = {{"the post itself", post("t1"), "", "t1"}, {"its source", reposted, "t1", "t1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        open(fnd::Value{{"type", 2}, {"weiboId", QString(c.weiboId)}, {"outsideWeibo", c.target}});
        setText(QStringLiteral("唱得真好"));
        send();
        EXPECT_TRUE(composer->isProgressBoxShown());
        ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
        const auto sent = requests("/api/content/weibo/new_comment");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].queryValue("totid"), "t1");
        EXPECT_EQ(sent[0].formValue("content"), "唱得真好");
        EXPECT_FALSE(composer->isProgressBoxShown());
        EXPECT_EQ(toasts.last(), "发布成功");
        WeiBo *counted = composer->outsideWeibo()->tid() == QLatin1String(c.countedTid) ? composer->outsideWeibo().get()
                                                                                          : composer->outsideWeibo()->replyTo().get();
        // The count is 5 before the comment, as the failed write below shows by leaving it at 5.
        EXPECT_EQ(counted->replys(), "6");
        const fnd::Value marks = fnd::Value::fromPlist(fnd::files::readAll(PostMessageViewController::commentPlistPath()));
        EXPECT_TRUE(marks.contains(composer->outsideWeibo()->tid()));
        // Brackets the leave at about one second: still there after 0.9, gone after 1.1 in total.
        step(0.9);
        EXPECT_TRUE(onStack());
        step(0.2);
        EXPECT_FALSE(onStack());
        close();
    }
}

TEST_F(ComposerTest, RepostWithTheExtraBoxAlsoCommentsAndIsNotSentTwice) {
    open(fnd::Value{{"type", 1}, {"outsideWeibo", post("t1")}});
    // Despite its name this call toggles the extra box; a second call unticks it again.
    composer->isComment();
    EXPECT_TRUE(composer->nib()->isCommentButton->isSelected());
    send();
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
    // One combined request carries both the repost and the comment, so the plain repost path has
    // to stay untouched.
    EXPECT_EQ(requests("/api/content/weibo/new_comment_forward").size(), 1);
    EXPECT_EQ(requests("/api/content/weibo/new_comment_forward").front().queryValue("totid"), "t1");
    EXPECT_TRUE(requests("/api/content/weibo/new_forward").isEmpty());
    EXPECT_EQ(composer->type(), 3);
    // A second tap before the composer has gone: no second write.
    send();
    EXPECT_EQ(toasts.last(), "请不要重复发送");
    // Runs what the second tap may have queued, so that a late write would show in the count.
    fnd::drainMainQueue();
    EXPECT_EQ(requests("/api/content/weibo/new_comment_forward").size(), 1);
}

TEST_F(ComposerTest, AResendAfterAFailedRepostFollowsTheBoxAsItIsNow) {
    server->setJson("/api/content/weibo/new_comment_forward", R"({"error":"too fast","code":"1018"})");
    open(fnd::Value{{"type", 1}, {"outsideWeibo", post("t1")}});
    composer->isComment();   // ticked: the repost also comments
    send();
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty() && toasts.last().startsWith("发送失败"); }));
    EXPECT_EQ(requests("/api/content/weibo/new_comment_forward").size(), 1);
    // Longer than the one-second leave that follows a success: the composer must still be there
    // for the resend.
    step(1.6);
    // Unticked before the resend: a plain repost, no comment.
    composer->isComment();
    EXPECT_FALSE(composer->nib()->isCommentButton->isSelected());
    send();
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
    EXPECT_EQ(requests("/api/content/weibo/new_forward").size(), 1);
    // This one is the failed first attempt; the resend added none here.
    EXPECT_EQ(requests("/api/content/weibo/new_comment_forward").size(), 1);
    // Worked out anew at the resend: 1 without the tick, where the ticked repost in the test above
    // ended as 3.
    EXPECT_EQ(composer->type(), 1);
}

TEST_F(ComposerTest, ASecondTapWhileTheWriteIsUnderWayWritesOnce) {
    // The late answer keeps the first write open while the second tap comes in. With a quick one
    // the tap could meet the already sent state, which the extra box test covers.
    server->setRoute("POST", "/api/content/weibo/new_forward", sv::test::answerLate(R"({"result":"ok"})", 300));
    open(fnd::Value{{"type", 1}, {"outsideWeibo", post("t1")}});
    send();
    send();
    EXPECT_FALSE(composer->nib()->backButton->isEnabled());
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
    EXPECT_EQ(requests("/api/content/weibo/new_forward").size(), 1);
}

TEST_F(ComposerTest, AFailedWriteSaysWhyLogsItAndKeepsTheText) {
    server->setJson("/api/content/weibo/new_comment", R"({"error":"too fast","code":"1018"})");
    open(fnd::Value{{"type", 2}, {"outsideWeibo", post("t1")}});
    setText(QStringLiteral("好听"));
    send();
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty() && toasts.last().startsWith("发送失败"); }));
    EXPECT_FALSE(composer->isHostSended());
    EXPECT_FALSE(composer->isProgressBoxShown());
    EXPECT_TRUE(composer->nib()->backButton->isEnabled());
    EXPECT_EQ(composer->nib()->m_textView->text(), "好听");
    EXPECT_EQ(composer->outsideWeibo()->replys(), "5");
    // The log entry may reach the server after the toast shows, so it has its own wait.
    ASSERT_TRUE(waitFor([&] { return !snsLogs().isEmpty(); }));
    const fnd::Value log = snsLogs().last();
    EXPECT_EQ(log.QVMStringForKey("type"), "localWeibo");
    EXPECT_EQ(log.QVMStringForKey("success"), "no");
    EXPECT_EQ(toasts.last(), QStringLiteral("发送失败: %1").arg(log.QVMStringForKey("info")));
    step(1.6);
    EXPECT_TRUE(onStack());
    // The comment can be written again.
    server->setJson("/api/content/weibo/new_comment", R"({"result":"ok"})");
    send();
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
    // The refused attempt and the one that went through.
    EXPECT_EQ(requests("/api/content/weibo/new_comment").size(), 2);
}

TEST_F(ComposerTest, ChorusCollectCarriesTheWorkId) {
    open(fnd::Value{{"type", 7}, {"fcid", QString("9001")}, {"outsideWeibo", post("t1")}});
    send();
    ASSERT_TRUE(waitFor([&] { return composer->isHostSended(); }));
    const auto sent = requests("/api/content/weibo/collect/chorus");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("fcid"), "9001");
    // No text was typed, so this is the text the composer filled in for a chorus.
    EXPECT_EQ(sent[0].formValue("content"), "快来听阿杰和我唱的《第一次唱》吧！");
}
