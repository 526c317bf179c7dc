// The feed post row: its height rule, the fill of each kind of post (own work, chorus, chorus
// invitation, repost, deleted origin), the name lines, the counts bar, the relative time and the
// taps it reports. PNGs of each kind go to build/test-artifacts.

#include "FeedTestEnv.h"

#include "Button.h"
#include "ImageView.h"
#include "KMostPopularUserTableViewCell.h"
#include "KTableViewButton.h"
#include "MyUIImageView.h"
#include "Label.h"
#include "PostRowText.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCell4.h"
#include "WeiboCellDelegate.h"

#include <QDateTime>

#include <cmath>

using ft::post;
using ft::right;
using ft::work;

namespace {


// Logs each callback as kind and post id in call order, such as "face:80", so one list comparison
// checks which taps were reported, for which post and in what order.
struct Taps : QObject, WeiboCellDelegate {
    QStringList seen;
    void weiboCellAlbumClicked(WeiboBaseCell *, ui::View *s) override { seen << "album:" + tidOf(s); }
    void weiboCellAddPlayListClicked(WeiboBaseCell *, ui::View *s) override { seen << "play:" + tidOf(s); }
    void weiboCellFaceClicked(WeiboBaseCell *, ui::View *s) override { seen << "face:" + tidOf(s); }
    // The id is read from the post carried by the tapped view, not from the cell. A view of
    // another class, or one that carries no post, gives "?", so a report from an empty seat would
    // still show in the log.
    static QString tidOf(ui::View *s) {
        auto *f = qobject_cast<UIAsyncImageView *>(s);
        auto *w = f ? qobject_cast<WeiBo *>(f->customObject.data()) : nullptr;
        return w ? w->tid() : QString("?");
    }
};

class PostRowTest : public ft::FeedTest {
protected:
    // Takes a row through one full fill. The same text feeds the extra, the content label and the
    // row height, so the three agree. The extra is set before cell4ForWeibo because the blocks
    // under the text are placed by it. Calling this twice on one cell is how the tests imitate a
    // reused row.
    void fill(WeiboCell4 &cell, const std::shared_ptr<WeiBo> &w) {
        const QString text = w->real_content();
        cell.setFolderContent(false);
        cell.setDetalHeight(WeiboCell4::textExtra(text));
        cell.setContent(text);
        cell.cell4ForWeibo(w.get(), ui::IndexPath::make(0, 0));
        cell.setFrame(QRectF(0, 0, 320, WeiboCell4::heightForWeibo(*w, text)));
    }
    void save(WeiboCell4 &cell, const QString &name) { ui::Screenshot::save(&cell, ft::artifact(name)); }
};

// Type 1 with an answered id but no setReplyTo is what makes a deleted origin here. Adding the
// origin record would turn it into the ordinary repost that repostOf builds.
std::shared_ptr<WeiBo> deletedOrigin() {
    auto w = post("30", "转发者", "原帖没了");
    w->setType(1);
    w->setTotid("29");   // answers a post that is gone
    return w;
}

// Sets both the origin's id and its record, which must name the same post. The repost's own id is
// 40, which tells it apart from the origin when a view's carried post is checked.
std::shared_ptr<WeiBo> repostOf(const std::shared_ptr<WeiBo> &origin) {
    auto w = post("40", "转发者", "好听！");
    w->setType(1);
    w->setTotid(origin->tid());
    w->setReplyTo(origin);
    return w;
}

}  // namespace

TEST_F(PostRowTest, RowHeightFollowsTheKindOfPostAndTheTextExtra) {
    const QString longText = QString("很长的一段话").repeated(40);
    const int e = WeiboCell4::textExtra(longText);
    ASSERT_GT(e, 0);
    // A one-character text adds nothing, so the loop below can use it to measure the bare height
    // of each kind of post.
    EXPECT_EQ(WeiboCell4::textExtra("短"), 0);
    struct Case {
        const char *name;
        std::shared_ptr<WeiBo> post;
        double base;
    } cases[] = {
        {"own work", work("1", "歌手"), 310},
        {"repost of a work", repostOf(work("2", "原唱")), 355},
        {"deleted origin", deletedOrigin(), 193},
        {"plain text: no room for a recording", post("3", "路人", "只是说话"), 310 - WeiboCell4::kRecordingBlockHeight},
    };
    // Each post is measured twice, and the text passed in decides the extra, not the text the post
    // holds. A repost, for example, gives 355 with the short text and about 355 + e with the long
    // one.
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(WeiboCell4::heightForWeibo(*c.post, "短"), c.base) << c.name;
        // The extra is held as a whole number while the height is a double, so a difference of up
        // to one point is accepted.
        EXPECT_NEAR(WeiboCell4::heightForWeibo(*c.post, longText), c.base + e, 1.0) << c.name;
    }
}

TEST_F(PostRowTest, DeletedOriginShowsItsBlockAndEndsTheBackgroundAt193PlusTheExtra) {
    WeiboCell4 cell;
    auto w = deletedOrigin();
    // The text has to overflow the template's text area. With an extra of 0 the position checks
    // below would pass even if nothing moved down.
    w->setReal_content(QString("两行以上的文字内容").repeated(8));
    fill(cell, w);
    const int d = cell.detalHeight();
    ASSERT_GT(d, 0);
    EXPECT_FALSE(cell.deleteView()->isHidden());
    EXPECT_TRUE(cell.downView()->isHidden());
    // The deleted block takes the slot of the hidden downView: that view's template position,
    // pushed down by the text extra.
    EXPECT_DOUBLE_EQ(cell.deleteView()->y(), cell.yDownView() + d);
    EXPECT_DOUBLE_EQ(cell.allBackground()->y() + cell.allBackground()->height(), 193 + d);
    EXPECT_EQ(cell.userNameOrigin1()->text(), "");
    save(cell, "feed_row_deleted_origin.png");
}

// One cell goes through four fills on purpose. Each later kind must undo what the one before it
// left behind, so the order of the fills is part of the test.
TEST_F(PostRowTest, OwnWorkChorusAndInvitationFillTheAuthorLineAndCounts) {
    WeiboCell4 cell;
    // A chorus whose names fit: both full width with the joining word between them.
    auto chorus = work("10", "小明");
    auto partner = work("11", "小红");
    partner->setHcCount("7");
    chorus->setCombinedBy(partner);
    fill(cell, chorus);
    EXPECT_FALSE(cell.userFaceOrigin1()->isHidden());
    EXPECT_EQ(cell.userNameOriginAnd()->text(), "和");
    // A width equal to the label's measured text width means the name was not squeezed. The same
    // check on the second name shows that both fit.
    EXPECT_DOUBLE_EQ(cell.userNameOrigin0()->width(), WeiboCell4::getLabelWidth(cell.userNameOrigin0()));
    EXPECT_DOUBLE_EQ(cell.userNameOrigin1()->width(), WeiboCell4::getLabelWidth(cell.userNameOrigin1()));
    // The count was set on the partner and not on the chorus, so "7" can come from the partner's
    // record alone.
    EXPECT_EQ(cell.hcCount()->text(), "7");
    EXPECT_EQ(cell.userFaceOrigin1()->customObject.data(), partner.get());
    // The 45 is the same step that separates a 355 repost row from a 310 own-work row. No text
    // extra appears in the sum, so the check relies on the work's text fitting the template.
    EXPECT_DOUBLE_EQ(cell.allBackground()->height(), cell.heightAllBackgroundImageView() - 45);
    save(cell, "feed_row_chorus.png");

    // The same reused row with a solo work: the second face, name and chorus count go; the
    // author's name runs from its face to the time.
    auto solo = work("12", "独唱者");
    fill(cell, solo);
    EXPECT_TRUE(cell.userFaceOrigin1()->isHidden());
    EXPECT_TRUE(cell.userNameOrigin1()->isHidden());
    EXPECT_TRUE(cell.hcCount()->isHidden());
    const double gap = 6;   // the template's face-to-name gap
    EXPECT_DOUBLE_EQ(cell.userNameOrigin0()->x(), right(cell.userFaceOrigin0()) + gap);
    EXPECT_DOUBLE_EQ(right(cell.userNameOrigin0()), cell.timeLabel()->x());
    save(cell, "feed_row_solo.png");

    // An invitation: the empty seat right after the author's face, the name after the seat,
    // the invitation's own chorus count ("0" when missing).
    auto invite = work("13", "邀请者");
    invite->setIsInvited(true);
    fill(cell, invite);
    EXPECT_FALSE(cell.userFaceOrigin1()->isHidden());
    // The seat is visible but carries no post. Clearing the carried object matters as much as the
    // picture, since a tap is reported by what the view carries.
    EXPECT_EQ(cell.userFaceOrigin1()->customObject.data(), nullptr);
    EXPECT_DOUBLE_EQ(cell.userFaceOrigin1()->x(), right(cell.userFaceOrigin0()) + gap);
    EXPECT_DOUBLE_EQ(cell.userNameOrigin0()->x(), right(cell.userFaceOrigin1()) + gap);
    EXPECT_EQ(cell.hcCount()->text(), "0");
    save(cell, "feed_row_invitation.png");

    // A chorus whose partner post is gone: a default seat that takes no taps, one name only.
    auto orphan = work("14", "小明");
    orphan->setCombinedBy(post("", "", ""));   // no tid: deleted
    fill(cell, orphan);
    // The partner record exists here but has an empty id, so a null check on combinedBy would not
    // be enough to detect a deleted partner. Unlike the invitation's seat, this one is also
    // checked for refusing touches.
    EXPECT_FALSE(cell.userFaceOrigin1()->isUserInteractionEnabled());
    EXPECT_EQ(cell.userFaceOrigin1()->customObject.data(), nullptr);
    EXPECT_TRUE(cell.userNameOrigin1()->isHidden());
    EXPECT_TRUE(cell.userNameOriginAnd()->isHidden());
}

TEST_F(PostRowTest, LongNamesShareTheAuthorLineByTheRule) {
    WeiboCell4 cell;
    auto chorus = work("20", "短名");
    chorus->setCombinedBy(work("21", QString("非常非常长的合唱伙伴名字").repeated(2)));
    fill(cell, chorus);
    // Only the long second name narrows; the first keeps its full width.
    const double w0 = WeiboCell4::getLabelWidth(cell.userNameOrigin0());
    EXPECT_DOUBLE_EQ(cell.userNameOrigin0()->width(), w0);
    EXPECT_LT(cell.userNameOrigin1()->width(), WeiboCell4::getLabelWidth(cell.userNameOrigin1()));

    auto both = work("22", QString("很长的第一个名字").repeated(2));
    both->setCombinedBy(work("23", QString("很长的第二个名字").repeated(2)));
    fill(cell, both);
    // Each ratio is drawn width over full text width. If the names need 100 and 200 but share 150,
    // both are scaled by 150 / 300 = 0.5 and become 50 and 100, so the ratios must match whatever
    // the lengths.
    const double f0 = cell.userNameOrigin0()->width() / WeiboCell4::getLabelWidth(cell.userNameOrigin0());
    const double f1 = cell.userNameOrigin1()->width() / WeiboCell4::getLabelWidth(cell.userNameOrigin1());
    EXPECT_LT(f0, 1.0);
    EXPECT_NEAR(f0, f1, 1e-9);   // both by A / (W0 + W1)
    EXPECT_LE(right(cell.userNameOrigin1()), cell.timeLabel()->x());
    // A missing label measures as 0, so callers can add up widths without checking for null first.
    EXPECT_EQ(WeiboCell4::getLabelWidth(nullptr), 0);
}

TEST_F(PostRowTest, RepostShowsTheOriginLineAndTheOriginsCounts) {
    WeiboCell4 cell;
    auto origin = work("50", "原唱");
    origin->setReplys("12");
    origin->setForwards("3");
    auto w = repostOf(origin);
    // The partner is attached to the repost, not to the origin. The counts therefore come from two
    // records: replies and forwards from the origin, the chorus count from the repost's partner.
    w->setCombinedBy(work("51", "伙伴"));
    w->combinedBy()->setHcCount("4");
    fill(cell, w);
    EXPECT_FALSE(cell.replyView()->isHidden());
    EXPECT_TRUE(cell.originView()->isHidden());
    EXPECT_EQ(cell.replyCount()->text(), "12");
    EXPECT_EQ(cell.forwardCount()->text(), "3");
    EXPECT_EQ(cell.hcCount()->text(), "4");
    EXPECT_EQ(cell.forwardNickName0()->text(), "原唱");
    EXPECT_EQ(cell.forwardNickName1()->text(), "伙伴");
    // The picture carries the repost, so a tap on it would be logged as "album:40" and not with
    // the origin's id 50.
    EXPECT_EQ(cell.albumPic()->customObject.data(), w.get());
    // There is one recording block for both layouts. A repost moves it to the spot marked by
    // albumForward.
    EXPECT_EQ(cell.albumView()->frame().topLeft(), cell.albumForward()->frame().topLeft());
    EXPECT_DOUBLE_EQ(cell.rectView()->y(), cell.downView()->height() - cell.rectView()->height() - 5);
    save(cell, "feed_row_repost_chorus.png");

    // Without a partner record the origin shows as a solo work.
    fill(cell, repostOf(work("52", "原唱")));
    EXPECT_TRUE(cell.forwardImage1View()->isHidden());
    EXPECT_TRUE(cell.hcCount()->isHidden());
    // The name has just two characters, so a width over 100 shows that the label takes the free
    // room instead of shrinking to its text.
    EXPECT_GT(cell.forwardNickName0()->width(), 100);
    save(cell, "feed_row_repost_solo.png");

    // A repost of a chorus invitation: the free seat is drawn, not a grey placeholder.
    auto invitation = work("53", "邀请者");
    invitation->setIsInvited(true);
    fill(cell, repostOf(invitation));
    ASSERT_FALSE(cell.forwardImage1View()->isHidden());
    EXPECT_FALSE(cell.forwardImage1View()->m_pImageView()->image().isNull());
    EXPECT_FALSE(cell.forwardImage1View()->m_pImageView()->image().isPlaceholder());
    save(cell, "feed_row_repost_invitation.png");
}

// The featured post's row: picture, like mark, arrow, count and name by their tags, filled
// again from another post.
TEST_F(PostRowTest, TheFeaturedPostRowShowsItsPostAndRefills) {
    KMostPopularUserTableViewCell row(QStringLiteral("popular"));
    auto first = work("60", "歌手甲");
    first->setLikedCount("12");
    first->setSong_singer("刘若英");
    row.setWeibo(first);
    row.createMostPopularWeiboCell();
    ui::View *content = row.contentView();
    // The loop relies on the tags being consecutive from PictureTag to NameTag. A new tag placed
    // between them is checked too and needs a view of its own.
    for (int tag = KMostPopularUserTableViewCell::PictureTag; tag <= KMostPopularUserTableViewCell::NameTag; ++tag)
        EXPECT_TRUE(content->viewWithTag(tag)) << tag;
    // These two pointers are kept across the later refills, so refilling must write into the same
    // labels. Replacing the labels would leave the checks below reading old views.
    auto *count = qobject_cast<ui::Label *>(content->viewWithTag(KMostPopularUserTableViewCell::LikedCountTag));
    auto *name = qobject_cast<ui::Label *>(content->viewWithTag(KMostPopularUserTableViewCell::NameTag));
    ASSERT_TRUE(count && name);
    EXPECT_EQ(count->text(), "12");
    EXPECT_EQ(name->text(), first->singerName());
    EXPECT_EQ(content->viewWithTag(KMostPopularUserTableViewCell::PictureTag)->frame(), QRectF(5, 5, 50, 50));
    for (int tag : {int(KMostPopularUserTableViewCell::LikeMarkTag), int(KMostPopularUserTableViewCell::ArrowTag)}) {
        auto *mark = qobject_cast<ui::ImageView *>(content->viewWithTag(tag));
        ASSERT_TRUE(mark);
        EXPECT_FALSE(mark->image().isPlaceholder()) << tag;
    }
    EXPECT_EQ(content->viewWithTag(KMostPopularUserTableViewCell::ArrowTag)->frame().size(), QSizeF(10, 15));

    auto second = work("61", "歌手乙");
    second->setLikedCount("3");
    row.setWeibo(second);
    row.createMostPopularWeiboCell();   // built once, filled again
    // One subview for each of the five tags. Building the row again on a refill would add a second
    // set and raise the number.
    EXPECT_EQ(content->subviews().size(), 5);
    EXPECT_EQ(count->text(), "3");
    EXPECT_EQ(name->text(), second->singerName());

    // A forward stands for the work it forwards: the work's likes, not the forward's none.
    auto forward = post("62", "转发者", "转发");
    forward->setType(1);
    // The forward has its own count of "0", different from the "12" of the work it points to, so
    // the check can tell which record was read.
    forward->setLikedCount("0");
    forward->setReplyTo(first);
    row.setWeibo(forward);
    row.createMostPopularWeiboCell();
    EXPECT_EQ(count->text(), "12");
}

TEST_F(PostRowTest, ALongReplyCountWidensLeftAndTheForwardCountStays) {
    WeiboCell4 cell;
    auto w = work("60", "歌手");
    w->setReplys("1");
    fill(cell, w);
    // The frames are copied before the second fill, because that fill moves these same views.
    const QRectF reply = cell.replyCount()->frame(), icon1 = cell.image1View()->frame();
    const QRectF like = cell.favoriteCount()->frame(), forward = cell.forwardCount()->frame();
    w->setReplys("12345");
    fill(cell, w);   // the reused row, filled again
    // The growth g is measured from the drawn width of the first fill. If the label went from 20
    // to 50 wide, g would be 30, and the reply icon and the like count would each move 30 to the
    // left.
    const double g = WeiboCell4::getLabelWidth(cell.replyCount()) - reply.width();
    ASSERT_GT(g, 0);
    EXPECT_DOUBLE_EQ(right(cell.replyCount()), reply.right());
    EXPECT_DOUBLE_EQ(cell.image1View()->x(), icon1.x() - g);
    // For a QRectF, right() is exactly x plus width, without the one-unit offset of the integer
    // QRect, so the two sides compare directly.
    EXPECT_DOUBLE_EQ(cell.favoriteCount()->x() + cell.favoriteCount()->width(), like.right() - g);
    EXPECT_EQ(cell.forwardCount()->frame(), forward);
}

// The counts bar shows the bundle's own count pictures, one for each count, as the compact row.
TEST_F(PostRowTest, TheCountsShowTheirOwnPictures) {
    WeiboCell4 cell;
    fill(cell, work("60", "歌手"));
    QStringList names;
    for (ui::View *v : {cell.image1View(), cell.image2View(), cell.image3View(), cell.image4View(), cell.image5View()}) {
        auto *icon = qobject_cast<ui::ImageView *>(v);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->image().isPlaceholder()) << icon->image().name().toStdString();
        names << icon->image().name();
    }
    // Two counts sharing a picture would collapse into one name and leave fewer than five.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 5);
}

TEST_F(PostRowTest, TimeIsRelativeAndKeepsItsRightEdge) {
    const QDateTime noon(QDate(2013, 5, 20), QTime(12, 0));
    // The clock is fixed before any fill, because the label's text depends on the current time.
    // Noon leaves room for a post three hours old to fall on the same day.
    fnd::Scheduler::instance().useTestClock(double(noon.toSecsSinceEpoch()));
    const qint64 now = noon.toSecsSinceEpoch();
    // One case for each wording: 30 seconds is "just now", 300 seconds is 5 minutes, 10800 seconds
    // before noon is 09:00 today, and 172800 seconds goes back to the 18th and shows a full date.
    struct Case {
        qint64 ago;
        QString text;
    } cases[] = {{30, "刚刚"}, {5 * 60, "5分钟前"}, {3 * 3600, "今天 09:00"}, {2 * 86400, "13-05-18 12:00"}};
    WeiboCell4 cell;
    for (const Case &c : cases) {
        auto w = work("70", "歌手");
        w->setAddtime(QString::number(now - c.ago));
        fill(cell, w);
        EXPECT_EQ(cell.timeLabel()->text(), c.text);
        // The text's width changes from case to case, so the label has to shift its left edge to
        // keep the right one in place.
        EXPECT_DOUBLE_EQ(right(cell.timeLabel()), cell.timeLabelOriginRightX());
        EXPECT_DOUBLE_EQ(cell.timeLabel()->width(), WeiboCell4::getLabelWidth(cell.timeLabel()));
    }
}

TEST_F(PostRowTest, TapsReportTheCarriedPostAndNothingForAnEmptySeat) {
    WeiboCell4 cell;
    Taps taps;
    cell.setWeiboCellDelegate(&taps);
    auto invite = work("80", "邀请者");
    invite->setIsInvited(true);
    fill(cell, invite);
    cell.asyUserHeadClicked(cell.userFaceOrigin0());
    cell.asyUserHeadClicked(cell.userFaceOrigin1());   // the empty seat carries nothing
    cell.asyAlbumClicked(cell.albumPic());
    cell.asyAlbumClicked(cell.albumPlay());
    // Four taps give three entries. Had the empty seat been reported, the list would also hold
    // "face:?".
    EXPECT_EQ(taps.seen, QStringList({"face:80", "album:80", "play:80"}));
}

TEST_F(PostRowTest, AHundredThousandCharacterTextIsCutAtTheHeightLimit) {
    WeiboCell4 cell;
    auto w = work("90", "话痨");
    w->setReal_content(QString("字").repeated(100000));
    fill(cell, w);
    // The limit applies to the label and, in the next check, to the row height. Both must be
    // capped alike, or the row would be taller or shorter than what it draws.
    EXPECT_LE(cell.contentLabel()->height(), postrow::kTextHeightLimit);
    EXPECT_LE(WeiboCell4::heightForWeibo(*w, w->real_content()), WeiboCell4::kTemplateHeight + postrow::kTextHeightLimit);
    // The block below the text moves by the capped extra, the same value the cell was given, so it
    // stays attached to the text even when the text is cut.
    EXPECT_DOUBLE_EQ(cell.downView()->y(), cell.yDownView() + cell.detalHeight());
}

// A reused row given a post without any recording (a plain text post) shows none of what the
// last post's recording block, second face and counts showed.
TEST_F(PostRowTest, ARowReusedForAPlainPostDropsTheLastRecording) {
    WeiboCell4 cell;
    auto chorus = work("50", "小明");
    auto partner = work("51", "小红");
    partner->setHcCount("9");
    chorus->setCombinedBy(partner);
    chorus->setReplys("12");
    fill(cell, chorus);
    // These two asserts prove that the recording was showing first. On a blank row the checks
    // after the plain fill would pass without testing any clearing.
    ASSERT_FALSE(cell.albumView()->isHidden());
    ASSERT_EQ(cell.albumSongName()->text(), "月亮代表我的心");

    auto plain = post("52", "说话的人", "今天天气不错");
    plain->setReplys("3");
    fill(cell, plain);
    EXPECT_TRUE(cell.albumView()->isHidden());
    EXPECT_EQ(cell.albumSongName()->text(), "");
    // Hiding the block is not enough: the picture must also let go of the old post, or a tap
    // handler called with it would report the chorus.
    EXPECT_EQ(cell.albumPic()->customObject.data(), nullptr);
    EXPECT_TRUE(cell.userFaceOrigin1()->isHidden());
    EXPECT_EQ(cell.userFaceOrigin1()->customObject.data(), nullptr);
    EXPECT_TRUE(cell.userNameOrigin1()->isHidden());
    EXPECT_TRUE(cell.hcCount()->isHidden());
    EXPECT_EQ(cell.replyCount()->text(), "3");
    EXPECT_EQ(cell.userNameOrigin0()->text(), "说话的人");
    // Two amounts come off: the 45 of a row without an origin line, and the recording block that a
    // plain post has no use for.
    EXPECT_DOUBLE_EQ(cell.allBackground()->height(), cell.heightAllBackgroundImageView() - 45 - WeiboCell4::kRecordingBlockHeight);
    EXPECT_DOUBLE_EQ(cell.rectView()->y(), cell.yRectView() - WeiboCell4::kRecordingBlockHeight) << "the counts come up under the text";
    save(cell, "feed_row_plain.png");

    // The same row then shows a recording again.
    fill(cell, chorus);
    EXPECT_FALSE(cell.albumView()->isHidden());
    EXPECT_EQ(cell.hcCount()->text(), "9");
    // The counts return to exactly their template position. Their place must be worked out from
    // yRectView on each fill; adjusting the current position would let the shift from the plain
    // post build up over reuses.
    EXPECT_DOUBLE_EQ(cell.rectView()->y(), cell.yRectView());
}
