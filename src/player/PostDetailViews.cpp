/*
 * Builds the small views the page's pieces have in common and answers their two shared questions
 * from the session and the favourites list. Each maker adds its view to the parent before
 * returning it.
 */
#include "PostDetailViews.h"

#include "Label.h"
#include "Session.h"
#include "UIAsyncImageView.h"
#include "View.h"
#include "WeiBoList.h"

namespace postdetail {

QString anonymousText() { return QStringLiteral("请先登录后再操作"); }

ui::Label *label(ui::View *parent, const QRectF &frame, const ui::Font &font, const QColor &color) {
    auto *l = new ui::Label(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}

UIAsyncImageView *faceView(ui::View *parent, const QRectF &frame, int tag) {
    auto *f = new UIAsyncImageView(frame);
    f->setImageLoadStype(UIAsyncImageView::StyleCircle);
    f->setTag(tag);
    parent->addSubview(f);
    return f;
}

ui::View *ring(ui::View *parent, const QRectF &frame) {
    auto *r = new ui::View(frame);
    r->setBackgroundColor(Qt::transparent);
    // Half the width makes a circle only when the frame is square: a 40 by 40 frame gets a radius
    // of 20.
    r->layer()->setCornerRadius(frame.width() / 2);
    r->layer()->setBorderWidth(2);
    r->layer()->setBorderColor(QColor(255, 255, 255));
    r->setUserInteractionEnabled(false);
    parent->addSubview(r);
    return r;
}

bool isFavourited(const QString &tid) {
    const auto ids = WeiBoList::favoritedIds();
    // Favourites that are not available and an empty tid both count as not favourited.
    return ids && !tid.isEmpty() && ids->contains(tid);
}

bool anonymous() { return Session::sharedSession()->isAnonymous(); }

}  // namespace postdetail
