// The post detail page against the devserver: the header of each kind of post, the tab counts,
// the two lists with their own offsets and pages, the reply box and its targets, the report
// flow, and a reply for a post the page no longer shows. PNGs go to build/test-artifacts.

#include "FeedTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "GrowingTextView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "NavigationController.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PostRowText.h"
#include "Screenshot.h"
#include "TextField.h"
#include "UiTestSupport.h"
#include "UserInfoTableView.h"
#include "UserInfoViewController.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"
#include "WeiboCellComment.h"

#include "ParseQueue.h"

#include <QThread>

#include <atomic>

using ft::post;
using ft::work;

namespace {

// Builds a list answer in the server's form. Each tid is the prefix followed by the row index, so
// commentsJson("20", 3) gives rows 200, 201 and 202 from users 90, 91 and 92. The total always
// equals the number of rows. The key names the array, "comments" or "forwards", which is how one
// helper feeds both tabs.
QByteArray commentsJson(const QString &prefix, int count, const QString &totid = "1001", const QString &key = "comments") {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral(R"({"tid":"%1%2","uid":"9%2","nickname":"听众%2","type":"reply","totid":"%3","content":"评论%2","addtime":"1369060200","gender":"1","level":"2"})")
                     .arg(prefix)
                     .arg(i)
                     .arg(totid);
    // The two-argument arg() fills %2 and %3 in one pass, so a percent sign inside the joined rows
    // cannot be taken for a placeholder.
    return QStringLiteral(R"({"result":{"total":"%1","%3":[%2]}})").arg(count).arg(items.join(','), key).toUtf8();
}

// Fixture for the page and its navigation controller. A test normally calls open(), then loaded()
// before it reads rows, because opening the page does not wait for the server. A new fixture
// object is made for each test, so page and nav start out null. Only nav is deleted here; page is
// a borrowed pointer and is not to be used after that.
class DetailPageTest : public ft::FeedTest {
protected:
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave a sheet or an alert open. The visible
        // ones are listed statically, so a leftover would be counted by the next test that expects
        // exactly one. They are closed through their cancel button, without animation.
        for (auto *s : ui::ActionSheet::visibleSheets())
            s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
        for (auto *a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
        // The screens go before the base fixture is torn down, and while the window member still
        // exists, since members are destroyed only after TearDown.
        delete nav;
        nav = nullptr;
        ft::FeedTest::TearDown();
    }
    // Makes the post the sole entry of the shared play list. The page is given no post directly:
    // it takes the playing one when it opens or refreshes, so play() followed by refresh() is how
    // a test moves it to another post.
    void play(const std::shared_ptr<WeiBo> &w) { PlayList::defaultPlayList()->replaceByList(0, {PlayItems::fromWeiBo(w)}); }
    // play() has to come first, because the page is constructed without a post. The layout flush
    // at the end lets a caller read positions and sizes at once; the lists may still be loading.
    UserInfoViewController *open(const std::shared_ptr<WeiBo> &w) {
        play(w);
        page = new UserInfoViewController;
        nav = new ui::NavigationController(page);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        return page;
    }
    // Waits for an idle page and an exact row count together. Idleness alone could be seen before
    // a load has begun, and the count alone could match while another load is still running. Tab 0
    // is the comments, any other value the forwards.
    bool loaded(int tab, size_t rows) {
        return waitFor([&] { return !page->isLoading() && (tab == 0 ? page->replyRows() : page->forwardRows()).size() == rows; });
    }
    uitest::ShownWindow window;
    UserInfoViewController *page = nullptr;
    ui::NavigationController *nav = nullptr;
};

}  // namespace

// Two answers feed this page: the comment list and the post read again. They arrive separately, so
// the test waits for one result of each before it checks the labels.
TEST_F(DetailPageTest, OpensOnThePlayingPostWithItsCommentsAndCounts) {
    reply("content.weibo.topic_comments", commentsJson("20", 3));
    auto w = work("1001", "歌手");
    w->setReal_content("第一次唱这首歌，请大家多多指教");
    // Differs on purpose from the "3" the server gives below, so the label reading 3 proves that
    // the server's count replaced the local one.
    w->setReplys("1");
    w->setFace(server().baseUrl() + "/static/gone.png");   // a dead picture address
    // The page re-reads the post: the counts follow the server.
    reply("content.weibo.show", R"({"result":{"tid":"1001","uid":"42","nickname":"歌手","replys":"3","listened_count":"1024"}})");
    open(w);
    ASSERT_TRUE(loaded(0, 3));
    // The listen count comes only from the re-read post, so once it shows, the other counts of
    // that answer can be checked too.
    ASSERT_TRUE(waitFor([&] { return page->listenCountLabel()->text() == "1024"; }));
    EXPECT_EQ(last("content.weibo.topic_comments").queryValue("id"), "1001");
    // The same object, not a copy: the re-read updates the post in place, and later tests change
    // the post through their own pointer.
    EXPECT_EQ(page->weibo(), w.get());
    EXPECT_EQ(page->user2NameLabel()->text(), "歌手");
    EXPECT_FALSE(page->user2NameLabel()->isHidden());
    EXPECT_TRUE(page->hasSingView()->isHidden());
    EXPECT_EQ(page->replyCountLabel()->text(), "评论：3");
    EXPECT_EQ(page->forwardCountLabel()->text(), "转发：0");   // missing counts read "0"
    EXPECT_EQ(page->listenCountLabel()->text(), "1024");
    // The label is aligned to the right: its right edge lies 5 points inside the page, whatever
    // the width of the number.
    EXPECT_DOUBLE_EQ(page->listenCountLabel()->x() + page->listenCountLabel()->width(), page->view()->width() - 5);
    // The posts sit in section 1 of the table, which is why rows are fetched with
    // IndexPath::make(row, 1). Table type 6 goes with the comments tab and type 7 with the
    // forwards.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(page->tableView()->type(), 6);
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.show") > 0; }));
    EXPECT_FALSE(page->userHeadImageView()->hasImage());   // the face stays the default picture
    ui::Screenshot::save(window.window, ft::artifact("detail_page.png"));
}

// No post is played here. The handlers are called directly to show that each copes with a null
// post.
TEST_F(DetailPageTest, WithoutAPostThePageStaysEmptyAndAsksNothing) {
    page = new UserInfoViewController;
    nav = new ui::NavigationController(page);
    window->setRootViewController(nav);
    ui::View::flushLayouts();
    page->onReplyBtnClicked();
    page->onForwardBtnClicked();
    page->sendComment();
    // Gives a stray request the time to reach the server; without it the count of 0 below could
    // pass too early.
    settle();
    EXPECT_EQ(page->weibo(), nullptr);
    EXPECT_EQ(page->user2NameLabel()->text(), "");
    EXPECT_EQ(server().requests().size(), 0);
}

TEST_F(DetailPageTest, TabsWidenForLongCountsAndNeverNarrow) {
    auto w = work("1001", "歌手");
    w->setReplys("1");
    open(w);
    // No list answer is set in this test, so the one row comes from the fixture's default comment.
    ASSERT_TRUE(loaded(0, 1));
    const double replyWidth = page->replyBtn()->width(), forwardX = page->forwardBtn()->x();
    const double forwardWidth = page->forwardBtn()->width();
    w->setReplys("1234567890123");
    // Changing the post does not move the header by itself, so the layout is worked out again by
    // hand.
    page->ajustHeadView();
    const double grow = page->replyBtn()->width() - replyWidth;
    EXPECT_GT(grow, 0);
    // The label starts at 80 points and widens by as much as its button. If the tab grows by 30,
    // the label is 110 wide and the forward tab moves 30 to the right at its old width.
    EXPECT_DOUBLE_EQ(page->replyCountLabel()->width() - grow, 80);
    EXPECT_DOUBLE_EQ(page->forwardBtn()->x(), forwardX + grow);
    EXPECT_DOUBLE_EQ(page->forwardBtn()->width(), forwardWidth);
    EXPECT_DOUBLE_EQ(page->seperateImgView()->width(), page->replyBtn()->width());
    // The lower limit is the starting width, not the widest one reached: a short count brings both
    // tabs back to where they began, but no narrower.
    w->setReplys("7");
    page->ajustHeadView();
    EXPECT_DOUBLE_EQ(page->replyBtn()->width(), replyWidth);
    EXPECT_DOUBLE_EQ(page->forwardBtn()->x(), forwardX);
}

TEST_F(DetailPageTest, EachTabKeepsItsRowsAndOffsetAndAnEmptyTabLoadsItsFirstPage) {
    reply("content.weibo.topic_comments", commentsJson("30", 20));
    reply("content.weibo.topic_forwards", commentsJson("40", 2, "1001", "forwards"));
    open(work("1001", "歌手"));
    ASSERT_TRUE(loaded(0, 20));
    // Taken as a baseline, so that the return to this tab can be shown to send no further request.
    const int commentRequests = requestCount("content.weibo.topic_comments");
    page->tableView()->setContentOffset(QPointF(0, 40));   // the header still half shows

    page->onForwardBtnClicked();
    EXPECT_EQ(page->tableView()->type(), 7);
    EXPECT_EQ(page->tableView()->infoType(), 1);
    // Read straight after the tap, with no wait in between, so it shows the table as it is before
    // the forwards arrive.
    EXPECT_TRUE(page->tableView()->sourceData().empty());   // no comments under the forwards tab
    ASSERT_TRUE(loaded(1, 2));
    EXPECT_EQ(last("content.weibo.topic_forwards").queryValue("id"), "1001");
    EXPECT_EQ(page->tableView()->sourceData().size(), 2u);
    EXPECT_DOUBLE_EQ(page->seperateImgView()->x(), page->forwardBtn()->x());
    auto *forwardRow = static_cast<WeiboCellComment *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 1)));
    ASSERT_NE(forwardRow, nullptr);
    EXPECT_TRUE(forwardRow->commentButton()->isHidden());

    // Back with the header in view: the comments show at once, no request, and the header
    // stays where the forwards tab had it.
    const double headerPlace = page->tableView()->contentOffset().y();
    // The comments were kept while the other tab showed, so their 20 rows return without a load. A
    // tab asks the server on opening when it has no rows, as the forwards tab did above.
    page->onReplyBtnClicked();
    EXPECT_EQ(requestCount("content.weibo.topic_comments"), commentRequests);
    EXPECT_EQ(page->tableView()->sourceData().size(), 20u);
    EXPECT_DOUBLE_EQ(page->tableView()->contentOffset().y(), headerPlace);

    // With the header scrolled away, the other tab opens with the header still away.
    const double h = page->head1()->height();
    // The comments are now 200 points past the header. The forwards open at exactly h, the
    // smallest offset that hides the header, while h + 200 is saved for the comments. With a
    // header of 300 that makes 300 shown and 500 saved.
    page->tableView()->setContentOffset(QPointF(0, h + 200));
    page->onForwardBtnClicked();
    EXPECT_DOUBLE_EQ(page->tableView()->contentOffset().y(), h);
    EXPECT_DOUBLE_EQ(page->savedOffset(0).y(), h + 200);
}

TEST_F(DetailPageTest, TheHeaderShowsChorusInvitationAndDeletedPartner) {
    auto invite = work("1001", "邀请者");
    invite->setIsInvited(true);
    invite->setHcCount("5");
    open(invite);
    EXPECT_FALSE(page->user1NameLabel()->isHidden());
    EXPECT_TRUE(page->user2NameLabel()->isHidden());
    EXPECT_EQ(page->hechangNameLabel()->text(), "邀请");
    EXPECT_EQ(page->hasSingNumberLabel()->text(), "这首歌合唱过5次");
    EXPECT_FALSE(page->hasSingView()->isHidden());
    ui::Screenshot::save(window.window, ft::artifact("detail_page_invitation.png"));

    auto chorus = work("1002", "小明");
    // A partner whose post has an empty tid stands for a deleted one. The chorus keeps its place
    // in the header, with a grey label instead of a name.
    chorus->setCombinedBy(post("", "", ""));   // the partner's post is gone
    play(chorus);
    page->refresh();
    EXPECT_EQ(page->hechangNameLabel()->text(), "邀请已删除");
    EXPECT_EQ(page->hechangNameLabel()->textColor(), QColor(Qt::lightGray));
    EXPECT_EQ(page->hasSingNumberLabel()->text(), "这首歌合唱过0次");

    // Two more lines of text: the header grows by them and the chorus row moves down.
    const double headHeight = page->head1()->height(), rowY = page->hasSingView()->y();
    const double labelHeight = page->userDetailLabel()->height();
    auto longer = work("1003", "小明");
    longer->setCombinedBy(work("1004", "小红"));
    // Twelve times six characters makes 72, enough to wrap onto further lines.
    longer->setReal_content(QString("很长的一段话").repeated(12));
    play(longer);
    page->refresh();
    const double t = page->userDetailLabel()->height() - labelHeight;
    EXPECT_GT(t, 30);
    EXPECT_DOUBLE_EQ(page->head1()->height(), headHeight + t);
    EXPECT_DOUBLE_EQ(page->hasSingView()->y(), rowY + t);
}

TEST_F(DetailPageTest, TheReplyBoxSendsToTheChosenCommentThenToThePostAgain) {
    open(work("1001", "歌手"));
    ASSERT_TRUE(loaded(0, 1));
    // Anonymous: typing leads to the login screen instead.
    EXPECT_FALSE(page->growingTextViewShouldBeginEditing(page->commentTextView()));
    ASSERT_NE(KBaseViewController::lastPushed, nullptr);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "LoginViewController");
    // Takes the login screen off again, so the page is on top for the rest of the test.
    nav->popToRootViewControllerAnimated(false);

    loginAs("me");
    // The forwards tab is opened first; otherwise the check that typing switches to the comments
    // would pass without any switch.
    page->onForwardBtnClicked();
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_TRUE(page->growingTextViewShouldBeginEditing(page->commentTextView()));
    EXPECT_EQ(page->weiboListType(), 0);   // typing opens the comments tab

    page->commentTextView()->setText("");
    page->sendComment();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "请输入评论内容");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(requestCount("content.weibo.new_comment"), 0);

    // Selecting a row makes its comment the target of the next send. The fixture's comment has tid
    // 2001, so that is the totid expected below instead of the post's 1001.
    page->didSelectedObject(page->replyRows()[0].get());
    EXPECT_EQ(page->commentTextView()->placeholder(), "回复:歌手");   // the fixture's commenter
    page->commentTextView()->setText("谢谢");
    page->sendComment();
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.new_comment") == 1; }));
    EXPECT_EQ(last("content.weibo.new_comment").queryValue("totid"), "2001");
    EXPECT_EQ(last("content.weibo.new_comment").formValue("content"), "谢谢");
    // The request is counted when the server receives it, which is before the page has handled the
    // answer. The toast marks that moment, so the box is checked for being empty only after it.
    ASSERT_TRUE(waitFor([&] { return lastToast() == "发送成功"; }));
    EXPECT_EQ(page->commentTextView()->text(), "");

    page->commentTextView()->setText("   ");   // only spaces is still a text
    page->sendComment();
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.new_comment") == 2; }));
    // Back to the post's own id: the successful send dropped the chosen comment. Had the target
    // been kept, this would read 2001 again.
    EXPECT_EQ(last("content.weibo.new_comment").queryValue("totid"), "1001");
}

// A comment sent from the box shows in the list and its count at once: the list is read again
// once the server has taken it, so nobody sends it twice thinking it was lost.
TEST_F(DetailPageTest, ASentCommentShowsInTheListWithoutARefresh) {
    reply("content.weibo.topic_comments", commentsJson("20", 1));
    open(work("1001", "歌手"));
    ASSERT_TRUE(loaded(0, 1));
    loginAs("me");
    ASSERT_TRUE(page->growingTextViewShouldBeginEditing(page->commentTextView()));
    // From here the server holds the new comment as well, and counts it.
    reply("content.weibo.topic_comments", commentsJson("20", 2));
    reply("content.weibo.show", R"({"result":{"tid":"1001","uid":"42","nickname":"歌手","replys":"2"}})");
    // The baseline is taken just before the send. The check after it asks for more reads, not for
    // an exact number, so an additional read does not fail the test.
    const int reads = requestCount("content.weibo.topic_comments");
    page->commentTextView()->setText("好听");
    // A tap on the real button, so its wiring is tested along with the sending.
    uitest::tapView(page->sendButton());
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.new_comment") == 1; }));
    ASSERT_TRUE(waitFor([&] { return lastToast() == "发送成功"; }));
    EXPECT_TRUE(loaded(0, 2)) << "the list read again after the send";
    EXPECT_GT(requestCount("content.weibo.topic_comments"), reads);
    // The count follows the post, read again after the list.
    EXPECT_TRUE(waitFor([&] { return page->replyCountLabel()->text() == "评论：2"; }))
        << page->replyCountLabel()->text().toStdString();
}

TEST_F(DetailPageTest, TheInputGrowsUpwardFromOneToFourLines) {
    open(work("1001", "歌手"));
    ui::View *input = page->inputView();
    // The bottom edge is the fixed point: growing has to move the top edge up and leave y + height
    // unchanged, both when the text gets longer and when it is cleared.
    const double bottom = input->y() + input->height();
    const double oneLine = page->commentTextView()->height();
    page->commentTextView()->setText("一\n二\n三\n四\n五\n六");
    const double grown = page->commentTextView()->height();
    // Six lines of text must give well over one line of height; with a line of 30 points, more
    // than 75. Eight lines then give the same height, which shows that the limit was already
    // reached.
    EXPECT_GT(grown, oneLine * 2.5);
    EXPECT_DOUBLE_EQ(input->y() + input->height(), bottom);
    page->commentTextView()->setText("一\n二\n三\n四\n五\n六\n七\n八");
    EXPECT_DOUBLE_EQ(page->commentTextView()->height(), grown);   // four lines at most
    page->commentTextView()->setText("");
    EXPECT_DOUBLE_EQ(page->commentTextView()->height(), oneLine);
    EXPECT_DOUBLE_EQ(input->y() + input->height(), bottom);
}

TEST_F(DetailPageTest, AListAnswerForAPostNoLongerShownIsDropped) {
    // The first post's comments are held back until the page has moved to another post.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Both flags are shared and atomic because the handler runs on another thread than the test.
    // It holds its own references, so it can finish even if the test has returned early.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    server().setRoute("*", ft::FeedTest::pathFor("content.weibo.topic_comments"), [release, answered](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply out;
        if (r.queryValue("id") == "1001") {
            for (int i = 0; i < 2000 && !release->load(); ++i)   // at most 10 s, should the test fail early
                QThread::msleep(5);
            out.body = commentsJson("50", 5);
            answered->store(true);
        } else {
            // Other posts are answered at once, so the second post's list overtakes the one held
            // back.
            out.body = commentsJson("60", 2, "1002");
        }
        return out;
    });
    open(work("1001", "第一位"));
    play(work("1002", "第二位"));
    page->refresh();
    ASSERT_TRUE(loaded(0, 2));
    release->store(true);
    // The flag is set before the handler returns, so the answer may still be on its way. The first
    // settle() lets it arrive, waitUntilIdle() lets the parsing finish, and the second settle()
    // delivers the parsed result. Without these steps the checks could run before the late answer
    // had any chance to do harm.
    ASSERT_TRUE(waitFor([&] { return answered->load(); }));
    settle();
    ParseQueue::waitUntilIdle();
    settle();
    EXPECT_EQ(page->replyRows().size(), 2u);
    // Prefix "60" with index 0. The late answer would have shown five rows starting with tid 500.
    EXPECT_EQ(page->replyRows()[0]->tid(), "600");
    EXPECT_EQ(page->tableView()->sourceData().size(), 2u);
    EXPECT_EQ(page->user2NameLabel()->text(), "第二位");
}

TEST_F(DetailPageTest, ReportSendsTheChosenOrTypedReasonAndNothingForAnEmptyOne) {
    loginAs("me");
    open(work("1001", "歌手"));
    // Opens the report sheet and picks a reason by its title, so the order of the sheet's buttons
    // does not matter. An ASSERT inside a lambda leaves only the lambda, and the test itself goes
    // on.
    auto pickReason = [&](int reason) {
        page->onBottomBtnClicked(page->reportBtn());
        auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        int index = -1;
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
            if (sheets[0]->buttonTitleAtIndex(i) == UserInfoViewController::reportReasons().at(reason))
                index = i;
        sheets[0]->dismissWithClickedButtonIndex(index, false);
    };
    // Reason 5 is the one that asks for a typed text: its sheet button opens an alert with a
    // field, and button 1 of that alert submits.
    auto typeReason = [&](const QString &text) {
        pickReason(5);
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0]->title(), "举报原因");
        alerts[0]->textFieldAtIndex(0)->setText(text);
        alerts[0]->dismissWithClickedButtonIndex(1, false);   // "提交"
    };
    // The empty reason goes first, while the request count is still 0, so a wrongly sent report
    // would show at once.
    typeReason("");
    settle();
    EXPECT_EQ(requestCount("content.feedback.report"), 0);
    typeReason("盗用别人的作品");
    ASSERT_TRUE(waitFor([&] { return requestCount("content.feedback.report") == 1; }));
    EXPECT_EQ(last("content.feedback.report").queryValue("ReportReason"), "盗用别人的作品");
    EXPECT_EQ(lastToast(), "谢谢您提供的举报信息，我们会尽快处理");
    // A listed reason goes out as its own title, with nothing typed.
    pickReason(1);
    ASSERT_TRUE(waitFor([&] { return requestCount("content.feedback.report") == 2; }));
    EXPECT_EQ(last("content.feedback.report").queryValue("ReportReason"), "歌曲来源（引用原唱、非手机录制）");
}

TEST_F(DetailPageTest, TheComposerOpensInItsModeAndADeletedOriginBlocksIt) {
    auto w = work("1001", "歌手");
    open(w);
    // Reads what the last pushed screen was opened with. If there is no such screen it returns an
    // empty value, so the checks fail instead of following a null pointer.
    auto composerSetup = [] {
        auto *screen = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        return screen ? screen->screenSetup() : fnd::Value();
    };
    // Anonymous: the login screen first.
    page->onBottomBtnClicked(page->replyBottomBtn());
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "LoginViewController");
    nav->popToRootViewControllerAnimated(false);

    loginAs("me");
    // Type 2 is a comment and type 1 a forward. Only the forward may carry fcid, so its absence is
    // checked for the comment as well.
    struct Case {
        ui::Button *button;
        int type;
        QString title;
        bool fcid;
    } cases[] = {{page->replyBottomBtn(), 2, "发表评论", false}, {page->forwardBottomBtn(), 1, "转发歌曲", true}};
    for (const Case &c : cases) {
        page->onBottomBtnClicked(c.button);
        const fnd::Value setup = composerSetup();
        EXPECT_EQ(setup.integerForKey("type"), c.type);
        EXPECT_EQ(setup.QVMStringForKey("title"), c.title);
        EXPECT_EQ(setup.QVMStringForKey("weiboId"), "1001");
        EXPECT_EQ(setup.contains("fcid"), c.fcid);
        if (c.fcid) {
            EXPECT_EQ(setup.QVMStringForKey("fcid"), "fc1001");
        }
        // The post itself travels along as a nested value, in addition to its id.
        EXPECT_EQ(setup.value("outsideWeibo").QVMStringForKey("tid"), "1001");
        nav->popToRootViewControllerAnimated(false);
    }

    // A forward whose origin is gone: comment and forward say why and open nothing.
    auto gone = post("1005", "转发者", "原帖没了");
    // A forward that names an origin, totid 999, but has no origin post attached: this is how a
    // deleted origin looks to the page.
    gone->setType(1);
    gone->setTotid("999");
    // With the list empty, refresh() finds no playing post to put in place of the one given to
    // setWeibo(). The ASSERT below makes sure it stayed.
    PlayList::defaultPlayList()->replaceByList(0, {});   // a post the play list does not hold
    page->setWeibo(gone.get());
    page->refresh();
    ASSERT_EQ(page->weibo(), gone.get());
    // Cleared first, so a null pointer afterwards proves that no screen was pushed.
    KBaseViewController::lastPushed = nullptr;
    page->onBottomBtnClicked(page->replyBottomBtn());
    EXPECT_EQ(lastToast(), "原帖已被删除，不能评论");
    EXPECT_EQ(KBaseViewController::lastPushed, nullptr);
}

TEST_F(DetailPageTest, TheSummaryCountsFollowsFavouritesAndOpensTheComposer) {
    reply("content.user.relationship", R"({"result":{"source":{"following":"1","followed_by":"0"}}})");
    // The user's favourites, loaded when they sign in, do not hold the post yet.
    reply("content.user.myfavorite_topics_short", R"({"result":{"total":"0","topics":[]}})");
    auto w = work("1001", "歌手");
    w->setFavoriteCount("12");
    w->setReplys("3");
    w->setForwards("2");
    w->setFansCount("88");
    loginAs("me");
    open(w);
    EXPECT_EQ(page->favNumberLabel()->text(), "收藏12");
    EXPECT_EQ(page->commentNumberLabel()->text(), "评论3");
    EXPECT_EQ(page->forwardNumberLabel()->text(), "转发2");
    EXPECT_EQ(page->focusonNumberLabel()->text(), "88");
    EXPECT_EQ(requestCount("content.user.info"), 0);   // the post carries the fans count

    // The relation says the user follows the author: the follow button unfollows.
    ASSERT_TRUE(waitFor([&] { return page->isFollowed(); }));
    page->onBottomButtonClick(page->summaryButton(UserInfoViewController::FollowButton));
    ASSERT_TRUE(waitFor([&] { return !page->isFollowed(); }));
    EXPECT_EQ(requestCount("content.user.followdel"), 1);
    page->onBottomButtonClick(page->summaryButton(UserInfoViewController::FollowButton));
    ASSERT_TRUE(waitFor([&] { return page->isFollowed(); }));
    EXPECT_EQ(requestCount("content.user.follownew"), 1);
    // The follow cell shows its state without a picture over its "关注" and count.
    auto *follow = page->summaryButton(UserInfoViewController::FollowButton);
    EXPECT_TRUE(follow->isSelected());
    EXPECT_TRUE(follow->currentBackgroundImage().isNull());
    EXPECT_EQ(last("content.user.follownew").formValue("uid"), "u1001");

    // Favourite: sent once, the heart comes and goes, then a second tap says it is done.
    page->onBottomButtonClick(page->favButton());
    // The post's id among the favourites is what the second tap relies on: it brings the toast and
    // leaves the request count at 1.
    ASSERT_TRUE(waitFor([&] { return WeiBoList::favoritedIds().value_or(QStringList()).contains("1001"); }));
    EXPECT_EQ(requestCount("content.weibo.favorite"), 1);
    EXPECT_EQ(page->favouriteFocusView(), nullptr);
    page->onBottomButtonClick(page->favButton());
    EXPECT_EQ(lastToast(), "您已经收藏了");
    EXPECT_EQ(requestCount("content.weibo.favorite"), 1);

    // Comment and forward open the composer; the forward has no title and carries the chorus id.
    struct Case {
        int tag, type;
        QString title;
        bool fcid;
    };
    // Unlike the forward button of the bottom bar, this one opens the composer with an empty
    // title.
    for (const Case &c : {Case{UserInfoViewController::CommentButton, 2, "发表评论", false},
                          Case{UserInfoViewController::ForwardButton, 1, "", true}}) {
        KBaseViewController::lastPushed = nullptr;
        page->onBottomButtonClick(page->summaryButton(c.tag));
        auto *screen = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        ASSERT_TRUE(screen) << c.tag;
        EXPECT_EQ(screen->screenClassName(), "PostMessageViewController");
        const fnd::Value setup = screen->screenSetup();
        EXPECT_EQ(setup.integerForKey("type"), c.type);
        EXPECT_EQ(setup.QVMStringForKey("title"), c.title);
        EXPECT_EQ(setup.contains("fcid"), c.fcid);
        nav->popToRootViewControllerAnimated(false);
    }
    settle();
    // Back on the page, the comment button's spinner is gone.
    EXPECT_TRUE(page->summaryButton(UserInfoViewController::CommentButton)->subviews().size() <= 1);

    // The stored message goes out as a comment on the page's post.
    iVelum::resetShared();
    // This path does not use the reply box: setMessage() stores the text and sendMassage() posts
    // it as a comment.
    page->setMessage("唱得真好");
    page->sendMassage();
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.new_comment") == 1; }));
    const auto sent = last("content.weibo.new_comment");
    EXPECT_EQ(sent.formValue("content"), "唱得真好");
    ASSERT_TRUE(waitFor([&] { return lastToast() == "发送成功"; }));
}

TEST_F(DetailPageTest, TheSummaryRefusesWhatTheUserMayNotDo) {
    auto own = work("1001", "我");
    // The same id as the login below, which makes the user the author of the post and the follow
    // button a refusal.
    own->setUid("77");
    open(own);
    // A guest is told, then sent to the login screen.
    page->onBottomButtonClick(page->favButton());
    EXPECT_FALSE(lastToast().isEmpty());
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "LoginViewController");
    EXPECT_EQ(requestCount("content.weibo.favorite"), 0);
    nav->popToRootViewControllerAnimated(false);

    loginAs("77");
    iVelum::resetShared();
    page->onBottomButtonClick(page->summaryButton(UserInfoViewController::FollowButton));
    EXPECT_EQ(lastToast(), "您不能关注自己");

    auto gone = post("1005", "转发者", "原帖没了");
    gone->setType(1);
    gone->setTotid("999");
    PlayList::defaultPlayList()->replaceByList(0, {});
    page->setWeibo(gone.get());
    page->refresh();
    struct Case {
        int tag;
        const char *toast;
    };
    // Both buttons are blocked by the missing origin, but each names its own action in the toast:
    // commenting or sharing.
    for (const Case &c : {Case{UserInfoViewController::CommentButton, "原帖已被删除，不能评论"},
                          Case{UserInfoViewController::ForwardButton, "原帖已被删除，不能分享"}}) {
        KBaseViewController::lastPushed = nullptr;
        iVelum::resetShared();
        page->onBottomButtonClick(page->summaryButton(c.tag));
        EXPECT_EQ(lastToast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(KBaseViewController::lastPushed, nullptr);
    }
}

// The summary row's album cell reads "相册" with the author's photo count on one line, in line
// with "收藏0" and the others, as soon as the page shows the post (no tap needed).
TEST_F(DetailPageTest, TheAlbumShowsTheAuthorsPhotoCountInLineAndAMissingFansCountAsksTheProfile) {
    QString photos = QStringLiteral(R"({"result":{"images":[)");
    // The separator is empty for the first picture and a comma for the others, which keeps the
    // array valid JSON. Both uses of %2 take the same index, so picture 999 has pid "999".
    for (int i = 0; i < 1000; ++i)
        photos += QStringLiteral(R"(%1{"url":"http://127.0.0.1:9/dead/%2.jpg","pid":"%2"})").arg(i ? "," : "").arg(i);
    photos += QStringLiteral(R"(],"simages":[]}})");
    reply("content.album.user_album", photos.toUtf8());
    auto w = work("1001", "歌手");
    open(w);
    // This post has no fans count set, so the page asks for the author's profile, exactly once.
    // The earlier test sets the count and expects no such request.
    ASSERT_TRUE(waitFor([&] { return requestCount("content.user.info") == 1; }));
    ASSERT_TRUE(waitFor([&] { return page->numberOfPhotos() == 1000; }));
    EXPECT_EQ(last("content.album.user_album").queryValue("uid"), w->uid());
    ui::Label *album = page->photoNumberLabel();
    EXPECT_EQ(album->text(), "相册1000");
    EXPECT_DOUBLE_EQ(album->frame().y(), page->favNumberLabel()->frame().y());
    EXPECT_DOUBLE_EQ(album->frame().height(), page->favNumberLabel()->frame().height());
    // The word and its count are the cell's only text: nothing else sits above or below them.
    for (ui::View *v : album->superview()->subviews())
        if (auto *other = qobject_cast<ui::Label *>(v))
            EXPECT_EQ(other, album) << other->text().toStdString();
    ui::Screenshot::save(window.window, ft::artifact("detail_summary_album.png"));
    // Valid indexes run from 0 to 999. The two below lie just outside either end and must give an
    // empty string.
    EXPECT_EQ(page->photoAtIndex(999), "http://127.0.0.1:9/dead/999.jpg");
    EXPECT_TRUE(page->photoAtIndex(1000).isEmpty());
    EXPECT_TRUE(page->photoAtIndex(-1).isEmpty());

    // An empty album counts none.
    reply("content.album.user_album", R"({"result":{"images":[],"simages":[]}})");
    // Opening the album reads it from the server again, so the count follows the new answer down
    // to 0.
    page->openAlbum();
    ASSERT_TRUE(waitFor([&] { return page->numberOfPhotos() == 0; }));
    EXPECT_EQ(page->photoNumberLabel()->text(), "相册0");
}

TEST_F(DetailPageTest, EnormousOrMissingFieldsLeaveThePageUsable) {
    struct Case {
        QString text, nickname, face, replys;
    };
    // One case has oversized fields, the other null strings. The first count is too large for a
    // 32-bit integer and the second is no number at all.
    for (const Case &c : {Case{QString(100000, QChar(u'字')), QString(300, QChar(u'长')), "http://127.0.0.1:9/dead.jpg", "99999999999"},
                          Case{QString(), QString(), QString(), "not a number"}}) {
        auto w = work("1001", c.nickname);
        w->setReal_content(c.text);
        w->setFace(c.face);
        w->setReplys(c.replys);
        // The first case opens the page and the second reuses it, so anything left over from the
        // huge post would meet the empty one.
        if (!page)
            open(w);
        else {
            play(w);
            page->refresh();
        }
        // However long the text, the label stops at 2000 points; the extra 1 allows for rounding.
        EXPECT_LE(page->userDetailLabel()->height(), 2000.0 + 1);
        // The count is shown exactly as the post holds it, without conversion to a number, so both
        // odd values appear unchanged.
        EXPECT_EQ(page->replyCountLabel()->text(), "评论：" + c.replys);
        EXPECT_TRUE(page->favNumberLabel()->text().startsWith("收藏"));
        // Still usable: the tabs, the refresh and the reply box answer.
        page->onForwardBtnClicked();
        page->onReplyBtnClicked();
        page->onBottomBtnClicked(page->refreshBottomBtn());
        // The page must be idle before the next case, so that loads started for this post do not
        // run into the following one.
        ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    }
}
