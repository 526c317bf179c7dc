// The compact post row and its table: a fixed 160 pt, ranking marks in ranked lists, the chorus
// pair, the invitation and the solo work, the centred counter group, a reused row for a post
// without a song, and what its taps open.

#include "FeedTestEnv.h"

#include "ImageView.h"
#include "KAccompanyWeiboTableView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "NavigationController.h"
#include "PostRowText.h"
#include "Screenshot.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiboCellSimple.h"

#include <QDateTime>

using ft::post;
using ft::work;

namespace {

struct CompactOwner : KBaseViewController, KTableDelegate {
    bool needMore(ui::TableView *) override { return false; }
    void doMore(ui::TableView *) override {}
    ui::ViewController *viewController() override { return this; }
};

class CompactRowTest : public ft::FeedTest {
protected:
    void SetUp() override {
        ft::FeedTest::SetUp();
        owner = new CompactOwner;
        nav = new ui::NavigationController(owner);
        window->setRootViewController(nav);
        table = new KAccompanyWeiboTableView(QRectF(0, 0, 320, 460));
        table->setKdelegate(owner);
        owner->view()->addSubview(table);
    }
    void TearDown() override {
        delete nav;
        ft::FeedTest::TearDown();
    }
    WeiboCellSimple *row(int i) {
        return static_cast<WeiboCellSimple *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(i, 0)));
    }
    uitest::ShownWindow window;
    CompactOwner *owner = nullptr;
    ui::NavigationController *nav = nullptr;
    KAccompanyWeiboTableView *table = nullptr;
};

}  // namespace

TEST_F(CompactRowTest, RowsAre160PointsAndRankedListsShowTheirMarks) {
    KWeiboTableViewV2::Rows rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(work(QString::number(10 + i), "歌手", i == 4 ? QString("很长").repeated(200) : QString("歌")));
    table->setSourceData(rows);
    table->reloadData();
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath::make(i, 0)), 160) << i;
    table->setPageType(1);
    for (int i = 0; i < 3; ++i) {
        WeiboCellSimple *r = row(i);
        EXPECT_FALSE(r->rankImageView()->isHidden());
        EXPECT_EQ(r->rankImageView()->image().name(), QString("weibo_rank%1").arg(i + 1));
        EXPECT_TRUE(r->rankLabel()->isHidden());
    }
    WeiboCellSimple *fourth = row(3);
    EXPECT_EQ(fourth->rankImageView()->image().name(), "weibo_rank");
    EXPECT_FALSE(fourth->rankLabel()->isHidden());
    EXPECT_EQ(fourth->rankLabel()->text(), "4");
    table->setPageType(0);
    EXPECT_TRUE(row(0)->rankImageView()->isHidden());
}

TEST_F(CompactRowTest, ChorusInvitationAndSoloFillTheirFacesAndCounters) {
    auto chorus = work("20", "小明");
    auto gone = post("", "", "");   // the partner's post is deleted
    chorus->setCombinedBy(gone);
    auto invite = work("21", "邀请者");
    invite->setIsInvited(true);
    invite->setHcCount("4");
    auto solo = work("22", "独唱者");
    solo->setReplys("3");
    solo->setLikedCount("120");
    solo->setListenedCount("7");
    auto plain = post("23", "说话的人", "没有歌");
    table->setSourceData({chorus, invite, solo, plain});
    table->reloadData();
    ui::View::flushLayouts();

    WeiboCellSimple layout;
    WeiboCellSimple *a = row(0);
    EXPECT_TRUE(a->singleView()->isHidden());
    EXPECT_EQ(a->nameDouble1()->text(), "已删除");
    EXPECT_FALSE(a->faceDouble1()->isUserInteractionEnabled());
    EXPECT_EQ(a->faceDouble1()->customObject.data(), nullptr);
    EXPECT_EQ(a->hcCount()->text(), "0");

    WeiboCellSimple *b = row(1);
    EXPECT_EQ(b->nameDouble0()->text(), "邀请者");
    EXPECT_EQ(b->nameDouble1()->text(), "邀请");
    EXPECT_EQ(b->faceDouble1()->customObject.data(), nullptr);
    EXPECT_EQ(b->hcCount()->text(), "4");

    WeiboCellSimple *c = row(2);
    EXPECT_TRUE(c->doubleView()->isHidden());
    EXPECT_TRUE(c->hcCount()->isHidden());
    EXPECT_EQ(c->nameSingle0()->text(), "独唱者");
    // "3", "120" and "7": one group from the listens icon to the reply count, centred where the
    // template centred it, each label as wide as its text.
    EXPECT_DOUBLE_EQ(c->image4View()->x(), 0);
    EXPECT_DOUBLE_EQ(c->rectView()->width(), ft::right(c->replyCount()));
    EXPECT_NEAR(c->rectView()->frame().center().x(), layout.rectView()->frame().center().x(), 0.5);
    EXPECT_DOUBLE_EQ(c->favoriteCount()->width(), postrow::labelTextWidth(c->favoriteCount()));
    EXPECT_LT(ft::right(c->listenCount()), c->image3View()->x() + 0.01);
    EXPECT_LT(ft::right(c->favoriteCount()), c->image1View()->x() + 0.01);
    ui::Screenshot::save(window.window, ft::artifact("compact_rows.png"));
    // The counters' icons are drawn pictures of the bundle, each its own.
    QStringList icons;
    for (ui::View *v : {c->image1View(), c->image2View(), c->image3View(), c->image4View(), c->image5View()}) {
        auto *icon = qobject_cast<ui::ImageView *>(v);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->image().isPlaceholder()) << icon->image().name().toStdString();
        icons << icon->image().name();
    }
    icons.removeDuplicates();
    EXPECT_EQ(icons.size(), 5);

    // The chorus row reused for a post without a song shows none of its picture, faces or time.
    WeiboCellSimple reused;
    reused.setContent(chorus->real_content());
    reused.cellForWeibo(chorus.get(), ui::IndexPath::make(0, 0));
    reused.setContent(plain->real_content());
    reused.cellForWeibo(plain.get(), ui::IndexPath::make(3, 0));
    EXPECT_EQ(reused.albumPic()->customObject.data(), nullptr);
    EXPECT_EQ(reused.faceDouble0()->customObject.data(), nullptr);
    EXPECT_TRUE(reused.doubleView()->isHidden());
    EXPECT_EQ(reused.signTimeLabel()->text(), "");
    EXPECT_EQ(reused.contentLabel()->text(), "没有歌");

    // A face opens its user's zone; the album picture opens nothing.
    KBaseViewController::lastPushed = nullptr;
    c->albumClicked(c->albumPic());
    EXPECT_EQ(KBaseViewController::lastPushed.data(), nullptr);
    a->faceClicked(a->faceDouble1());   // the deleted partner: nothing
    EXPECT_EQ(KBaseViewController::lastPushed.data(), nullptr);
    c->faceClicked(c->faceSingle0());
    EXPECT_NE(KBaseViewController::lastPushed.data(), nullptr);
}

// A forward carries no recording of its own: its row shows the forwarded work (song, picture,
// singer, whose face opens his zone) with the forward's own text and time, and no chorus counter.
// Where a chorus counter shows, the text ends before it.
TEST_F(CompactRowTest, AForwardShowsTheWorkItForwardedAndWhenAndTheChorusCounterStandsClearOfTheText) {
    auto original = work("30", "原唱者", "月亮代表我的心");
    auto forward = post("31", "转发者", "转发一下");
    forward->setType(1);
    forward->setReplyTo(original);
    forward->setAddtime(QString::number(QDateTime::currentSecsSinceEpoch() - 5));
    auto invite = work("32", "邀请者", "甜蜜蜜");
    invite->setIsInvited(true);
    invite->setReal_content(QString("一起来唱").repeated(20));
    table->setSourceData({forward, invite});
    table->reloadData();
    ui::View::flushLayouts();

    WeiboCellSimple *f = row(0);
    EXPECT_EQ(f->songNameLabel()->text(), "月亮代表我的心");
    EXPECT_EQ(f->contentLabel()->text(), "转发一下");
    EXPECT_EQ(f->signTimeLabel()->text(), "刚刚");
    EXPECT_FALSE(f->singleView()->isHidden());
    EXPECT_EQ(f->nameSingle0()->text(), "原唱者");
    EXPECT_EQ(f->albumPic()->customObject.data(), original.get());
    EXPECT_TRUE(f->image5View()->isHidden());
    EXPECT_TRUE(f->hcCount()->isHidden());

    WeiboCellSimple *i = row(1);
    EXPECT_FALSE(i->image5View()->isHidden());
    EXPECT_FALSE(i->contentLabel()->frame().intersects(i->image5View()->frame()));
    EXPECT_FALSE(i->contentLabel()->frame().intersects(i->hcCount()->frame()));
    ui::Screenshot::save(window.window, ft::artifact("compact_rows_forward.png"));

    KBaseViewController::lastPushed = nullptr;
    f->faceClicked(f->faceSingle0());
    ASSERT_NE(KBaseViewController::lastPushed.data(), nullptr);
}
