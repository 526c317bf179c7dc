#pragma once
// ZMCycleScrollView: a banner carousel that pages sideways through the pages of its data source
// without end, advances by itself every 5 seconds when there are at least two pages, and tells
// its delegate of a tap on the page shown. It holds only three page views (previous, current,
// next) in a scroll view three pages wide and recentres after every page change, so the pages
// wrap around both ways.

#include "ScrollViewDelegate.h"
#include "View.h"
#include "WeakRef.h"

#include <QList>
#include <QPointer>

class RQPageControl;
class ZMCycleScrollView;
namespace ui {
class ScrollView;
}

class ZMCycleScrollViewDatasource {
public:
    virtual ~ZMCycleScrollViewDatasource() = default;
    virtual int numberOfPages() = 0;
    // A new view for the page each time, as wide as the carousel, with origin x 0.
    virtual ui::View *pageAtIndex(int index) = 0;
};

class ZMCycleScrollViewDelegate {
public:
    virtual ~ZMCycleScrollViewDelegate() = default;
    virtual void didClickPage(ZMCycleScrollView *carousel, int index) { (void)carousel; (void)index; }
};

class ZMCycleScrollView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr double kAdvanceSeconds = 5.0;

    explicit ZMCycleScrollView(const QRectF &frame = QRectF());
    ~ZMCycleScrollView() override;

    ui::ScrollView *scrollView() const { return scrollView_; }
    RQPageControl *pageControl() const { return pageControl_; }
    ZMCycleScrollViewDelegate *delegate() const { return delegate_; }
    void setDelegate(ZMCycleScrollViewDelegate *d) { delegate_ = d; }
    ZMCycleScrollViewDatasource *datasource() const { return datasource_; }
    // Weak: a data source that goes stops the carousel asking for pages.
    void setDatasource(ZMCycleScrollViewDatasource *d) { datasource_ = d; }
    int totalPages() const { return totalPages_; }
    int currentPage() const { return curPage_; }
    // The three views shown: previous, current, next.
    QList<ui::View *> curViews() const;
    bool isPageControlHidden() const { return pageControlHidden_; }
    void setIsPageControlHidden(bool hidden);

    // Asks the data source for the page count; with pages, rebuilds around the current page.
    void reloadData();
    void loadData();
    void getDisplayImagesWithCurpage(int page);
    int validPageValue(int value) const;
    // Replaces the current page's view (only when `index` is the current page).
    void setViewContent(ui::View *view, int index);
    void NextPage();
    void cancelPerform();
    void handleTap();

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;

private:
    void placeViews();

    ui::ScrollView *scrollView_ = nullptr;
    RQPageControl *pageControl_ = nullptr;
    ui::WeakRef<ZMCycleScrollViewDelegate> delegate_;
    ui::WeakRef<ZMCycleScrollViewDatasource> datasource_;
    int totalPages_ = 0;
    int curPage_ = 0;
    QList<QPointer<ui::View>> curViews_;
    bool pageControlHidden_ = false;
};
