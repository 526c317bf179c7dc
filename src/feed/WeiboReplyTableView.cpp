/*
 * Feeds the comment list with rows, heights and action sheets. One cell that serves as a measuring
 * template gives the fonts, widths and base heights, and both the row height and the growths
 * handed to a real cell are measured against it, so the two agree. The answered marks are loaded
 * into a set on each reload and looked up by post id while cells are filled.
 */
#include "WeiboReplyTableView.h"

#include "Files.h"
#include "HatRefreshHeadView.h"
#include "Label.h"
#include "PostMessageViewController.h"
#include "PostPlayback.h"
#include "PostRowText.h"
#include "Value.h"
#include "WeiBo.h"
#include "WeiboReplyCell.h"
#include "iVelum.h"

#include <cmath>

WeiboReplyTableView::WeiboReplyTableView(const QRectF &frame, Style style)
    : KWeiboTableViewV2(frame, style), template_(new WeiboReplyCell) {}

WeiboReplyTableView::~WeiboReplyTableView() {
    // The hat bar handed to a hat header is only referenced there, not shown: it is ours.
    if (HatRefreshHeadView *hat = hatView(); hat && !hat->superview())
        delete hat;
    // The template serves for measuring and isn't added to a view here, so this class must delete
    // it.
    delete template_;
}

HatRefreshHeadView *WeiboReplyTableView::makeHat() { return makeSingHat(this, frame().width()); }

// The marks are read once a reload, not for every row laid out; a damaged file is no marks.
void WeiboReplyTableView::readAnswered() {
    // Cleared first, so a mark that has gone from the file also goes from the rows.
    answered_.clear();
    const fnd::Value marks = fnd::Value::fromPlist(fnd::files::readAll(PostMessageViewController::commentPlistPath()));
    for (const auto &e : marks.entries())
        answered_.insert(e.first);
}

void WeiboReplyTableView::reloadData() {
    // The marks must be read before the base class reloads, since cells filled from then on look
    // them up.
    readAnswered();
    KWeiboTableViewV2::reloadData();
}

int WeiboReplyTableView::getDetalLabelHight(const ui::Label *label, const QString &text) const {
    // A text 58.6 high in a label of 22 gives 58 - 22 = 36. One of 17.9 gives 17 - 22 = -5, which
    // becomes 0.
    const double fitted = std::floor(postrow::textHeight(text, label->font(), label->width()));
    return std::max(0, int(fitted - label->height()));
}

QString WeiboReplyTableView::originText(const WeiBo &post) const {
    // Deletion is tested first, so the notice replaces the answered text even if replyTo() still
    // returns a post.
    if (post.isDeleted())
        return QStringLiteral("抱歉，原始微博已经被删除");
    const auto origin = post.replyTo();
    return origin ? contentForWeibo(*origin, true) : QString();
}

// Follows the same three cases as cell4ForWeibo. With a reply growth of 36, a row with a work is
// 170 + 36 = 206, a text row whose origin grows by 18 is 132 + 36 + 18 = 186, and a row that
// answers nothing is 170 + 36 - 85 = 121.
double WeiboReplyTableView::heightForWeibo(const WeiBo &post) const {
    const double h = template_->frame().height();
    const int r = getDetalLabelHight(template_->repleyText(), contentForWeibo(post, false));
    const auto origin = post.replyTo();
    if (post.hasSong() || (origin && origin->hasSong() && !post.isDeleted()))
        return h + r;
    if (origin || post.isDeleted())
        return WeiboReplyCell::kTextOnlyHeight + r + getDetalLabelHight(template_->commentText(), originText(post));
    return h + r - WeiboReplyCell::kNoOriginLess;
}

ui::TableViewCell *WeiboReplyTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // The unchecked cast holds only while nothing but WeiboReplyCell is queued under this
    // identifier.
    auto *cell = static_cast<WeiboReplyCell *>(dequeueReusableCellWithIdentifier(QString::fromLatin1(WeiboReplyCell::kReuseIdentifier)));
    if (!cell)
        cell = new WeiboReplyCell;
    cell->setWeiboCellDelegate(this);
    // Without a post for the path, the cell is returned without being filled.
    if (WeiBo *post = weiboForIndexPath(path)) {
        const QString text = contentForWeibo(*post, false), origin = originText(*post);
        // All setters come before cell4ForWeibo, which reads the texts and growths at once.
        cell->setContent(text);
        cell->setCommentOrigin(origin);
        cell->setDetalReplyText(getDetalLabelHight(template_->repleyText(), text));
        cell->setDetalCommentText(getDetalLabelHight(template_->commentText(), origin));
        cell->setAnswered(answered_.contains(post->tid()));
        cell->cell4ForWeibo(post, path);
    }
    return cell;
}

std::pair<int, QStringList> WeiboReplyTableView::actionsFor(const WeiBo &post) const {
    switch (type()) {
    case 1: return {kOwnPostSheet, {QStringLiteral("欣赏"), QStringLiteral("删除")}};
    case 6: return {kReplySheet, {QStringLiteral("回复")}};
    case 10:
        // The sheet with listening has its own tag, because the extra button moves delete from the
        // second to the third place.
        if (PostPlayback::isPlayable(post))
            return {kReplyListenSheet, {QStringLiteral("回复"), QStringLiteral("欣赏"), QStringLiteral("删除")}};
        return {kReplyOnlySheet, {QStringLiteral("回复"), QStringLiteral("删除")}};
    default: return {0, {}};
    }
}

QString WeiboReplyTableView::deleteQuestion(int tag) const {
    // Type 10 rows are comments, so the question names a comment; other types keep the base
    // class's wording.
    return type() == 10 ? QStringLiteral("您确定要删除该条评论吗？") : KWeiboTableViewV2::deleteQuestion(tag);
}

void WeiboReplyTableView::deleted() {
    if (iVelum *t = iVelum::makeText(QStringLiteral("该评论已删除")))
        t->show();
}
