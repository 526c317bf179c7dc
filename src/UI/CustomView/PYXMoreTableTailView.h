#pragma once
// PYXMoreTableTailView: the pull-up view below the last row that loads more items: pulled 65
// points past the end and released, it tells its delegate (weak) and shows Loading until the
// owner's finished call.

#include "View.h"

#include <QPointer>

namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class ScrollView;
}
class PYXMoreTableTailView;

class PYXMoreTableTailDelegate {
public:
    virtual ~PYXMoreTableTailDelegate() = default;
    virtual void pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *) = 0;
    virtual bool pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *) = 0;
};

class PYXMoreTableTailView : public ui::View {
    Q_OBJECT
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };
    explicit PYXMoreTableTailView(const QRectF &frame = QRectF());
    PYXMoreTableTailView(const QRectF &frame, const QString &arrowImageName, const QColor &textColor);

    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    State state() const { return state_; }
    void setState(State s);
    void refreshLastUpdatedDate();

    void pyxMoreScrollViewDidScroll(ui::ScrollView *scrollView);
    void pyxMoreScrollViewDidEndDragging(ui::ScrollView *scrollView);
    void pyxMoreScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView);

    ui::Label *statusLabel() const { return statusLabel_; }
    ui::ImageView *arrowView() const { return arrow_; }

private:
    bool delegateIsLoading();
    static double pastEnd(ui::ScrollView *scrollView);
    QPointer<QObject> delegate_;
    State state_ = Normal;
    ui::Label *lastUpdatedLabel_ = nullptr;
    ui::Label *statusLabel_ = nullptr;
    ui::ImageView *arrow_ = nullptr;
    ui::ActivityIndicatorView *spinner_ = nullptr;
};
