#pragma once
// PYXSimpleRefreshTableHeaderView: a refresh header drawn as one circle that turns with the pull
// (the user zone). The circle scrolls with the content until the pull passes 70 points beyond
// offsetHeight, then stays put and turns; while loading a 0.018 s timer keeps it turning in the
// direction of the last scroll. No minimum interval, no inset change. One rotation counter is
// shared by all circle headers.

#include "PYXRefreshTableHeaderView.h"
#include "Scheduler.h"

class PYXSimpleRefreshTableHeaderView : public ui::View {
    Q_OBJECT
public:
    using State = PYXRefreshTableHeaderView::State;
    explicit PYXSimpleRefreshTableHeaderView(const QRectF &frame = QRectF());
    ~PYXSimpleRefreshTableHeaderView() override;

    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    double offsetHeight() const { return offsetHeight_; }
    void setOffsetHeight(double h) { offsetHeight_ = h; }
    ui::ScrollView *_scrollView() const { return scrollView_; }
    void set_scrollView(ui::ScrollView *s) { scrollView_ = s; }
    State state() const { return state_; }
    void setState(State s) { state_ = s; }

    void pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView);
    void pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView);
    void pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView);
    void rotateCircle();
    void startTimer();
    void closeTimer();
    bool timerRunning() const { return timer_.isValid(); }

    ui::ImageView *circleView() const { return circle_; }
    static int rotationCounter();
    static void resetRotationCounter();

private:
    bool delegateIsLoading();
    QPointer<QObject> delegate_;
    State state_ = PYXRefreshTableHeaderView::Normal;
    ui::ImageView *circle_ = nullptr;
    int oldOffset_ = 0, newOffset_ = 0;
    bool directionUp_ = false;
    fnd::Timer timer_;
    QPointer<ui::ScrollView> scrollView_;
    double offsetHeight_ = 0;
};
