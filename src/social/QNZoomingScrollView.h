#pragma once
// QNZoomingScrollView: one page of the zooming browser, a scroll view that zooms its photo's
// picture between "fits the page" (never enlarged past its own size) and one picture pixel per
// point, centred while smaller than the page. A single tap toggles the browser's bars 0.2 s later;
// a double tap (which cancels that toggle) zooms in on the point, or back out at the most.

#include "QNTapDetectingImageViewDelegate.h"
#include "QNTapDetectingViewDelegate.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"

#include <QPointer>

class QNCaptionView;
class QNPhoto;
class QNPhotoBrowser;
class QNTapDetectingImageView;
class QNTapDetectingView;
namespace ui {
class ActivityIndicatorView;
}

class QNZoomingScrollView : public ui::ScrollView,
                            public ui::ScrollViewDelegate,
                            public QNTapDetectingViewDelegate,
                            public QNTapDetectingImageViewDelegate {
    Q_OBJECT
public:
    static constexpr int kTagOffset = 1000;

    explicit QNZoomingScrollView(QNPhotoBrowser *browser);
    ~QNZoomingScrollView() override;

    QNPhoto *photo() const { return photo_; }
    void setPhoto(QNPhoto *photo);
    QNCaptionView *captionView() const { return captionView_; }
    void setCaptionView(QNCaptionView *caption) { captionView_ = caption; }
    void prepareForReuse();
    void displayImage();
    void displayImageFailure();
    void setMaxMinZoomScalesForCurrentBounds();

    QNTapDetectingImageView *photoImageView() const { return photoImageView_; }
    ui::ActivityIndicatorView *spinner() const { return spinner_; }
    bool showsImage() const;

    // Points in the tapped view's coordinates.
    void handleSingleTap(const QPointF &point);
    void handleDoubleTap(const QPointF &point);

    void layoutSubviews() override;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override;
    void scrollViewWillBeginDragging(ui::ScrollView *) override;
    void scrollViewDidEndDragging(ui::ScrollView *, bool decelerate) override;
    void scrollViewWillBeginZooming(ui::ScrollView *, ui::View *) override;
    void viewSingleTapDetected(ui::View *view, const ui::Touch &touch) override;
    void viewDoubleTapDetected(ui::View *view, const ui::Touch &touch) override;
    void imageViewSingleTapDetected(ui::ImageView *view, const ui::Touch &touch) override;
    void imageViewDoubleTapDetected(ui::ImageView *view, const ui::Touch &touch) override;

private:
    QPointer<QNPhotoBrowser> photoBrowser_;
    QPointer<QNPhoto> photo_;
    QPointer<QNCaptionView> captionView_;
    QNTapDetectingView *tapView_ = nullptr;
    QNTapDetectingImageView *photoImageView_ = nullptr;
    ui::ActivityIndicatorView *spinner_ = nullptr;
};
