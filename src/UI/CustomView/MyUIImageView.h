#pragma once
// MyUIImageView: the inner picture view of the URL image view. It adds the URL load of the
// image download cache: setImageWithURL cancels the view's earlier download, shows the
// placeholder at once and, for a non-empty URL, fetches through the shared manager (cache, then
// network), shows the picture and then calls the success block; a failure calls the failure
// block and leaves the placeholder. Without a URL no block is called.

#include "ImageManager.h"
#include "ImageView.h"

class MyUIImageView : public ui::ImageView {
    Q_OBJECT
public:
    explicit MyUIImageView(const QRectF &frame = QRectF());
    ~MyUIImageView() override;

    void setImageWithURL(const QString &url, const ui::Image &placeholder, ImageManager::Success success,
                         ImageManager::Failure failure);
    void cancelCurrentImageLoad();

private:
    ImageManager::Token token_ = 0;
};
