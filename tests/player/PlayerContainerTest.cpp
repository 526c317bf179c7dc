// The player container: the title bar (song name fitted and centred, the performers of a solo, a
// chorus and a chorus whose partner went), source changes while each page shows, the drag
// between the player page and the detail page (101 points slides, 100 springs back, a drag on
// the slider does nothing), favouriting with its toasts, the report sheet and prompt, and the
// headphone tip with the loudspeaker.

#include "ActionSheet.h"
#include "AlertView.h"
#include "AudioSession.h"
#include "Button.h"
#include "ContextError.h"
#include "FeedBack.h"
#include "KNViewController.h"
#include "KPlayer.h"
#include "MoviePlayer.h"
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "Slider.h"
#include "Song.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerScreenEnv.h"
#include "PlayerViewController.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "TextField.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "UserInfoTableView.h"
#include "UserInfoViewController.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboDetailViewControllerV3.h"
#include "Window.h"
#include "Dispatch.h"
#include "iVelum.h"

#include <QCoreApplication>

#include <functional>

using sv::test::waitUntil;

namespace {

class PlayerContainerTest : public pt::PlayerScreenTest {
protected:
    void SetUp() override {
        pt::PlayerScreenTest::SetUp();
        WeiBoList::setFavoritedIds({});
    }
    ui::View *pageView() const { return container->playerVC()->view(); }
    void drag(double dy) { dragContainer(dy); }
    ui::ActionSheet *lastSheet() const {
        const auto sheets = ui::ActionSheet::visibleSheets();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
};

TEST_F(PlayerContainerTest, TheTitleNamesTheSongAndThePerformers) {
    auto solo = post("1", "11", "独唱者");
    solo->setSong_name("一首名字非常非常非常非常非常非常非常非常非常非常非常长的歌");
    makeCurrent(solo);
    ASSERT_TRUE(open());
    ui::Label *name = container->titleLabel2();
    EXPECT_DOUBLE_EQ(name->width(), WeiboDetailViewControllerV3::kSongNameMaxWidth);
    EXPECT_NEAR(name->center().x(), container->titleView()->width() / 2, 0.5);
    EXPECT_EQ(container->titleLabel()->text(), "独唱者");
    EXPECT_TRUE(container->NoSongsLabel()->isHidden());
    EXPECT_FALSE(container->favSongButton()->isHidden());

    auto partner = post("2", "12", "搭档");
    auto chorus = post("3", "13", "主唱");
    chorus->setSong_name("短歌");
    chorus->setCombinedBy(partner);
    makeCurrent(chorus);
    container->changePlayerTitle();
    EXPECT_EQ(container->titleLabel()->text(), "主唱与搭档");
    EXPECT_LT(name->width(), WeiboDetailViewControllerV3::kSongNameMaxWidth);
    EXPECT_NEAR(name->center().x(), container->titleView()->width() / 2, 0.5);   // still centred

    chorus->setCombinedBy(RequestObj::makeShared<WeiBo>());   // the partner's post was deleted
    container->changePlayerTitle();
    EXPECT_EQ(container->titleLabel()->text(), "主唱");

    // A forward names the forwarded work's singer.
    auto forward = post("4", "", "转发者");
    forward->setReplyTo(post("5", "15", "原唱者"));
    makeCurrent(forward);
    container->changePlayerTitle();
    EXPECT_EQ(container->titleLabel()->text(), "原唱者");

    // An accompaniment: only the label for no post.
    auto song = RequestObj::makeShared<Song>();
    song->setUid("77");
    song->setPath("/x.mp3");
    PlayList::defaultPlayList()->replaceByObject(PlayItems::fromSong(song));
    container->changePlayerTitle();
    EXPECT_FALSE(container->NoSongsLabel()->isHidden());
    EXPECT_TRUE(container->titleLabel2()->isHidden());
    EXPECT_TRUE(container->favSongButton()->isHidden());
}

TEST_F(PlayerContainerTest, ADragOfMoreThan100PointsSlidesThePageAwayAndBack) {
    auto first = post("1", "11");
    first->setFansCount("12345");
    makeCurrent(first);
    ASSERT_TRUE(open());
    const QRectF shown = pageView()->frame();
    ASSERT_DOUBLE_EQ(shown.y(), WeiboDetailViewControllerV3::kTitleHeight);
    EXPECT_TRUE(container->isObserving());

    drag(-100);   // not far enough: springs back
    EXPECT_EQ(pageView()->frame(), shown);
    EXPECT_EQ(container->pullDownView()->superview(), nullptr);

    drag(-101);
    EXPECT_DOUBLE_EQ(pageView()->frame().bottom(), WeiboDetailViewControllerV3::kTitleHeight);
    ASSERT_TRUE(container->pullDownView()->superview());
    EXPECT_EQ(container->pullDownView()->frame().topLeft(), QPointF(0, 40));
    EXPECT_FALSE(container->isObserving());
    // On the screen: the handle lies under the title bar, the detail page's author name under
    // the handle, and the page's foot inside the window.
    {
        ui::View::flushLayouts();
        auto onScreen = [](ui::View *v) { return v->convertRectToView(v->bounds(), nullptr); };
        const QRectF title = onScreen(container->titleBar());
        const QRectF handle = onScreen(container->pullDownView());
        const QRectF name = onScreen(container->userInfoVC()->user2NameLabel());
        const QRectF detail = onScreen(container->userInfoVC()->view());
        EXPECT_GE(handle.top(), title.bottom()) << "the handle covers the title bar";
        EXPECT_GE(name.top(), handle.bottom()) << "the handle covers the author's name";
        EXPECT_GE(onScreen(container->userInfoVC()->bigHeadImageView()).top(), handle.bottom())
            << "the handle covers the author's face";
        // The summary's follow cell reads on one line, "关注" then the fan count, as its
        // neighbours read "收藏0": both on the line of the favourite count, side by side in the cell.
        UserInfoViewController *info = container->userInfoVC();
        ui::Button *followCell = info->summaryButton(UserInfoViewController::FollowButton);
        ui::Label *follow = nullptr;
        for (ui::View *v : followCell->subviews())
            if (auto *l = qobject_cast<ui::Label *>(v); l && l->text() == "关注")
                follow = l;
        ASSERT_TRUE(follow);
        ui::Label *fans = info->focusonNumberLabel();
        EXPECT_EQ(fans->text(), "12345");
        auto inkOf = [&](ui::Label *l) {   // where the text is drawn
            const QRectF f = onScreen(l);
            const double textWidth = l->sizeThatFits(QSizeF(1000, f.height())).width();
            const double left = l->textAlignment() == ui::TextAlignment::Right    ? f.right() - textWidth
                                : l->textAlignment() == ui::TextAlignment::Center ? f.center().x() - textWidth / 2
                                                                                  : f.left();
            return QRectF(left, f.top(), textWidth, f.height());
        };
        const double line = onScreen(info->favNumberLabel()).center().y();
        EXPECT_NEAR(onScreen(follow).center().y(), line, 0.5);
        EXPECT_NEAR(onScreen(fans).center().y(), line, 0.5);
        EXPECT_LE(inkOf(follow).right(), inkOf(fans).left()) << "关注 and its count overlap";
        const QRectF cell = onScreen(followCell);
        EXPECT_GE(inkOf(follow).left(), cell.left());
        EXPECT_LE(inkOf(fans).right(), cell.right()) << "the count runs out of its cell";
        // Nothing of the slid-up player page shows below its own bottom, over the detail page.
        const QRectF page = onScreen(pageView());
        std::function<double(ui::View *)> lowest = [&](ui::View *v) {
            double bottom = onScreen(v).bottom();
            if (!v->clipsToBounds())
                for (ui::View *c : v->subviews())
                    if (!c->isHidden() && c->alpha() > 0)
                        bottom = std::max(bottom, lowest(c));
            return v->clipsToBounds() ? std::min(bottom, onScreen(v).bottom()) : bottom;
        };
        EXPECT_LE(lowest(pageView()), page.bottom() + 0.5) << "the player page spills over the detail page";
        EXPECT_LE(detail.bottom(), window->bounds().bottom()) << "the detail page runs past the window";
        ui::Screenshot::save(window, sv::test::artifactDir() + "/player_detail_slid_up.png");
    }

    // While the detail page shows, a source change leaves the title alone.
    makeCurrent(post("2", "12", "下一位"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kplayer_source_changed"));
    EXPECT_EQ(container->titleLabel()->text(), "歌手");

    drag(150);   // a slid-up page comes back down
    EXPECT_EQ(pageView()->frame(), shown);
    EXPECT_EQ(container->pullDownView()->superview(), nullptr);
    EXPECT_TRUE(container->isObserving());
    EXPECT_EQ(container->titleLabel()->text(), "下一位");

    drag(-120);
    container->pullDown();   // the handle brings it back too
    EXPECT_EQ(pageView()->frame(), shown);
    EXPECT_EQ(container->pullDownView()->superview(), nullptr);
}

TEST_F(PlayerContainerTest, ADragThatStartsOnTheSliderDoesNotMoveThePage) {
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = container->playerVC();
    auto at = [&](ui::View *v) { return v->convertPointToView(v->bounds().center(), container->realView()); };
    EXPECT_FALSE(container->dragMayBeginAt(at(p->sliderView())));
    EXPECT_FALSE(container->dragMayBeginAt(at(p->processSlider())));
    EXPECT_TRUE(container->dragMayBeginAt(at(p->singerInfoView())));
    EXPECT_TRUE(container->dragMayBeginAt(at(p->commentView())));
}

TEST_F(PlayerContainerTest, FavouritingToastsAndAFailureRestoresTheFlag) {
    loginAs("7");
    makeCurrent(post("1001", "501"));
    ASSERT_TRUE(open());
    container->showFeedBackAction();
    ASSERT_TRUE(lastSheet());
    EXPECT_EQ(lastSheet()->buttonTitleAtIndex(0), "收藏");
    container->clickedButtonAtIndex(lastSheet(), 0);
    ASSERT_TRUE(waitUntil([&] { return container->isFollowed(); }));
    EXPECT_EQ(toast(), "收藏成功");
    EXPECT_TRUE(WeiBoList::favoritedIds()->contains("1001"));
    lastSheet()->removeFromSuperviewAndDelete();
    container->showFeedBackAction();
    EXPECT_EQ(lastSheet()->buttonTitleAtIndex(0), "取消收藏");
    lastSheet()->removeFromSuperviewAndDelete();

    // Another work that is not a favourite offers "收藏" again.
    makeCurrent(post("1002", "502"));
    container->changePlayerTitle();
    EXPECT_FALSE(container->isFollowed());

    replyError("content.weibo.favorite", 20005);
    iVelum::resetShared();
    container->showFeedBackAction();
    EXPECT_EQ(lastSheet()->buttonTitleAtIndex(0), "收藏");
    container->clickedButtonAtIndex(lastSheet(), 0);
    ASSERT_TRUE(waitUntil([&] { return toast() == ContextError::errorString(20005); }));
    advance(0);   // the failure toast waits behind the error text
    EXPECT_FALSE(container->isFollowed());
    EXPECT_FALSE(WeiBoList::favoritedIds()->contains("1002"));
    EXPECT_EQ(iVelum::shared()->queueLength(), 2);
}

TEST_F(PlayerContainerTest, TheReportSheetSendsAReasonAndThePromptNeedsText) {
    auto work = post("1001", "501");
    makeCurrent(work);
    ASSERT_TRUE(open());
    container->showActionSheetViewReport();
    ui::ActionSheet *sheet = lastSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), WeiboDetailViewControllerV3::kReportSheetTag);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "政治或色情内容");
    EXPECT_EQ(sheet->buttonTitleAtIndex(5), "其他原因");
    EXPECT_EQ(sheet->buttonTitleAtIndex(6), "取消");
    container->clickedButtonAtIndex(sheet, 2);
    EXPECT_EQ(toast(), "谢谢您提供的举报信息，我们会尽快处理");
    ASSERT_TRUE(waitUntil([&] { return count("content.feedback.report") == 1; }));
    FeedBack *report = container->feedBack();
    EXPECT_EQ(report->reportReason, "侵权（盗用他人作品和肖像）");
    EXPECT_EQ(report->toUid, "42");
    EXPECT_EQ(report->bzid, "123");
    sheet->removeFromSuperviewAndDelete();

    container->showActionSheetViewReport();
    container->clickedButtonAtIndex(lastSheet(), 5);
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    ui::AlertView *prompt = alerts.last();
    EXPECT_EQ(prompt->title(), "举报原因");
    container->clickedButtonAtIndex(prompt, prompt->firstOtherButtonIndex());   // empty: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(count("content.feedback.report"), 1);
    prompt->textFieldAtIndex(0)->setText("别的原因");
    container->clickedButtonAtIndex(prompt, prompt->firstOtherButtonIndex());
    EXPECT_EQ(container->feedBack()->reportReason, "别的原因");
    ASSERT_TRUE(waitUntil([&] { return count("content.feedback.report") == 2; }));
}

TEST_F(PlayerContainerTest, WithoutHeadphonesTheTipComesAndGoesAndTheSpeakerPlays) {
    fnd::Scheduler::instance().useTestClock();
    media::AudioSession::shared().changeRoute("Speaker", 0);
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    ASSERT_TRUE(container->tipsView());
    EXPECT_DOUBLE_EQ(container->tipsView()->frame().y(), WeiboDetailViewControllerV3::kTitleHeight);   // slid in
    EXPECT_TRUE(media::AudioSession::shared().speakerOverride());
    EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSession::kCategoryPlayback);
    advance(1.4);
    ASSERT_TRUE(container->tipsView());
    EXPECT_TRUE(container->tipsView()->superview());   // still waiting
    advance(0.2);
    EXPECT_TRUE(!container->tipsView() || !container->tipsView()->superview());   // gone after 1.5 s
}

TEST_F(PlayerContainerTest, WithHeadphonesThereIsNoTipAndNoOverride) {
    media::AudioSession::shared().changeRoute("Headphones", 1);
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    EXPECT_FALSE(container->tipsView());
    EXPECT_FALSE(media::AudioSession::shared().speakerOverride());
    EXPECT_TRUE(WeiboDetailViewControllerV3::hasHeadset());
}

TEST_F(PlayerContainerTest, LeavingTheStackStopsThePlayback) {
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitUntil([&] { return !KPlayer::defaultPlayer()->player()->contentURL().isEmpty(); }));
    container->navigationController()->popViewControllerAnimated(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return KPlayer::defaultPlayer()->player()->contentURL().isEmpty(); }));
}

}  // namespace

// The comment icon opens the post's comment page as a screen of its own: it has its bar with a
// back button, whatever the player did with its own bar, and the back button returns to the
// player, which hides its bar again. The page's header counts the favourite the user just added.
TEST_F(PlayerContainerTest, TheCommentIconsPageHasAWayBackAndCountsTheFavourite) {
    loginAs("7");
    makeCurrent(post("1001", "501"));
    ASSERT_TRUE(open());
    auto *kn = qobject_cast<KNViewController *>(nav);
    ASSERT_NE(kn, nullptr);
    EXPECT_TRUE(kn->navItemForViewController(container)->isHidden()) << "the player shows no bar";
    // Favourited from the player's sheet: the server counts it.
    container->showFeedBackAction();
    ASSERT_TRUE(lastSheet());
    container->clickedButtonAtIndex(lastSheet(), 0);
    ASSERT_TRUE(waitUntil([&] { return container->isFollowed(); }));
    lastSheet()->removeFromSuperviewAndDelete();
    // The server now counts the favourite; the post the player holds still says none.
    reply("content.weibo.show", R"({"result":{"tid":"1001","uid":"42","nickname":"歌手","type":"first","totid":"0",
        "content":"name=月亮代表我的心&artist=邓丽君&bzid=123&fcid=501&real=第一次唱","replys":"1","forwards":"0",
        "liked_count":"3","listened_count":"10","favorite_count":"1"}})");

    uitest::tapView(page()->commentButton());
    auto *comments = qobject_cast<UserInfoViewController *>(nav->topViewController());
    ASSERT_NE(comments, nullptr) << "the comment icon opens the comment page";
    ui::View::flushLayouts();
    NavigationBarFake *bar = kn->navItemForViewController(comments);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    ASSERT_NE(bar->leftBarButtonItem(), nullptr);
    const QRectF shown = window->bounds();
    const QRectF back = bar->leftBarButtonItem()->convertRectToView(bar->leftBarButtonItem()->bounds(), nullptr);
    EXPECT_TRUE(shown.intersects(back));
    // The author's name is not under the bar.
    const QRectF name = comments->user2NameLabel()->convertRectToView(comments->user2NameLabel()->bounds(), nullptr);
    EXPECT_GE(name.top(), bar->convertRectToView(bar->bounds(), nullptr).bottom());
    EXPECT_TRUE(waitUntil([&] { return comments->favNumberLabel()->text() == "收藏1"; }, 10))
        << comments->favNumberLabel()->text().toStdString();
    ui::Screenshot::save(window, sv::test::artifactDir() + "/player_comments.png");

    uitest::tapView(bar->leftBarButtonItem());
    fnd::drainMainQueue();
    EXPECT_EQ(nav->topViewController(), container);
    ui::View::flushLayouts();
    EXPECT_TRUE(kn->navItemForViewController(container)->isHidden()) << "back on the player, its bar stays hidden";
}
