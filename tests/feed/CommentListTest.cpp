// The comment and forward list and its rows: the "回复" text, row heights from the text, the
// row's text parts, paging at the end, what a tap opens by list type and owner, and deleting a
// row against the devserver.

#include "FeedTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "HatRefreshHeadView.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "NavigationController.h"
#include "PostRowText.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiboCellComment.h"
#include "WeiboCommentTableView.h"

#include <cmath>

using ft::post;
using ft::right;

namespace {


// Stands in for both the screen and the table's delegate. needMore() answers with the flag a test
// sets, and doMore() only counts and loads nothing, so a load the table starts does not end by
// itself: the test must end it.
struct Owner : KBaseViewController, KTableDelegate {
    bool more = false;
    int doMoreCalls = 0;
    QStringList selected;
    bool needMore(ui::TableView *) override { return more; }
    void doMore(ui::TableView *) override { ++doMoreCalls; }
    void didSelectedObject(QObject *o) override {
        // An object that is not a WeiBo is skipped, so an entry in selected proves that the table
        // handed over a post, and its tid says which one.
        if (auto *w = qobject_cast<WeiBo *>(o))
            selected << w->tid();
    }
    ui::ViewController *viewController() override { return this; }
};

class CommentListTest : public ft::FeedTest {
protected:
    // The base fixture comes first. The table then goes into the view of a controller that is
    // already the root of a navigation stack in the window, so screens opened from a row have a
    // stack to go to.
    void SetUp() override {
        ft::FeedTest::SetUp();
        owner = new Owner;
        nav = new ui::NavigationController(owner);
        window->setRootViewController(nav);
        table = new WeiboCommentTableView(QRectF(0, 0, 320, 400));
        table->setKdelegate(owner);
        owner->view()->addSubview(table);
    }
    // Sheets and alerts still up after a test, for example after a failed assertion, are closed
    // first and through their cancel button, so the delete choice is not taken while the screens
    // go away. The base fixture is torn down last.
    void TearDown() override {
        for (auto *s : ui::ActionSheet::visibleSheets())
            s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
        for (auto *a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
        delete nav;
        ft::FeedTest::TearDown();
    }
    // The type is set before the rows are loaded because a row's text, and with it its height,
    // depends on the list type. The layout is flushed at the end so that a test can read frames at
    // once.
    void show(int type, WeiboCommentTableView::Rows rows) {
        table->setType(type);
        table->setSourceData(rows);
        table->reloadData();
        ui::View::flushLayouts();
    }
    // The cast is unchecked: it relies on the table making WeiboCellComment rows in section 0.
    // Tests ask for the row again after each show() instead of keeping a pointer across a reload.
    WeiboCellComment *row(int i) {
        return static_cast<WeiboCellComment *>(table->cellForRowAtIndexPath(ui::IndexPath::make(i, 0)));
    }
    // Held by value, so the window is still there when TearDown() deletes nav.
    uitest::ShownWindow window;
    Owner *owner = nullptr;
    ui::NavigationController *nav = nullptr;
    WeiboCommentTableView *table = nullptr;
};

// The totid names what the comment answers. The default "1" is the tid of no row in these tests,
// so such a comment reads as a plain one; passing the tid of a listed row makes it a reply to that
// row. A test that needs an author sets the uid itself.
std::shared_ptr<WeiBo> comment(const QString &tid, const QString &nick, const QString &text, const QString &totid = "1") {
    auto w = post(tid, nick, text);
    w->setTotid(totid);
    w->setType(2);
    return w;
}

}  // namespace

TEST_F(CommentListTest, ACommentOnAListedCommentReadsAsAReply) {
    auto a = comment("11", "小明", "好听");
    // Its totid "11" is the tid of the first row, so the table finds that row in its own data and
    // puts its nick, 小明, before the text. The first comment's totid "1" matches no row and its
    // text stays bare.
    auto b = comment("12", "小红", "同意", "11");
    show(6, {a, b});
    EXPECT_EQ(table->contentForWeibo(*a, true), "好听");
    EXPECT_EQ(table->contentForWeibo(*b, true), "回复小明：同意");
    EXPECT_EQ(row(1)->commentLabel()->text(), "回复小明：同意");
    // Forwards and other lists show the text unchanged; comments-to-me name what they answer.
    table->setType(7);
    EXPECT_EQ(table->contentForWeibo(*b, true), "同意");
    // In this list the prefix comes from the comment's own type, not from a search of the rows: 0
    // answers a post, 2 a comment, 1 and 3 a comment that was also forwarded, and 5 gets no
    // prefix.
    table->setType(10);
    const std::pair<int, QString> cases[] = {{0, "回复我的微博：同意"}, {1, "回复我的评论并转发：同意"},
                                             {2, "回复我的评论：同意"}, {3, "回复我的评论并转发：同意"}, {5, "同意"}};
    for (const auto &[type, text] : cases) {
        b->setType(type);
        EXPECT_EQ(table->contentForWeibo(*b, true), text) << type;
    }
    EXPECT_EQ(table->contentForWeibo(*b, false), "同意");
}

TEST_F(CommentListTest, RowsGrowWithTheirTextByWholeLines) {
    const QString oneLine = "一行", threeMore = QString("这是一条很长的评论，").repeated(12);
    show(6, {comment("21", "甲", oneLine), comment("22", "乙", threeMore)});
    WeiboCellComment *shortRow = row(0);
    // A cell that never enters the table keeps the template's frames, which serve as the baseline
    // for both rows.
    WeiboCellComment layout;
    EXPECT_DOUBLE_EQ(table->heightForWeibo(*table->sourceData()[0]), WeiboCellComment::kTemplateHeight);
    EXPECT_DOUBLE_EQ(shortRow->commentLabel()->height(), layout.commentLabel()->height());
    EXPECT_DOUBLE_EQ(shortRow->commentBackgroundView()->height(), layout.commentBackgroundView()->height());
    EXPECT_DOUBLE_EQ(shortRow->commentButton()->y(), layout.commentButton()->y());

    WeiboCellComment *longRow = row(1);
    const double t = postrow::textHeight(threeMore, layout.commentLabel()->font(), layout.commentLabel()->width());
    // The growth is the text's height at the label's width, rounded down, less the template
    // label's height. With a text of 90.6 and a label of 15, for instance, d is 90 - 15 = 75. The
    // row, label and background must all grow by this same d, and the sign image and button move
    // down by it, or they would overlap the text or leave a gap.
    const double d = std::floor(t) - layout.commentLabel()->height();
    // Without this check a text that fits the template would give a d near 0, and the equalities
    // below would hold without showing any growth.
    ASSERT_GT(d, 30);   // several lines more
    EXPECT_DOUBLE_EQ(table->heightForWeibo(*table->sourceData()[1]), WeiboCellComment::kTemplateHeight + d);
    EXPECT_DOUBLE_EQ(longRow->commentLabel()->height(), layout.commentLabel()->height() + d);
    EXPECT_DOUBLE_EQ(longRow->commentBackgroundView()->height(), layout.commentBackgroundView()->height() + d);
    EXPECT_DOUBLE_EQ(longRow->commentSignImageView()->y(), layout.commentSignImageView()->y() + d);
    EXPECT_DOUBLE_EQ(longRow->commentButton()->y(), layout.commentButton()->y() + d);
    // The sign label stands apart from the growing part, so it keeps its place.
    EXPECT_DOUBLE_EQ(longRow->commentSignLabel()->y(), layout.commentSignLabel()->y());
    ui::Screenshot::save(window.window, ft::artifact("comment_list.png"));
}

TEST_F(CommentListTest, TheNameLineGivesTheSignsRoomBeforeTheTime) {
    auto longName = comment("31", QString("特别长的昵称").repeated(6), "嗯");
    longName->setGender(0);
    auto shortName = comment("32", "短", "嗯");
    shortName->setGender(1);
    shortName->setAuth("v");
    shortName->setAddtime("");
    show(6, {longName, shortName});
    WeiboCellComment *a = row(0);
    // The widest a name may get: the 22 is the gaps of 7, 5 and 5 checked on the short name below,
    // plus 5 before the time. The badge's width is taken off although it is hidden for this
    // author, so the limit does not depend on it.
    const double limit = a->timeLabel()->x() - a->gender()->width() - a->authImg()->width() - a->levelImage()->width() - 22;
    EXPECT_DOUBLE_EQ(a->nameLabel()->width(), limit);
    EXPECT_EQ(a->genderImageName(), "weibo_female_small");
    EXPECT_TRUE(a->authImg()->isHidden());
    WeiboCellComment *b = row(1);
    // A name under the limit shrinks its label to the text, and the signs follow one after
    // another: each x is measured from the right edge of the one before, so their order is gender,
    // level, badge.
    EXPECT_DOUBLE_EQ(b->nameLabel()->width(), postrow::textWidth("短", b->nameLabel()->font()));
    EXPECT_DOUBLE_EQ(b->gender()->x(), right(b->nameLabel()) + 7);
    EXPECT_DOUBLE_EQ(b->levelImage()->x(), right(b->gender()) + 5);
    EXPECT_DOUBLE_EQ(b->authImg()->x(), right(b->levelImage()) + 5);
    EXPECT_FALSE(b->authImg()->isHidden());
    EXPECT_EQ(b->genderImageName(), "weibo_male_small");
    // An empty add time is shown as "just now" and not as a blank.
    EXPECT_EQ(b->timeLabel()->text(), "刚刚");
}

TEST_F(CommentListTest, ReachingTheEndAsksOnceUntilTheRowsReload) {
    WeiboCommentTableView::Rows rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(comment(QString::number(100 + i), "人", "评论"));
    show(6, rows);
    // The offset at which the bottom of the last row meets the bottom of the table.
    const double end = table->contentSize().height() - table->bounds().height();
    // No next page: the footer goes and nothing is asked.
    table->setContentOffset(QPointF(0, end));
    EXPECT_FALSE(table->isBusy());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_EQ(owner->doMoreCalls, 0);
    table->reloadData();
    EXPECT_FALSE(table->isBusy());
    // A next page: the spinner footer and one request, however often the end is reached.
    owner->more = true;
    // Three scrolls around the end stand for a finger that lingers there. The first to count as
    // the end makes the table busy, and as doMore() brings no rows it stays busy, so the others
    // must not ask again.
    table->setContentOffset(QPointF(0, end - 1));
    table->setContentOffset(QPointF(0, end));
    table->setContentOffset(QPointF(0, end + 1));
    EXPECT_EQ(owner->doMoreCalls, 1);
    EXPECT_NE(table->tableFooterView(), nullptr);
    // Ends the load without new rows: both the spinner footer and the busy state have to go.
    table->cancelLoad();
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_FALSE(table->isBusy());
}

TEST_F(CommentListTest, ATapDeletesOwnRowsAndAnswersOthers) {
    loginAs("me");
    // Own rows offer the sheet in comment and forward lists alike. On someone else's row the list
    // decides: 6 and 10 answer it, 7 does nothing, and in 6 the owner of the post gets the sheet
    // instead.
    struct Case {
        int type;
        QString author;
        bool myPost;
        QString expect;   // "sheet", "reply" or "nothing"
    } cases[] = {
        {6, "me", false, "sheet"},   {6, "other", false, "reply"}, {6, "other", true, "sheet"},
        {7, "other", false, "nothing"}, {7, "me", false, "sheet"},  {10, "other", false, "reply"},
    };
    for (const Case &c : cases) {
        auto w = comment("41", "甲", "嗯");
        w->setUid(c.author);
        table->setIsMyPost(c.myPost);
        show(c.type, {w});
        owner->selected.clear();
        table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
        const auto sheets = ui::ActionSheet::visibleSheets();
        // The sheet is looked at first, so a tap that opened one counts as "sheet" whatever else
        // it did.
        const QString got = !sheets.isEmpty() ? "sheet" : !owner->selected.isEmpty() ? "reply" : "nothing";
        EXPECT_EQ(got, c.expect) << c.type << " " << c.author.toStdString() << " " << c.myPost;
        // A sheet left up would be found again by the next case and hide its real result.
        for (auto *s : sheets)
            s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
    }
    // A comment row's reply control answers it; a forward row's does nothing.
    auto w = comment("42", "乙", "嗯");
    show(6, {w});
    owner->selected.clear();
    table->weiboCellCommentClicked(row(0), row(0)->commentButton());
    EXPECT_EQ(owner->selected, QStringList{"42"});
    show(7, {w});
    table->weiboCellCommentClicked(row(0), row(0)->commentButton());
    // Still the single entry from the comment list: the click in the forward list added nothing.
    EXPECT_EQ(owner->selected, QStringList{"42"});
}

TEST_F(CommentListTest, DeleteAsksThenRemovesTheRowByItsIdOnlyWhenTheServerAgrees) {
    loginAs("me");
    auto mine = comment("51", "我", "删掉我");
    mine->setUid("me");
    auto other = comment("52", "他", "留着");
    show(6, {mine, other});
    // Taps row 0, picks delete on the sheet and answers the alert with the given button: 0
    // confirms, 1 cancels. A failed ASSERT in here leaves only the lambda, and the test itself
    // goes on.
    auto confirm = [&](int alertIndex) {
        table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
        auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0]->title(), "请选择");
        // The delete button is found by its title, so the test does not depend on the order of the
        // buttons.
        int del = -1;
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
            if (sheets[0]->buttonTitleAtIndex(i) == "删除")
                del = i;
        sheets[0]->dismissWithClickedButtonIndex(del, false);
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0]->message(), "您确定要删除该条评论吗？");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
        alerts[0]->dismissWithClickedButtonIndex(alertIndex, false);
    };
    confirm(1);   // "取消": nothing is sent
    // The count is read only after things have settled; read at once, it could miss a request
    // still on its way.
    settle();
    EXPECT_EQ(requestCount("content.weibo.del"), 0);

    // The server refuses: the row stays and the toast says so.
    reply("content.weibo.del", R"({"error":"no","code":500,"errmsg":"failed"})");
    confirm(0);
    ASSERT_TRUE(waitFor([&] { return lastToast() == "网络错误，该评论删除失败"; })) << lastToast().toStdString() << requestCount("content.weibo.del");
    EXPECT_EQ(table->sourceData().size(), 2u);
    EXPECT_EQ(last("content.weibo.del").queryValue("id"), "51");
    fnd::Scheduler::instance().advance(10);   // the toast runs its time

    // The server agrees, and the rows changed meanwhile: the deleted post goes, not row 0.
    reply("content.weibo.del", R"({"result":"ok"})");
    confirm(0);
    // The rows are swapped after the confirmation and before the answer is waited for, so row 0 is
    // now "52". Removing by the remembered index would take the wrong comment.
    table->setSourceData({other, mine});
    ASSERT_TRUE(waitFor([&] { return lastToast() == "该评论已删除"; }));
    ASSERT_EQ(table->sourceData().size(), 1u);
    EXPECT_EQ(table->sourceData()[0]->tid(), "52");
    fnd::Scheduler::instance().advance(10);

    // A refresh while the sheet is up puts another comment in the tapped row: the delete still
    // names the comment that was tapped.
    show(6, {mine, other});
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, 0));
    table->setSourceData({other, mine});
    table->reloadData();
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
        if (sheets[0]->buttonTitleAtIndex(i) == "删除")
            sheets[0]->dismissWithClickedButtonIndex(i, false);
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    // The third request of the test: one refused, one granted and this one. The cancelled attempt
    // sent none.
    ASSERT_TRUE(waitFor([&] { return requestCount("content.weibo.del") == 3; }));
    EXPECT_EQ(last("content.weibo.del").queryValue("id"), "51");
    ASSERT_TRUE(waitFor([&] { return table->sourceData().size() == 1u; }));
    EXPECT_EQ(table->sourceData()[0]->tid(), "52");
}

TEST_F(CommentListTest, TenThousandCommentsMakeOnlyTheVisibleRows) {
    WeiboCommentTableView::Rows rows;
    rows.reserve(10000);
    // Every seventh comment, 1429 of the 10000, is long, so the rows differ in height and the
    // total must come out above 10000 template heights.
    for (int i = 0; i < 10000; ++i)
        rows.push_back(comment(QString::number(1000 + i), "听众" + QString::number(i), i % 7 ? "好听" : QString("长评论").repeated(30)));
    show(6, rows);
    // Jumping to the middle needs the position of rows that were never shown, so heights must be
    // known without making cells.
    table->setContentOffset(QPointF(0, table->contentSize().height() / 2));
    ui::View::flushLayouts();
    // The count covers every cell made so far, at the top and after the jump, so it stays this low
    // only if cells are made just for what the 400-point table shows.
    EXPECT_LT(table->cellsCreated(), 30);
    EXPECT_GT(table->contentSize().height(), 10000 * WeiboCellComment::kTemplateHeight);
}

TEST_F(CommentListTest, TheHatRowSitsOnTheHeaderAndItsButtonsFlip) {
    // The flag goes before the header: setting the header is what puts the row on it, and the end
    // of this test shows a table without the flag getting none.
    table->setHatShow(true);
    auto *header = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    table->setPyxView(header);
    HatRefreshHeadView *hat = table->hatView();
    ASSERT_TRUE(hat);
    EXPECT_EQ(header->hatView(), hat);
    EXPECT_DOUBLE_EQ(hat->width(), table->width());
    EXPECT_DOUBLE_EQ(hat->height(), 32);
    ASSERT_EQ(hat->items().size(), 4);
    // Plain picture first, pressed one second, in the order of the buttons. Names are compared as
    // exact strings, so the "@2x" in the middle of the last one matters.
    const char *images[][2] = {{"weibo_friends", "weibo_friends_pressed"},
                               {"weibo_at_me", "weibo_at_me_pressed"},
                               {"weibo_write", "weibo_write_pressed"},
                               {"weibo_private_message", "weibo_private_message@2x_pressed"}};
    for (int i = 0; i < 4; ++i) {
        ui::Button *b = hat->items().at(i);
        // The tags run on from kHatFirstTag without gaps, and the click handler tells the buttons
        // apart by them.
        EXPECT_EQ(b->tag(), WeiboCommentTableView::kHatFirstTag + i);
        EXPECT_EQ(b->titleForState(ui::ControlStateNormal), "演唱");
        table->onHatViewButtonClick(b);   // unselected: the pressed picture
        EXPECT_TRUE(b->isSelected());
        EXPECT_EQ(b->currentImage().name(), images[i][1]);
        table->onHatViewButtonClick(b);   // selected: back to the plain one
        EXPECT_FALSE(b->isSelected());
        EXPECT_EQ(b->currentImage().name(), images[i][0]);
    }
    // Another tag is not a hat button.
    auto *other = new ui::Button;
    other->setTag(2224);
    table->onHatViewButtonClick(other);
    EXPECT_FALSE(other->isSelected());
    delete other;

    // Without the flag the header gets no row.
    auto *plain = new WeiboCommentTableView(QRectF(0, 0, 320, 400));
    owner->view()->addSubview(plain);
    plain->setPyxView(new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150)));
    EXPECT_EQ(plain->hatView(), nullptr);
}

TEST_F(CommentListTest, RowControlsOpenTheAuthorAndTheAccompaniment) {
    auto w = comment("301", "听众", "好听");
    w->setBzid("123");
    w->setSong_name("月亮代表我的心");
    auto *control = new UIAsyncImageView(QRectF(0, 0, 10, 10));
    // The control carries a plain pointer, so w has to live as long as the control is clicked. No
    // rows are loaded in this test: the handlers take the post from the control alone.
    control->customObject = w.get();
    owner->view()->addSubview(control);

    table->onBanzouClick(control);
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->screenClassName(), "AccompanyProfileController");
    EXPECT_EQ(pushed->screenSetup().value("song").QVMStringForKey("bzid"), "123");
    EXPECT_EQ(pushed->screenSetup().value("song").QVMStringForKey("name"), "月亮代表我的心");
    nav->popToRootViewControllerAnimated(false);

    // A control that carries nothing opens nothing.
    auto *bare = new UIAsyncImageView(QRectF(0, 0, 10, 10));
    owner->view()->addSubview(bare);
    // Cleared because the screen pushed above would otherwise still be recorded, and the check
    // below could not tell it from a new one.
    KBaseViewController::lastPushed = nullptr;
    table->onBanzouClick(bare);
    table->onImageClick(bare);
    EXPECT_EQ(KBaseViewController::lastPushed, nullptr);
    table->onAlbumClick(control);   // a log line only
    table->onUnfolderClick(control);
    EXPECT_FALSE(table->isBusy());
}
