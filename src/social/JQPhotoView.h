#pragma once
// JQPhotoView: one page of the paging viewer, a zooming scroll view around one picture (aspect
// fit, zoom 1 to 2.5) with a spinner under it until the picture arrives. A single tap toggles the
// viewer's bars half a second later unless a double tap follows; a double tap zooms in on the
// point, or back out when zoomed.

#include "RemoteImage.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"

#include <QPointer>

class JQPhotoScrollViewController;
namespace ui {
class ActivityIndicatorView;
class ImageView;
}

class JQPhotoView : public ui::ScrollView, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit JQPhotoView(const QRectF &frame = QRectF());
    ~JQPhotoView() override;

    JQPhotoScrollViewController *scroller() const { return scroller_; }
    void setScroller(JQPhotoScrollViewController *s) { scroller_ = s; }
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }
    ui::Image underlyingImage() const { return underlyingImage_; }
    ui::ImageView *imageView() const { return imageView_; }

    void setImage(const ui::Image &image);
    void setImageWithURL(const QString &url, const ui::Image &placeholder = ui::Image());
    QString imageURL() const { return remote_.url(); }
    bool isZoomed() const;
    void zoomToLocation(const QPointF &point);
    void turnOffZoom();
    QRectF zoomRectForScale(double scale, const QPointF &center) const;
    void toggleChromeDisplay();

    // ---- rotation: the point at the centre and the zoom are kept across a new frame ----
    // The zoom limits for the page's bounds (the picture fits at the minimum).
    void setMaxMinZoomScalesForCurrentBounds();
    // The content point at the page's centre, in the picture's coordinates.
    QPointF pointToCenterAfterRotation() const;
    // The zoom to restore: 0 when at the minimum (the page then fits its new bounds).
    double scaleToRestoreAfterRotation() const;
    // Zooms back (within the limits) and centres the noted point, clamped to the content.
    void restoreCenterPoint(const QPointF &oldCenter, double oldScale);
    QPointF maximumContentOffset() const;
    QPointF minimumContentOffset() const { return QPointF(0, 0); }

    void layoutSubviews() override;
    void touchesBegan(const ui::Touch &touch) override;
    void touchesEnded(const ui::Touch &touch) override;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override;

private:
    QPointer<JQPhotoScrollViewController> scroller_;
    int index_ = 0;
    ui::Image underlyingImage_;
    ui::ImageView *imageView_ = nullptr;
    ui::ActivityIndicatorView *spinner_ = nullptr;
    RemoteImage remote_{this};
};
