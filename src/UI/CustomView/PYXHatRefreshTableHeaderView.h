#pragma once
// PYXHatRefreshTableHeaderView: the refresh header of most lists. It leaves room for an optional
// view ("hat") between the refresh area and the content; with no hat (hatHeight 0, as everywhere
// in the app) it behaves as the plain header with a fixed 7-second interval and no log line, a
// 0.1 s delay before it closes after a load, and a top inset that is reset only once the content
// is back at or below its top.

#include "PYXRefreshTableHeaderView.h"

class PYXHatRefreshTableHeaderView : public PYXRefreshTableHeaderView {
    Q_OBJECT
public:
    explicit PYXHatRefreshTableHeaderView(const QRectF &frame = QRectF());

    ui::View *hatView() const { return hatView_; }
    void setHatView(ui::View *v) { hatView_ = v; }   // plain assignment, no layout
    int hatHeight() const { return int(hatHeight_); }

    void pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView) override;
    void pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView) override;
    void pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView) override;
    void delayFinish(ui::ScrollView *scrollView);

protected:
    int minimumInterval() const override { return 7; }
    bool logsTooSoon() const override { return false; }

private:
    QPointer<ui::View> hatView_;
};
