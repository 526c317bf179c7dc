#pragma once
// JQThumbView: one square of the album grid, a button that shows its picture aspect-filled,
// clipped to its bounds (scaled once to the square's pixels), and tells its grid screen of a tap with its tag (the photo's index).

#include "Button.h"
#include "RemoteImage.h"

#include <QPointer>

namespace ui {
class ImageView;
}

class JQThumbsViewController;

class JQThumbView : public ui::Button {
    Q_OBJECT
public:
    explicit JQThumbView(const QRectF &frame = QRectF());

    JQThumbsViewController *controller() const { return controller_; }
    void setController(JQThumbsViewController *c) { controller_ = c; }

    void setThumbImage(const ui::Image &image);
    void setHasBorder(bool hasBorder);
    // Cancels the earlier download; a cached picture shows at once, else the placeholder (when
    // given) until the download ends. A failed download keeps the placeholder.
    void setImageWithURL(const QString &url, const ui::Image &placeholder = ui::Image());
    QString imageURL() const { return image_.url(); }
    void didTouch();
    // The picture as given (the square shows a copy fitted to its pixels).
    ui::Image thumbImage() const { return source_; }
    void layoutSubviews() override;

private:
    // The grid redraws every square each frame of a fling: a picture already the size of the
    // square's pixels is copied, any other is resampled every frame, so it is fitted once here.
    void fitPicture();
    ui::Image source_;
    QSizeF fittedFor_;
    ui::ImageView *picture_ = nullptr;
    QPointer<JQThumbsViewController> controller_;
    RemoteImage image_{this};
};
