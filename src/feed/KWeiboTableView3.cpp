/*
 * Fills the tagged post rows. cellForWeibo takes a row, wipes it, lays out the counts and then
 * hands the post to the solo, chorus or invitation layout, or fills the row from the reposted
 * work. Rows are reused, so the layouts start from frames and flags an earlier post may have left.
 * Texts must be set before widths are measured, and widths before the views to their right are
 * moved. In chorus and invitation rows the second face's left edge bounds the names, even while
 * that face is hidden.
 */
#include "KWeiboTableView3.h"

#include "Image.h"
#include "ImageView.h"
#include "KWeiboCell.h"
#include "Label.h"
#include "PostRowText.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiBoHolder3.h"

#include <algorithm>

namespace {

using postrow::countOrZero;

void showAll(std::initializer_list<ui::View *> views, bool shown) {
    for (ui::View *v : views)
        v->setHidden(!shown);
}

void fitWidth(ui::Label *label) { postrow::resizeW(label, postrow::labelTextWidth(label)); }

}  // namespace

KWeiboTableView3::KWeiboTableView3(const QRectF &frame, Style style) : KWeiboTableViewV2(frame, style) {}

KWeiboTableView3::~KWeiboTableView3() = default;

ui::TableViewCell *KWeiboTableView3::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    return cellForWeibo(weiboForIndexPath(path));
}

KWeiboCell *KWeiboTableView3::cellForWeibo(WeiBo *post) {
    // The cast relies on this identifier being used for KWeiboCell rows alone.
    auto *row = static_cast<KWeiboCell *>(dequeueReusableCellWithIdentifier(QString::fromLatin1(KWeiboCell::kReuseIdentifier)));
    if (!row) {
        row = WeiBoHolder3::loadRow();
        WeiBoHolder3 &h = *row->holder();
        // The tap targets are added only when a row is made; a reused row still has them.
        for (UIAsyncImageView *face : {h.userFace0, h.userFace1})
            face->addTarget(this, [this](ui::Control *c) { onImageClick(c); }, ui::ControlEventTouchUpInside);
    }
    if (!post)
        return row;
    WeiBoHolder3 &h = *row->holder();
    WeiBo &w = *post;
    // Wiped before anything is filled in, because the paths below set different views, and a post
    // with no song of its own or in its origin gets nothing but the counts.
    clearRow(h);
    // A reposted work's row shows the work, and so the work's counts.
    layCounts(h, *w.countsPost());
    if (w.hasSong()) {
        // Invitation is tested first, so a post that is both invited and together gets the
        // invitation layout.
        if (w.isInvited())
            songInvite(h, post);
        else if (w.isTogether())
            singTogether(h, post);
        else
            singAlone(h, post);
        return row;
    }
    const auto origin = w.replyTo();
    if (!origin || !origin->hasSong())
        return row;
    WeiBo &o = *origin;
    h.songName->setText(w.songName());
    // In a reposted chorus the partner takes the first face and the origin's author the second. A
    // chorus without a partner falls through to the solo form below.
    if (const auto partner = w.combinedBy(); w.isTogether() && partner) {
        h.userName0->setText(partner->nickname());
        h.userName1->setText(o.nickname());
        h.userFace0->LoadImage(partner->face());
        h.userFace0->customObject = partner.get();
        h.userFace1->setImage(ui::Image::named(QStringLiteral("avatar_default")));
        h.userFace1->setUrl(QString());
        h.userFace1->customObject = origin.get();
        h.userFace1->LoadImage(o.face());
        h.userFace1->setImageLoadStype(WeiBoHolder3::kRoundedFace);
        h.userFace1->setUserInteractionEnabled(true);
        showAll({h.userFace1, h.userName1}, true);
        return row;
    }
    // A reposted solo work: its author first, no second person.
    h.userName0->setText(o.nickname());
    h.userName1->setText(QString());
    h.userFace0->LoadImage(o.face());
    h.userFace0->customObject = origin.get();
    // The second face stays visible as a plain placeholder that takes no taps and is tied to no
    // post; clearRow hid it, hence the setHidden(false) below. showUser1 and the chorus branch
    // above turn taps on again when the row is reused.
    h.userFace1->setUserInteractionEnabled(false);
    h.userFace1->setImage(ui::Image::named(QStringLiteral("weibo_cell3_default_face")));
    h.userFace1->setUrl(QString());
    h.userFace1->customObject = nullptr;
    h.userFace1->setImageLoadStype(WeiBoHolder3::kPlainFace);
    h.userFace1->setHidden(false);
    return row;
}

// Url and customObject go together with the picture, so a face that is not filled again no longer
// points at the previous post's user. The labels of the count bar are left alone because layCounts
// sets them right afterwards.
void KWeiboTableView3::clearRow(WeiBoHolder3 &h) {
    for (UIAsyncImageView *face : {h.userFace0, h.userFace1}) {
        face->setImage(ui::Image::named(QStringLiteral("weibo_cell3_default_face")));
        face->setUrl(QString());
        face->customObject = nullptr;
    }
    for (ui::Label *l : {h.userName0, h.userName1, h.songName, h.createTimeCount, h.heChangCount})
        l->setText(QString());
    h.tagWeibo->setImage(ui::Image());
    showAll({h.userGender0, h.userGender1, h.userFace1, h.userName1, h.middleCharater, h.createTimePic, h.heChangPic,
             h.heChangCount},
            false);
}

// Left to right, each view moves right by what the counts before it grew; a count is as wide as
// its text, and the bar keeps its left end.
void KWeiboTableView3::layCounts(WeiBoHolder3 &h, const WeiBo &w) {
    // The order of the entries matters, since the shift builds up along it. An entry with a text
    // must be a Label, which the cast below relies on; the icons carry nullptr and keep their
    // width.
    const std::pair<ui::View *, const QString *> bar[] = {
        {h.m_image1View, nullptr}, {h.m_replyCount, &w.replys()},        {h.m_image2View, nullptr},
        {h.m_forwardCount, &w.forwards()}, {h.m_image3View, nullptr}, {h.m_favoriteCount, &w.likedCount()},
        {h.m_image4View, nullptr}, {h.m_listenCount, &w.listenedCount()}};
    double shift = 0;
    for (const auto &[view, text] : bar) {
        double growth = 0;
        if (text) {
            auto *label = static_cast<ui::Label *>(view);
            // Growth is measured against the present width, so a reused row adjusts from the last
            // post's layout. A label 20 wide given a text 32 wide grows by 12 and pushes the later
            // views right by 12; a next text of 25 gives -7 and pulls them back by 7.
            growth = postrow::textWidth(*text, label->font()) - label->width();
            label->setText(*text);
        }
        // The view moves by what came before it; its own growth joins the shift afterwards and so
        // affects later views only.
        view->setFrame(QRectF(view->x() + shift, view->y(), view->width() + growth, view->height()));
        shift += growth;
    }
}

// Only the value 1 gives the male icon; any other value gets the female one.
void KWeiboTableView3::showGender(const WeiBo &post, ui::ImageView *view) {
    view->setImage(ui::Image::named(post.gender() == 1 ? QStringLiteral("weibo_cell3_male") : QStringLiteral("weibo_cell3_female")));
}

// Leaves the width of userName0 as it is; the three layouts fit it after this call, once the text
// is known.
void KWeiboTableView3::showUser0(WeiBoHolder3 &h, WeiBo *post) {
    h.userFace0->LoadImage(post->face());
    h.userFace0->customObject = post;
    h.songName->setText(post->songName());
    h.userName0->setText(post->nickname());
    h.userFace0->setImageLoadStype(WeiBoHolder3::kRoundedFace);
    h.userGender0->setHidden(false);
    showGender(*post, h.userGender0);
}

void KWeiboTableView3::showUser1(WeiBoHolder3 &h, WeiBo *post) {
    showAll({h.userFace1, h.userGender1, h.userName1, h.middleCharater}, true);
    // A reposted solo work may have switched taps off on this row.
    h.userFace1->setUserInteractionEnabled(true);
    h.userFace1->customObject = post;
    h.userFace1->LoadImage(post->face());
    h.userFace1->setImageLoadStype(WeiBoHolder3::kRoundedFace);
    h.userName1->setText(post->nickname());
    showGender(*post, h.userGender1);
}

// Hides the second person without moving anything: userFace1's x still serves as the right limit
// for the first name. userName1 keeps its text, which clearRow has already emptied for a row on
// its way through cellForWeibo.
void KWeiboTableView3::hidenUser1(WeiBoHolder3 &h) {
    h.userFace1->customObject = nullptr;
    h.userFace1->setImage(ui::Image::named(QStringLiteral("weibo_cell3_default_face")));
    h.userFace1->setUrl(QString());
    showAll({h.userGender1, h.userName1, h.middleCharater, h.userFace1}, false);
}

// Sets texts and visibility but no frames, unlike layTimeLine. Without a partner the count reads
// "0".
void KWeiboTableView3::showHCIconAndCount(const WeiBo &post, WeiBoHolder3 &h) {
    h.heChangPic->setHidden(false);
    const auto partner = post.combinedBy();
    h.heChangCount->setText(partner ? countOrZero(partner->hcCount()) : QStringLiteral("0"));
    h.createTimePic->setHidden(false);
    h.createTimeCount->setText(date::dateStringSinceNow(post.addtime()));
}

// Works from left to right, as each position depends on the width before it: the time label is
// fitted to its text, the chorus icon goes after its right edge, and the count after the icon.
// With the time label at x 30 and 50 wide, the icon lands at 30 + 50 + 2 = 82. A null chorusCount
// hides icon and count and ends the layout there.
void KWeiboTableView3::layTimeLine(WeiBoHolder3 &h, const WeiBo &w, const QString *chorusCount) {
    h.createTimePic->setHidden(false);
    h.createTimeCount->setText(w.addtime().isEmpty() ? QString() : date::dateStringSinceNow(w.addtime()));
    fitWidth(h.createTimeCount);
    showAll({h.heChangPic, h.heChangCount}, chorusCount != nullptr);
    if (!chorusCount)
        return;
    postrow::moveX(h.heChangPic, postrow::right(h.createTimeCount) + m_widthIconHeFromLabelTime);
    h.heChangCount->setText(*chorusCount);
    postrow::moveX(h.heChangCount, postrow::right(h.heChangPic) + m_widthLabelHeFromIconHe);
    fitWidth(h.heChangCount);
}

void KWeiboTableView3::singAlone(WeiBoHolder3 &h, WeiBo *post) {
    hidenUser1(h);
    showUser0(h, post);
    h.tagWeibo->setImage(ui::Image::named(QStringLiteral("weibo_cell3_dc")));
    layTimeLine(h, *post, nullptr);
    const double room = frame().width();
    // Song and name may run as far as the table's right edge. In a table 320 wide, a label at x 80
    // with a text 300 wide is cut to 240, while a text 100 wide keeps its 100.
    for (ui::Label *l : {h.songName, h.userName0})
        postrow::resizeW(l, std::min<double>(postrow::labelTextWidth(l), room - l->x()));
}

void KWeiboTableView3::singTogether(WeiBoHolder3 &h, WeiBo *post) {
    showUser0(h, post);
    const auto partner = post->combinedBy();
    if (partner)
        showUser1(h, partner.get());
    else
        hidenUser1(h);
    h.tagWeibo->setImage(ui::Image::named(QStringLiteral("weibo_cell3_hc")));
    // Measures both names, so they must be set by now. Without a partner userName1 is empty and
    // takes no width.
    resizeTogetherCellHolder(h);
    // The takes are counted on the partner's post, whereas songInvite reads them from the post
    // itself.
    const QString count = partner ? countOrZero(partner->hcCount()) : QStringLiteral("0");
    layTimeLine(h, *post, &count);
}

void KWeiboTableView3::songInvite(WeiBoHolder3 &h, WeiBo *post) {
    showUser0(h, post);
    hidenUser1(h);
    resizeInviteCellHolder(h);
    h.tagWeibo->setImage(ui::Image::named(QStringLiteral("weibo_cell3_yq")));
    postrow::resizeW(h.userName0, h.userFace1->x() - h.userName0->x());
    const QString count = countOrZero(post->hcCount());
    layTimeLine(h, *post, &count);
}

// Both names shrink by one factor when the pair and the middle word do not fit before the second
// face; the middle word keeps its width.
void KWeiboTableView3::resizeTogetherCellHolder(WeiBoHolder3 &h) {
    const double w0 = postrow::labelTextWidth(h.userName0), w1 = postrow::labelTextWidth(h.userName1);
    const double wm = h.middleCharater->width();
    // The 5 taken off covers the two default gaps of 2 added below, which the fit test does not
    // count; wider gaps need a larger allowance.
    const double room = h.userFace1->x() - h.userName0->x() - 5;
    // With names 80 and 60 wide, a middle word of 20 and a room of 120, the sum 160 is too wide,
    // so the scale is (120 - 20) / 140, about 0.71, and the names get about 57 and 43. The test on
    // w0 + w1 avoids dividing by zero when both names are empty.
    const double scale = (w0 + wm + w1 > room && w0 + w1 > 0) ? (room - wm) / (w0 + w1) : 1;
    // Each view is placed from the right edge of the one before it, so this order has to stay.
    postrow::resizeW(h.userName0, w0 * scale);
    postrow::moveX(h.middleCharater, postrow::right(h.userName0) + m_widthLabelBreakFromLabel1);
    postrow::moveX(h.userName1, postrow::right(h.middleCharater) + m_widthLabel2FromLabelBreak);
    postrow::resizeW(h.userName1, w1 * scale);
}

void KWeiboTableView3::resizeInviteCellHolder(WeiBoHolder3 &h) {
    const double w0 = postrow::labelTextWidth(h.userName0);
    const double room = h.userFace1->x() - h.userName0->x() - 5;
    if (w0 > room)
        postrow::resizeW(h.userName0, h.userName0->width() * room / w0);
}
