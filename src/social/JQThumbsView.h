#pragma once
// JQThumbsView: the scrolling album grid. It lays thumbnails out in rows (as many per row as fit,
// or a fixed number), places only the rows on screen plus one, and keeps the views that leave
// that band in a reuse set from which the data source takes them again.

#include "ScrollView.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <climits>

class JQThumbView;
class JQThumbsViewController;

class JQThumbsViewDataSource {
public:
    virtual ~JQThumbsViewDataSource() = default;
    virtual int thumbsViewNumberOfThumbs(class JQThumbsView *thumbsView) = 0;
    // A thumbnail with its picture set or being loaded.
    virtual JQThumbView *thumbsViewThumbForIndex(JQThumbsView *thumbsView, int index) = 0;
};

class JQThumbsView : public ui::ScrollView {
    Q_OBJECT
public:
    explicit JQThumbsView(const QRectF &frame = QRectF());
    ~JQThumbsView() override;

    JQThumbsViewDataSource *dataSource() const { return dataSource_; }
    void setDataSource(JQThumbsViewDataSource *d) { dataSource_ = d; }
    JQThumbsViewController *controller() const { return controller_; }
    void setController(JQThumbsViewController *c) { controller_ = c; }
    bool thumbsHaveBorder() const { return thumbsHaveBorder_; }
    void setThumbsHaveBorder(bool b) { thumbsHaveBorder_ = b; }
    int thumbsPerRow() const { return thumbsPerRow_; }
    void setThumbsPerRow(int n) { thumbsPerRow_ = n; }
    QSizeF thumbSize() const { return thumbSize_; }
    void setThumbSize(const QSizeF &s) { thumbSize_ = s; }

    void reloadData();
    // A view out of sight, taken out of the reuse set; null when there is none.
    JQThumbView *dequeueReusableThumbView();
    void queueReusableThumbViews();
    void layoutSubviews() override;

    // What is placed now (tests and benchmarks).
    QList<JQThumbView *> placedThumbs() const;
    int reusableCount() const { return int(reusable_.size()); }
    int createdThumbs() const { return created_; }
    void noteCreated() { ++created_; }

protected:
    void didScroll() override;

private:
    void layoutThumbs();

    bool layingOut_ = false;
    JQThumbsViewDataSource *dataSource_ = nullptr;
    QPointer<JQThumbsViewController> controller_;
    bool thumbsHaveBorder_ = true;
    int thumbsPerRow_ = INT_MIN;
    QSizeF thumbSize_{75, 75};
    QList<JQThumbView *> reusable_;
    int firstVisibleIndex_ = INT_MAX;
    int lastVisibleIndex_ = INT_MIN;
    int lastItemsPerRow_ = INT_MIN;
    int created_ = 0;
};
