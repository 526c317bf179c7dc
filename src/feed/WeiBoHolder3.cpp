/*
 * Builds the fixed 320-point layout of a tagged post row and records each view in a holder, so
 * that later code can fill the row without searching its subviews. loadRow hands the holder to the
 * row first and then writes the view pointers through a reference. The views belong to the row's
 * view tree; the holder just points at them.
 */
#include "WeiBoHolder3.h"

#include "Image.h"
#include "ImageView.h"
#include "KWeiboCell.h"
#include "Label.h"
#include "PostRowText.h"
#include "UIAsyncImageView.h"

#include <memory>

namespace {

ui::ImageView *addPicture(ui::View *parent, const QRectF &frame, const char *name = nullptr) {
    auto *v = new ui::ImageView(frame);
    // Without a name the view gets a grey fill, which a caller has to clear when the grey should
    // not show.
    if (name)
        v->setImage(ui::Image::named(QString::fromLatin1(name)));
    else
        v->setBackgroundColor(QColor(200, 200, 200));   // a plain sign until a picture is set
    parent->addSubview(v);
    return v;
}

UIAsyncImageView *addFace(ui::View *parent, const QRectF &frame) {
    auto *f = new UIAsyncImageView(frame);
    f->setImageLoadStype(WeiBoHolder3::kRoundedFace);
    f->setImage(ui::Image::named(QStringLiteral("weibo_cell3_default_face")));
    parent->addSubview(f);
    return f;
}

}  // namespace

KWeiboCell *WeiBoHolder3::loadRow() {
    auto owned = std::make_unique<WeiBoHolder3>();
    // The reference is taken before the move and stays valid after it, since moving a unique_ptr
    // passes on ownership without moving the holder itself.
    WeiBoHolder3 &h = *owned;
    auto *row = new KWeiboCell(std::move(owned));
    row->setFrame(QRectF(0, 0, 320, kRowHeight));
    ui::View *c = row->contentView();
    c->setFrame(QRectF(0, 0, 320, kRowHeight));
    c->setBackgroundColor(Qt::white);
    const QColor grey(140, 140, 140), dark(60, 60, 60), nameColor(46, 112, 176);

    h.userFace0 = addFace(c, QRectF(10, 10, 44, 44));
    // The sign covers the lower right corner of the face (both end at 54, 54) and is added after
    // it so that it draws on top.
    h.userGender0 = addPicture(c, QRectF(42, 42, 12, 12));
    h.userFace1 = addFace(c, QRectF(266, 10, 44, 44));
    h.userGender1 = addPicture(c, QRectF(298, 42, 12, 12));
    h.userName0 = postrow::addLabel(c, QRectF(62, 10, 90, 20), 14, nameColor);
    h.middleCharater = postrow::addLabel(c, QRectF(154, 10, 16, 20), 13, grey);
    h.middleCharater->setText(QStringLiteral("和"));
    h.userName1 = postrow::addLabel(c, QRectF(172, 10, 90, 20), 14, nameColor);
    h.songName = postrow::addLabel(c, QRectF(62, 33, 190, 20), 13, dark);
    h.tagWeibo = addPicture(c, QRectF(62, 58, 36, 16));
    // Clears the grey that addPicture gives a view without a picture, so an unset tag shows
    // nothing.
    h.tagWeibo->setBackgroundColor(Qt::transparent);
    h.createTimePic = addPicture(c, QRectF(104, 59, 14, 14));
    h.createTimeCount = postrow::addLabel(c, QRectF(120, 56, 80, 20), 11, grey);
    h.heChangPic = addPicture(c, QRectF(204, 59, 14, 14));
    h.heChangCount = postrow::addLabel(c, QRectF(220, 56, 40, 20), 11, grey);

    h.m_rRect = new ui::View(QRectF(0, 78, 320, 26));
    c->addSubview(h.m_rRect);
    double x = 62;
    // The addresses of the holder's fields let one loop create the four pairs; the three arrays
    // have to keep the same order.
    ui::View **icons[] = {&h.m_image1View, &h.m_image2View, &h.m_image3View, &h.m_image4View};
    ui::Label **counts[] = {&h.m_replyCount, &h.m_forwardCount, &h.m_favoriteCount, &h.m_listenCount};
    const char *iconNames[] = {"weibo_count_reply", "weibo_count_forward", "weibo_count_like", "weibo_count_listen"};
    for (int i = 0; i < 4; ++i) {
        *icons[i] = postrow::addIcon(h.m_rRect, QRectF(x, 6, 14, 14), QString::fromLatin1(iconNames[i]));
        *counts[i] = postrow::addLabel(h.m_rRect, QRectF(x + 16, 3, 24, 20), 11, grey);
        // The icons stand at 62, 112, 162 and 212; the last count ends at 212 + 16 + 24 = 252,
        // clear of the chorus icon at 270.
        x += 50;
    }
    h.m_image5View = postrow::addIcon(h.m_rRect, QRectF(270, 6, 14, 14), QStringLiteral("weibo_count_chorus"));
    h.m_hcCount = postrow::addLabel(h.m_rRect, QRectF(286, 3, 24, 20), 11, grey);
    h.m_image5View->setHidden(true);
    h.m_hcCount->setHidden(true);
    // The line takes the row's last point, y 103, and is added after the counts bar, which reaches
    // down to 104, so the bar does not cover it.
    h.m_rect1View = new ui::View(QRectF(0, kRowHeight - 1, 320, 1));
    h.m_rect1View->setBackgroundColor(QColor(225, 225, 225));
    c->addSubview(h.m_rect1View);
    return row;
}
