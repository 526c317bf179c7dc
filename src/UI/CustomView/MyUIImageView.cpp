/*
 * Ties at most one running download to the view through a token, where 0 means none. A new request
 * cancels the old one first, so a late answer for an earlier URL can't replace the newer picture.
 */
#include "MyUIImageView.h"

#include <QPointer>

MyUIImageView::MyUIImageView(const QRectF &frame) : ui::ImageView(frame) {}

MyUIImageView::~MyUIImageView() { cancelCurrentImageLoad(); }

void MyUIImageView::cancelCurrentImageLoad() {
    if (token_)
        ImageManager::sharedManager()->cancel(token_);
    token_ = 0;
}

void MyUIImageView::setImageWithURL(const QString &url, const ui::Image &placeholder, ImageManager::Success success,
                                    ImageManager::Failure failure) {
    cancelCurrentImageLoad();
    setImage(placeholder);
    if (url.isEmpty())
        return;
    // The answer may come after the view is gone, so the callbacks hold a guarded pointer.
    QPointer<MyUIImageView> self(this);
    // The token is only known after the call; a memory hit answers inside it.
    auto *tokenSlot = &token_;
    const ImageManager::Token t = ImageManager::sharedManager()->downloadWithURL(
        url, this,
        [self, tokenSlot, success](const ui::Image &img) {
            // This check must come before the write below, because tokenSlot points into the view
            // itself.
            if (!self)
                return;
            *tokenSlot = 0;
            self->setImage(img);
            if (success)
                success(img);
        },
        [self, tokenSlot, failure](const ImageError &error) {
            if (!self)
                return;
            *tokenSlot = 0;
            if (failure)
                failure(error);
        });
    token_ = t;
}
