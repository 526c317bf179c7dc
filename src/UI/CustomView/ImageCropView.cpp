/*
 * Shows a picture in a zooming scroll view under a fixed frame and cuts out the part seen through
 * that frame. The image view spans the whole view and draws the picture aspect-fitted, so empty
 * bands may lie beside or above it; displayedSize measures the picture without them, and both the
 * insets and the crop subtract them. Setting a picture chooses the zoom and then the insets, and
 * each finished zoom works the insets out again. Confirming renders the picture at its current
 * zoom and hands the cut to the delegate.
 */
#include "ImageCropView.h"

#include "Button.h"
#include "ImageView.h"
#include "ScrollView.h"
#include "SystemLog.h"

#include <QPainter>

ImageCropView::ImageCropView(const QRectF &frame) : ui::View(frame) { setupView(); }

void ImageCropView::setupView() {
    setBackgroundColor(Qt::black);
    const QRectF b = bounds();
    scrollView_ = new ui::ScrollView(b);
    scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    scrollView_->setBounces(true);
    scrollView_->setScrollEnabled(true);
    scrollView_->setMinimumZoomScale(1.0);
    scrollView_->setMaximumZoomScale(2.5);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setMultipleTouchEnabled(true);
    scrollView_->setDelegate(this);
    scrollView_->setBackgroundColor(Qt::transparent);
    // Half a point larger than the view each way, so the content exceeds the view before any zoom:
    // 320 x 480 gives 320.5 x 480.5.
    scrollView_->setContentSize(QSizeF(b.width() + 0.5, b.height() + 0.5));
    addSubview(scrollView_);

    window_ = new ui::View(QRectF(0, 0, 320, 320));
    window_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    window_->layer()->setBorderColor(Qt::white);
    window_->layer()->setBorderWidth(1);
    window_->setBackgroundColor(Qt::transparent);
    window_->setCenter(scrollView_->center());
    // The window lies over the scroll view, so it must let touches through or dragging inside it
    // would stop working.
    window_->setUserInteractionEnabled(false);
    addSubview(window_);

    auto mask = [&](const QRectF &r) {
        auto *m = new ui::View(r);
        m->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        m->setBackgroundColor(Qt::black);
        m->setAlpha(0.3);
        m->setUserInteractionEnabled(false);
        addSubview(m);
        return m;
    };
    // In a view 480 high the masks cover 0 to 80 and 400 to 480, which leaves the window's 320
    // points clear.
    topMask_ = mask(QRectF(0, 0, b.width(), b.height() / 2 - 160));
    bottomMask_ = mask(QRectF(0, b.height() / 2 + 160, b.width(), b.height() / 2 - 160));

    toolBar_ = new ui::View(QRectF(0, b.height() - 40, b.width(), 40));
    toolBar_->setBackgroundColor(Qt::black);
    addSubview(toolBar_);
    cancel_ = new ui::Button(QRectF(2, 0, 40, 40));
    cancel_->setTitle(QString::fromUtf8("取消"));
    cancel_->setTitleColor(Qt::white);
    cancel_->addTarget(this, [this](ui::Control *) { cancelClicked(); }, ui::ControlEventTouchUpInside);
    toolBar_->addSubview(cancel_);
    ok_ = new ui::Button(QRectF(278, 0, 40, 40));
    ok_->setTitle(QString::fromUtf8("确认"));
    ok_->setTitleColor(Qt::white);
    ok_->addTarget(this, [this](ui::Control *) { okClicked(); }, ui::ControlEventTouchUpInside);
    toolBar_->addSubview(ok_);
}

QSizeF ImageCropView::displayedSize(const QRectF &frame) const {
    const QSizeF pic = editImage_.size();
    if (pic.isEmpty() || frame.isEmpty())
        return QSizeF();
    const double aPic = pic.height() / pic.width(), aFrame = frame.height() / frame.width();
    if (aPic > aFrame)
        return QSizeF(frame.height() / aPic, frame.height());
    return QSizeF(frame.width(), aPic * frame.width());
}

void ImageCropView::setEditImage(const ui::Image &image) {
    if (!imageView_) {
        imageView_ = new ui::ImageView(scrollView_->bounds());
        imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
        imageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        imageView_->setBackgroundColor(Qt::transparent);
        scrollView_->addSubview(imageView_);
    }
    // The transform is reset before the frame is set, so scaling left from an earlier picture does
    // not distort the new layout.
    imageView_->setTransform(QTransform());
    imageView_->setFrame(bounds());
    imageView_->setImage(image);
    editImage_ = image;
    // Zooms until the picture spans the full width: one shown 240 wide in a 320 view gets 320 /
    // 240 = 1.33. A null picture has width 0 and leaves the zoom alone.
    const double dw = displayedSize(imageView_->frame()).width();
    if (dw > 0)
        scrollView_->setZoomScale(imageView_->frame().width() / dw);
    adjustContentInset();
}

void ImageCropView::adjustContentInset() {
    if (!imageView_)
        return;
    const QRectF f = imageView_->frame();
    const double dh = displayedSize(f).height();
    // Empty strip above the picture inside the image view. With the window at y 80, a picture 320
    // high in a 480 frame has a strip of 80 and needs inset 0; one filling a 640 frame has none
    // and needs 80, so its top edge can come down to the window's.
    const double band = (f.height() - dh) / 2;
    const double top = window_->frame().y() - band;
    scrollView_->setContentInset(ui::EdgeInsets{top, 0, top, 0});
}

void ImageCropView::okClicked() {
    if (!imageView_ || editImage_.isNull())
        return;
    // The window is mapped from view to content by adding the scroll offset, then to the picture
    // by taking off the bands. Offset (53, -80), window origin (0, 80) and a side band of 53 give
    // a crop starting at (0, 0).
    const QRectF f = imageView_->frame();
    const QSizeF d = displayedSize(f);
    const double ox = (f.width() - d.width()) / 2, oy = (f.height() - d.height()) / 2;
    // Two pixels per displayed point, matching the scale 2.0 given to the image below, so the crop
    // rectangle can stay in points.
    QImage drawn(QSize(int(std::lround(2 * d.width())), int(std::lround(2 * d.height()))), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(drawn.size())), editImage_.qimage());
    }
    const ui::Image upright(drawn, 2.0);
    const QPointF offset = scrollView_->contentOffset();
    const QRectF w = window_->frame();
    // The window's own x counts on views wider than the window.
    const QRectF rect(offset.x() + w.x() - ox, offset.y() + w.y() - oy, w.width(), w.height());
    ImageCropInfo info;
    info.originImage = editImage_;
    info.cropImage = upright.cropped(rect);
    info.cropRect = rect;
    // A delegate that is gone, or does not implement ImageCropDelegate, makes the cast null and
    // the result is dropped.
    if (auto *dl = dynamic_cast<ImageCropDelegate *>(cropDelegate_.data()))
        dl->cropView(this, info);
}

void ImageCropView::cancelClicked() {
    if (auto *dl = dynamic_cast<ImageCropDelegate *>(cropDelegate_.data()))
        dl->cropViewDidCancel(this);
}

ui::View *ImageCropView::viewForZoomingInScrollView(ui::ScrollView *) { return imageView_; }

namespace {
// "<what> view {{x, y}, {w, h}}, scale s, contentSize {w, h}, contentOffset {x, y}" on the system log.
void logScroll(const char *what, const ui::View *view, double scale, const ui::ScrollView *sv) {
    const QRectF f = view ? view->frame() : QRectF();
    fnd::systemLog(QString("%1 view {{%2, %3}, {%4, %5}}, scale %6, contentSize {%7, %8}, contentOffset {%9, %10}")
                       .arg(QLatin1String(what))
                       .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).arg(scale, 0, 'f', 6)
                       .arg(sv->contentSize().width()).arg(sv->contentSize().height())
                       .arg(sv->contentOffset().x()).arg(sv->contentOffset().y()));
}
}  // namespace

void ImageCropView::scrollViewDidEndZooming(ui::ScrollView *sv, ui::View *view, double scale) {
    logScroll("zoom", view, scale, sv);
    // Zooming changes the frame height and with it the empty strip, so the old insets no longer
    // match the window.
    adjustContentInset();
}

void ImageCropView::scrollViewDidScroll(ui::ScrollView *sv) { logScroll("scroll", imageView_, sv->zoomScale(), sv); }
