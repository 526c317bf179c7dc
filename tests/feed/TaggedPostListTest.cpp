// The tagged post table against the devserver: every row is 104 pt; a solo work, a chorus pair,
// an invitation and a repost each show their people, tag and time line; a pair whose names do
// not fit shrinks both names by one factor; the counts bar follows its texts; a reused row shows
// nothing of its last post; a face opens its user's zone.

#include "FeedTestEnv.h"

#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "KWeiboCell.h"
#include "KWeiboTableView3.h"
#include "Label.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "PostRowText.h"
#include "Screenshot.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoHolder3.h"
#include "WeiBoList.h"

namespace {

struct TaggedOwner : KBaseViewController, KTableDelegate {
    bool needMore(ui::TableView *) override { return false; }
    void doMore(ui::TableView *) override {}
    ui::ViewController *viewController() override { return this; }
};

QString topic(const QString &tid, const QString &nickname, const QString &content, const QString &more = QString()) {
    return QStringLiteral(R"({"tid":"%1","uid":"u%1","nickname":"%2","type":"first","totid":"0","content":"%3","addtime":"1369060200","replys":"12","forwards":"3","liked_count":"4","listened_count":"1000","gender":"1"%4})")
        .arg(tid, nickname, content, more);
}

class TaggedPostListTest : public ft::FeedTest {
protected:
    void SetUp() override {
        ft::FeedTest::SetUp();
        owner = new TaggedOwner;
        nav = new ui::NavigationController(owner);
        window->setRootViewController(nav);
        table = new KWeiboTableView3(QRectF(0, 0, 320, 560));
        table->setKdelegate(owner);
        owner->view()->addSubview(table);
    }
    void TearDown() override {
        delete nav;
        ft::FeedTest::TearDown();
    }
    // The user's posts as the list model reads them from the server.
    std::vector<std::shared_ptr<WeiBo>> load() {
        auto list = ModelFactory::make<WeiBoList>();
        list->setType(0);
        list->setUser_id("42");
        list->refresh();
        EXPECT_TRUE(waitFor([&] {
            const int s = list->context() ? list->context()->status() : 0;
            return s == 3 || s == 4;
        }));
        return list->weiboList();
    }
    WeiBoHolder3 &row(int i) {
        auto *cell = qobject_cast<KWeiboCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(i, 0)));
        EXPECT_TRUE(cell);
        return *cell->holder();
    }
    uitest::ShownWindow window;
    TaggedOwner *owner = nullptr;
    ui::NavigationController *nav = nullptr;
    KWeiboTableView3 *table = nullptr;
};

}  // namespace

TEST_F(TaggedPostListTest, EachKindOfWorkShowsItsPeopleTagAndTimeLine) {
    const QString song = "name=月亮代表我的心&artist=邓丽君&bzid=123&fcid=%1&real=唱一首";
    const QByteArray topics =
        (topic("1", "独唱者", song.arg("11")) + "," +
         topic("2", "一个很长很长很长的名字", song.arg("12"),
               QStringLiteral(R"(,"combined_topics":)") + topic("20", "另一个也很长很长的名字", song.arg("20"), R"(,"gender":"2")")) + "," +
         topic("3", "邀请者", song.arg("13"), R"(,"is_invite":"1","hc_count":"5")") + "," +
         topic("4", "转发者", "real=好歌", QStringLiteral(R"(,"type":"forward","totid":"40","to_topics":)") + topic("40", "原作者", song.arg("40"))) + "," +
         topic("5", "说话的人", "real=只是说说"))
            .toUtf8();
    reply("content.user.recent_topics", R"({"result":{"total":"5","limit":"20","topics":[)" + topics + "]}}");
    const auto posts = load();
    ASSERT_EQ(posts.size(), 5u);
    table->setSourceData(posts);
    table->reloadData();
    ui::View::flushLayouts();
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath::make(i, 0)), 104);
    ui::Screenshot::save(window.window, ft::artifact("tagged_rows.png"));

    // Solo: one person, the solo tag, no chorus count, names and song as wide as their texts.
    WeiBoHolder3 &solo = row(0);
    EXPECT_EQ(solo.userName0->text(), "独唱者");
    EXPECT_EQ(solo.songName->text(), "月亮代表我的心");
    EXPECT_EQ(solo.tagWeibo->image().name(), "weibo_cell3_dc");
    EXPECT_EQ(solo.userGender0->image().name(), "weibo_cell3_male");
    EXPECT_TRUE(solo.userFace1->isHidden());
    EXPECT_TRUE(solo.userName1->isHidden());
    EXPECT_TRUE(solo.heChangPic->isHidden());
    EXPECT_DOUBLE_EQ(solo.userName0->width(), postrow::labelTextWidth(solo.userName0));
    EXPECT_DOUBLE_EQ(solo.createTimeCount->width(), postrow::labelTextWidth(solo.createTimeCount));
    // The counts bar: each count as wide as its text, each view after it moved by that growth.
    EXPECT_EQ(solo.m_listenCount->text(), "1000");
    EXPECT_DOUBLE_EQ(solo.m_listenCount->width(), postrow::labelTextWidth(solo.m_listenCount));
    EXPECT_DOUBLE_EQ(solo.m_image1View->x(), 62);
    EXPECT_NEAR(solo.m_image2View->x() - ft::right(solo.m_replyCount), 10, 0.01);
    EXPECT_NEAR(solo.m_image4View->x() - ft::right(solo.m_favoriteCount), 10, 0.01);

    // Chorus: both people, the chorus tag; names that do not fit shrink by one factor and the
    // middle word keeps its width; a partner without a chorus count shows "0".
    WeiBoHolder3 &pair = row(1);
    EXPECT_EQ(pair.userName1->text(), "另一个也很长很长的名字");
    EXPECT_EQ(pair.tagWeibo->image().name(), "weibo_cell3_hc");
    EXPECT_EQ(pair.userGender1->image().name(), "weibo_cell3_female");
    EXPECT_FALSE(pair.userFace1->isHidden());
    EXPECT_EQ(pair.heChangCount->text(), "0");
    EXPECT_FALSE(pair.heChangPic->isHidden());
    const double w0 = postrow::labelTextWidth(pair.userName0), w1 = postrow::labelTextWidth(pair.userName1);
    ASSERT_GT(w0 + w1 + pair.middleCharater->width(), pair.userFace1->x() - 62 - 5) << "the names must not fit";
    EXPECT_NEAR(pair.userName0->width() / w0, pair.userName1->width() / w1, 1e-9);
    EXPECT_DOUBLE_EQ(pair.middleCharater->x(), ft::right(pair.userName0) + 2);
    EXPECT_DOUBLE_EQ(pair.userName1->x(), ft::right(pair.middleCharater) + 2);
    // The shrunk pair fills the room before the second face, the two spacings aside.
    EXPECT_NEAR(ft::right(pair.userName1), pair.userFace1->x() - 5 + 2 + 2, 1e-6);
    EXPECT_DOUBLE_EQ(pair.heChangPic->x(), ft::right(pair.createTimeCount) + 2);
    EXPECT_DOUBLE_EQ(pair.heChangCount->x(), ft::right(pair.heChangPic) + 2);

    // Invitation: the inviter alone, the invitation tag, the post's own chorus count.
    WeiBoHolder3 &invite = row(2);
    EXPECT_EQ(invite.tagWeibo->image().name(), "weibo_cell3_yq");
    EXPECT_EQ(invite.heChangCount->text(), "5");
    EXPECT_TRUE(invite.userName1->isHidden());
    EXPECT_DOUBLE_EQ(invite.userName0->width(), invite.userFace1->x() - invite.userName0->x());

    // A reposted solo work: the origin's author first, no second name, the second face a
    // placeholder that takes no touches.
    WeiBoHolder3 &repost = row(3);
    EXPECT_EQ(repost.userName0->text(), "原作者");
    EXPECT_EQ(repost.userName1->text(), "");
    EXPECT_EQ(repost.userFace0->customObject.data(), posts[3]->replyTo().get());
    EXPECT_FALSE(repost.userFace1->isUserInteractionEnabled());
    EXPECT_EQ(repost.userFace1->customObject.data(), nullptr);
    EXPECT_EQ(repost.userFace1->image().name(), "weibo_cell3_default_face");

    // A row reused for a post without a work shows nothing of the last one.
    table->setSourceData({posts[1], posts[4]});
    table->reloadData();
    ui::View::flushLayouts();
    WeiBoHolder3 &plain = row(1);
    EXPECT_EQ(plain.userName0->text(), "");
    EXPECT_EQ(plain.songName->text(), "");
    EXPECT_EQ(plain.userFace0->customObject.data(), nullptr);
    EXPECT_TRUE(plain.userName1->isHidden());
    EXPECT_TRUE(plain.userFace1->isHidden());
    EXPECT_TRUE(plain.heChangCount->isHidden());

    // A face opens the zone of the person it carries.
    WeiBoHolder3 &again = row(0);
    KBaseViewController::lastPushed = nullptr;
    again.userFace1->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto *zone = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->screenSetup().value("account").QVMStringForKey("uid"), "u20");
}
