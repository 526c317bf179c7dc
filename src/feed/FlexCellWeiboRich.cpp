/*
 * Wraps a timeline post row and translates its callbacks into list events. Height and content both
 * start from the post's real_content, so the row is measured with the text it is given. setData
 * shows the post through setWeibo and then stores the item; the cover, play and selection events
 * send that stored item, while a face tap takes its post from the tapped view.
 */
#include "FlexCellWeiboRich.h"

#include "KUIEventDelegate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCell4.h"

FlexCellWeiboRich::FlexCellWeiboRich(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, WeiboCell4::kTemplateHeight));
    contentView()->setFrame(bounds());
    row_ = new WeiboCell4();
    row_->setFrame(bounds());
    // The cell starts at the template height; the flexible mask lets the post row follow when the
    // list gives it another one.
    row_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    row_->setWeiboCellDelegate(this);
    contentView()->addSubview(row_);
}

FlexCellWeiboRich::~FlexCellWeiboRich() = default;

double FlexCellWeiboRich::heightForData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const auto post = item ? item->as<WeiBo>() : nullptr;
    return post ? heightForWeibo(*post) : kDefaultHeight;
}

double FlexCellWeiboRich::heightForWeibo(const WeiBo &post) { return WeiboCell4::heightForWeibo(post, post.real_content()); }

void FlexCellWeiboRich::setData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const auto post = item ? item->as<WeiBo>() : nullptr;
    if (!post)
        return;
    setWeibo(post.get());
    FlexCell::setData(FlexRow{item});
}

// Called on its own this leaves data() alone, so later events still carry the item of the last
// setData.
void FlexCellWeiboRich::setWeibo(WeiBo *post) {
    if (!post)
        return;
    const QString text = post->real_content();
    detalHeight_ = WeiboCell4::textExtra(text);
    // Folding, extra height and text are set up before cell4ForWeibo gets the post.
    row_->setFolderContent(false);
    row_->setDetalHeight(detalHeight_);
    row_->setContent(text);
    row_->cell4ForWeibo(post, ui::IndexPath());
}

void FlexCellWeiboRich::selectedBy(ui::TableView *, int) {
    if (const FlexItem item = data().value(0))
        send(FlexEvent{QStringLiteral("didselected"), QStringLiteral("weibo"), item});
}

void FlexCellWeiboRich::weiboCellAlbumClicked(WeiboBaseCell *, ui::View *) {
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("weibo"), data().value(0)});
}

void FlexCellWeiboRich::weiboCellAddPlayListClicked(WeiboBaseCell *, ui::View *) {
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("weibo"), data().value(0)});
}

void FlexCellWeiboRich::weiboCellFaceClicked(WeiboBaseCell *, ui::View *sender) {
    // qobject_cast gives null for a null pointer or another class, so a different view, or a face
    // without a post, ends at the check below and sends nothing.
    auto *face = qobject_cast<UIAsyncImageView *>(sender);
    auto *author = face ? qobject_cast<WeiBo *>(face->customObject.data()) : nullptr;
    if (!author)
        return;
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("uid"), FlexCellData::make(author->uid(), QString(), 0)});
}
