// The post timeline table: row texts and heights by list type, what a tap does in each list, the
// delete and unfavourite round trips against the devserver (found again by id), the filter bar
// and paging at the end; the replies-to-me list's reply after a login and its hat bar.

#include "FeedTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "KWeiboTableViewV2.h"
#include "Label.h"
#include "NavigationController.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PostMessageViewController.h"
#include "PostPlayback.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "Session.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboCell4.h"
#include "WeiboReplyTableView.h"

using ft::post;
using ft::work;

namespace {

struct PostTableOwner : KBaseViewController, KTableDelegate {
    bool more = false;
    int doMoreCalls = 0;
    bool needMore(ui::TableView *) override { return more; }
    void doMore(ui::TableView *) override { ++doMoreCalls; }
    ui::ViewController *viewController() override { return this; }
};

class PostTableTest : public ft::FeedTest {
protected:
    void SetUp() override {
        ft::FeedTest::SetUp();
        owner = new PostTableOwner;
        nav = new ui::NavigationController(owner);
        window->setRootViewController(nav);
        table = new KWeiboTableViewV2(QRectF(0, 0, 320, 460));
        table->setKdelegate(owner);
        owner->view()->addSubview(table);
        PostPlayback::queueBelowCurrent = [this](std::shared_ptr<WeiBo> w) { played << w->tid(); };
    }
    void TearDown() override {
        PostPlayback::queueBelowCurrent = nullptr;
        closeModals();
        delete nav;
        ft::FeedTest::TearDown();
    }
    static void closeModals() {
        for (auto *s : ui::ActionSheet::visibleSheets())
            s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
        for (auto *a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
    }
    void show(int type, KWeiboTableViewV2::Rows rows) {
        table->setType(type);
        table->setSourceData(rows);
        table->reloadData();
        ui::View::flushLayouts();
    }
    // Taps row `row` and answers its sheet with the button titled `button` (none: leaves it).
    // A row of -1 answers the sheet already up.
    void tapAndChoose(int row, const QString &button, KWeiboTableViewV2 *in = nullptr) {
        in = in ? in : table;
        if (row >= 0)
            in->didSelectRowAtIndexPath(in, ui::IndexPath::make(row, 0));
        const auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
            if (sheets[0]->buttonTitleAtIndex(i) == button) {
                sheets[0]->dismissWithClickedButtonIndex(i, false);
                return;
            }
        FAIL() << "no button " << button.toStdString();
    }
    uitest::ShownWindow window;
    PostTableOwner *owner = nullptr;
    ui::NavigationController *nav = nullptr;
    KWeiboTableViewV2 *table = nullptr;
    QStringList played;
};

std::shared_ptr<WeiBo> postTableComment(const QString &tid, int type, const QString &text, const QString &totid = "1") {
    auto w = post(tid, "评论者", text);
    w->setType(type);
    w->setTotid(totid);
    return w;
}

}  // namespace

TEST_F(PostTableTest, RowTextsAndHeightsFollowTheListAndThePost) {
    // Comments on my posts name what they answer; other lists show the text as it is.
    table->setType(10);
    const std::pair<int, QString> cases[] = {{0, "回复我的微博：好"}, {2, "回复我的评论：好"},
                                             {1, "回复我的评论并转发：好"}, {3, "回复我的评论并转发：好"}, {7, "好"}};
    for (const auto &[type, text] : cases)
        EXPECT_EQ(table->contentForWeibo(*postTableComment("1", type, "好"), true), text) << type;
    EXPECT_EQ(table->contentForWeibo(*postTableComment("1", 2, "好"), false), "好");
    // In a post's comments, a comment answering a listed comment that itself answers another
    // names that comment's author.
    auto first = postTableComment("11", 2, "第一", "800");
    auto answer = postTableComment("12", 2, "第二", "11");
    table->setWeiboId("900");
    show(6, {first, answer});
    EXPECT_EQ(table->contentForWeibo(*answer, true), "回复评论者：第二");
    EXPECT_EQ(table->contentForWeibo(*first, true), "第一");

    // Heights: a repost of a recording is 45 pt taller than a post with its own recording, which
    // a plain post with the same text is short of by the recording block; a post whose origin is
    // gone is 162 pt shorter than the template; long texts add their extra lines.
    auto plain = post("20", "甲", "同样的话");
    auto repost = post("21", "甲", "同样的话");
    repost->setType(1);
    repost->setTotid("22");
    repost->setReplyTo(work("22", "乙"));
    auto gone = post("23", "甲", "同样的话");
    gone->setType(1);
    gone->setTotid("24");
    auto longer = post("25", "甲", QString("很长的一段话").repeated(40));
    show(0, {plain, repost, gone, longer});
    auto h = [&](int row) { return table->heightForRowAtIndexPath(table, ui::IndexPath::make(row, 0)); };
    EXPECT_DOUBLE_EQ(h(1) - h(0), 45 + WeiboCell4::kRecordingBlockHeight);
    EXPECT_DOUBLE_EQ(h(1) - h(2), 162);
    EXPECT_EQ(table->getDeltaRowHight(ui::IndexPath::make(0, 0)), 0);
    const int extra = table->getDeltaRowHight(ui::IndexPath::make(3, 0));
    EXPECT_GT(extra, 40);
    EXPECT_NEAR(h(3) - h(0), extra, 1.0);
    auto *row = static_cast<WeiboCell4 *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(3, 0)));
    EXPECT_EQ(row->detalHeight(), extra);
    EXPECT_EQ(row->contentLabel()->text(), longer->real_content());
    ui::Screenshot::save(window.window, ft::artifact("post_table.png"));
}

TEST_F(PostTableTest, ATapActsByListType) {
    loginAs("me");
    auto song = work("31", "歌手");
    auto text = post("32", "说话的人", "没有歌");
    auto deletedWithSong = work("33", "转发者");   // carries a recording...
    deletedWithSong->setType(1);
    deletedWithSong->setTotid("34");   // ...but what it answers is gone
    struct Case {
        int type;
        std::shared_ptr<WeiBo> post;
        int sheetTag;           // 0: no sheet
        QStringList buttons;    // the sheet's buttons after "取消"
        QStringList played;     // a play at once
        QString toast;
    } cases[] = {
        {1, text, KWeiboTableViewV2::kOwnPostSheet, {"欣赏", "删除"}, {}, ""},
        {5, text, KWeiboTableViewV2::kFavouriteSheet, {"欣赏", "删除"}, {}, ""},
        {6, text, KWeiboTableViewV2::kReplySheet, {"回复"}, {}, ""},
        {10, song, KWeiboTableViewV2::kReplyListenSheet, {"回复", "欣赏"}, {}, ""},
        {10, text, KWeiboTableViewV2::kReplyOnlySheet, {"回复"}, {}, ""},
        {2, song, 0, {}, {"31"}, ""},
        {2, text, 0, {}, {}, ""},
        {8, deletedWithSong, 0, {}, {"33"}, "此微博已被删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        played.clear();
        iVelum::resetShared();
        show(c.type, {c.post});
        table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
        const auto sheets = ui::ActionSheet::visibleSheets();
        if (c.sheetTag) {
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_EQ(sheets[0]->tag(), c.sheetTag);
            EXPECT_EQ(sheets[0]->title(), "请选择");
            QStringList titles;
            for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
                if (i != sheets[0]->cancelButtonIndex())
                    titles << sheets[0]->buttonTitleAtIndex(i);
            EXPECT_EQ(titles, c.buttons);
            EXPECT_EQ(sheets[0]->buttonTitleAtIndex(sheets[0]->cancelButtonIndex()), "取消");
        } else {
            EXPECT_TRUE(sheets.isEmpty());
        }
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(lastToast(), c.toast);
        closeModals();
    }
    // "欣赏" plays the row; "回复" opens the reply composer for it.
    played.clear();
    show(1, {song});
    tapAndChoose(0, "欣赏");
    EXPECT_EQ(played, QStringList{"31"});
    show(6, {text});
    tapAndChoose(0, "回复");
    auto *composer = qobject_cast<PostMessageViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->weiboId(), "32");
    EXPECT_EQ(composer->type(), PostMessageViewController::kComment);
    EXPECT_EQ(composer->outsideWeibo().get(), text.get());

    // Rows that move while the sheet is up leave its choice on the post tapped.
    played.clear();
    show(1, {song, text});
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
    show(1, {text, song});
    tapAndChoose(-1, "欣赏");
    EXPECT_EQ(played, QStringList{"31"});
}

TEST_F(PostTableTest, DeletingAnOwnPostRemovesItByIdAndKeepsTheRestInTheCache) {
    loginAs("me");
    auto a = post("41", "我", "一"), b = post("42", "我", "二"), c = post("43", "我", "三");
    show(1, {a, b, c});
    tapAndChoose(1, "删除");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "提醒");
    EXPECT_EQ(alerts[0]->message(), "您确定要删除该歌曲吗？");
    alerts[0]->dismissWithClickedButtonIndex(1, false);   // "取消"
    settle();
    EXPECT_EQ(requestCount("content.weibo.del"), 0);

    // The server refuses: the row stays and its message shows.
    reply("content.weibo.del", R"({"error":"no","code":42,"errmsg":"没有权限删除该帖"})");
    tapAndChoose(1, "删除");
    ui::AlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.del") == 1 && !lastToast().isEmpty(); }));
    EXPECT_EQ(table->sourceData().size(), 3u);
    fnd::Scheduler::instance().advance(10);

    // A newer page arrives while the alert is up (42 moves to row 2); agreed, the tapped post
    // goes, not what is row 1 now.
    reply("content.weibo.del", R"({"result":"ok"})");
    tapAndChoose(1, "删除");
    auto newer = post("44", "我", "新的");
    table->setSourceData({newer, a, b, c});
    table->reloadData();
    ui::AlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return lastToast() == "微博已删除"; }));
    EXPECT_EQ(last("content.weibo.del").queryValue("id") + last("content.weibo.del").formValue("id"), "42");
    QStringList left;
    for (const auto &w : table->sourceData())
        left << w->tid();
    EXPECT_EQ(left, QStringList({"44", "41", "43"}));
    WeiBoList cached;
    Session::sharedSession()->fillWithCache(13, cached);
    QStringList cachedIds;
    for (const auto &w : cached.weiboList())
        cachedIds << w->tid();
    EXPECT_EQ(cachedIds, left);
}

TEST_F(PostTableTest, RemovingAFavouriteAsksItsOwnQuestion) {
    loginAs("me");
    show(5, {post("51", "甲", "收藏的"), post("52", "乙", "也收藏的")});
    tapAndChoose(0, "删除");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "您确定要删除该收藏吗？");
    EXPECT_EQ(alerts[0]->tag(), KWeiboTableViewV2::kUnfavouriteAlert);
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return lastToast() == "收藏已删除"; }));
    EXPECT_EQ(requestCount("content.weibo.unfavorite"), 1);
    EXPECT_EQ(requestCount("content.weibo.del"), 0);
    ASSERT_EQ(table->sourceData().size(), 1u);
    EXPECT_EQ(table->sourceData()[0]->tid(), "52");
}

TEST_F(PostTableTest, TheFilterBarAndPagingAtTheEnd) {
    // Without hatShow the header has no bar; with it a 40 pt bar with "全部" and "原创".
    table->setPyxView(new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150)));
    EXPECT_EQ(table->hatView(), nullptr);
    auto *other = new KWeiboTableViewV2(QRectF(0, 0, 320, 460));
    owner->view()->addSubview(other);
    other->setHatShow(true);
    auto *header = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    other->setPyxView(header);
    HatRefreshHeadView *hat = other->hatView();
    ASSERT_TRUE(hat);
    EXPECT_EQ(header->hatView(), hat);
    EXPECT_DOUBLE_EQ(hat->height(), 40);
    ASSERT_EQ(hat->items().size(), 2);
    EXPECT_EQ(hat->items()[0]->titleForState(ui::ControlStateNormal), "全部");
    EXPECT_EQ(hat->items()[1]->titleForState(ui::ControlStateNormal), "原创");
    EXPECT_DOUBLE_EQ(header->y(), -other->bounds().height());

    KWeiboTableViewV2::Rows rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(post(QString::number(60 + i), "人", "话"));
    show(2, rows);
    const double end = table->contentSize().height() - table->bounds().height();
    table->setContentOffset(QPointF(0, end));   // no next page: no footer, nothing asked
    EXPECT_FALSE(table->isAskingNextPage());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_EQ(owner->doMoreCalls, 0);
    // Once the owner has more, the end asks once until the page is answered.
    owner->more = true;
    table->setContentOffset(QPointF(0, end + 1));
    table->setContentOffset(QPointF(0, end + 2));
    EXPECT_EQ(owner->doMoreCalls, 1);
    EXPECT_NE(table->tableFooterView(), nullptr);
    table->cancelLoad();
    EXPECT_EQ(table->tableFooterView(), nullptr);
    table->setContentOffset(QPointF(0, end + 1));
    EXPECT_EQ(owner->doMoreCalls, 2) << "asked again once answered";
    EXPECT_FALSE(table->isBusy());
}

TEST_F(PostTableTest, TheRepliesListLogsInBeforeAReplyAndHasTheFourButtonHat) {
    auto *replies = new WeiboReplyTableView(QRectF(0, 0, 320, 460));
    replies->setKdelegate(owner);
    owner->view()->addSubview(replies);
    // With hatShow the header's hat is the 32 pt bar of four buttons, not a row above the list.
    replies->setHatShow(true);
    auto *header = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    replies->setPyxView(header);
    HatRefreshHeadView *hat = replies->hatView();
    ASSERT_TRUE(hat);
    EXPECT_EQ(header->hatView(), hat);
    EXPECT_EQ(replies->tableHeaderView(), nullptr);
    EXPECT_DOUBLE_EQ(hat->width(), 320);
    EXPECT_DOUBLE_EQ(hat->height(), 32);
    ASSERT_EQ(hat->items().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hat->items()[i]->tag(), PostRowHelper::kHatFirstTag + i);
        EXPECT_EQ(hat->items()[i]->titleForState(ui::ControlStateNormal), "演唱");
    }
    hat->items()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(hat->items()[1]->isSelected());
    EXPECT_EQ(hat->items()[1]->currentImage().name(), "weibo_at_me_pressed");

    // An anonymous "回复": the login screen first; once signed in, back on the list's screen
    // the composer answers the row's comment.
    auto comment = postTableComment("41", 2, "唱得好");
    replies->setType(10);
    replies->setSourceData({comment});
    replies->reloadData();
    KBaseViewController::lastPushed = nullptr;
    tapAndChoose(0, "回复", replies);
    PostMessageViewController *composer = composerAfterLoginAs("42");
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->title(), "回复评论");
    EXPECT_EQ(composer->weiboId(), "41");
    EXPECT_EQ(composer->type(), PostMessageViewController::kComment);
    EXPECT_EQ(composer->outsideWeibo().get(), comment.get());
    const auto stack = nav->viewControllers();
    ASSERT_EQ(stack.size(), 2);
    EXPECT_EQ(stack[0], owner);
    EXPECT_EQ(stack[1], composer);
}
