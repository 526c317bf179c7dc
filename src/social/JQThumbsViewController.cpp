/*
 * Connects the thumbnail grid to a photo data source: it answers the grid's questions from that
 * source and turns a chosen index into a pushed viewer. The view and the data source may arrive in
 * either order, and the thumbs load once both are there. The photo source is a plain pointer that
 * is not deleted here, so it must stay alive while it is set.
 */
#include "JQThumbsViewController.h"

#include "JQPhotoBrowserDataSource.h"
#include "JQPhotoScrollViewController.h"
#include "JQThumbView.h"
#include "NavigationController.h"
#include "ScreenCommon.h"

JQThumbsViewController::JQThumbsViewController(QObject *parent) : KBaseViewController(parent) {}

JQThumbsViewController::~JQThumbsViewController() = default;

void JQThumbsViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    auto *grid = new JQThumbsView(view()->bounds());
    grid->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    grid->setDataSource(this);
    grid->setController(this);
    grid->setScrollsToTop(true);
    grid->setScrollEnabled(true);
    grid->setAlwaysBounceVertical(true);
    grid->setBackgroundColor(Qt::white);
    view()->addSubview(grid);
    scrollView_ = grid;
    if (dataSource_)
        reloadThumbs();
}

// Before the view is loaded there is no grid, so reloadThumbs returns at once and viewDidLoad does
// the loading later.
void JQThumbsViewController::setDataSource(JQPhotoBrowserDataSource *dataSource) {
    dataSource_ = dataSource;
    reloadThumbs();
}

void JQThumbsViewController::reloadThumbs() {
    if (!scrollView_)
        return;
    // A setting the source leaves out keeps the grid's present value. All three are applied before
    // reloadData, because that lays the grid out with them straight away.
    if (dataSource_) {
        if (auto border = dataSource_->thumbsHaveBorder())
            scrollView_->setThumbsHaveBorder(*border);
        if (auto size = dataSource_->thumbSize())
            scrollView_->setThumbSize(*size);
        if (auto perRow = dataSource_->thumbsPerRow())
            scrollView_->setThumbsPerRow(*perRow);
    }
    willLoadThumbs();
    scrollView_->reloadData();
    didLoadThumbs();
}

void JQThumbsViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // Every return to the grid builds a new viewer on the next tap.
    newController_ = nullptr;
}

void JQThumbsViewController::viewWillDisappear(bool animated) { KBaseViewController::viewWillDisappear(animated); }

int JQThumbsViewController::thumbsViewNumberOfThumbs(JQThumbsView *) {
    return dataSource_ ? dataSource_->numberOfPhotos() : 0;
}

// The grid sets frame, tag and border after this returns. A reused view was made here earlier and
// already has its controller; only its content has to be replaced for the new index.
JQThumbView *JQThumbsViewController::thumbsViewThumbForIndex(JQThumbsView *thumbsView, int index) {
    JQThumbView *thumb = thumbsView->dequeueReusableThumbView();
    if (!thumb) {
        thumb = new JQThumbView(QRectF());
        thumb->setController(this);
        thumbsView->noteCreated();
    }
    if (dataSource_)
        dataSource_->thumbImageAtIndex(index, thumb);
    return thumb;
}

void JQThumbsViewController::didSelectThumbAtIndex(int index) {
    if (!dataSource_ || index < 0 || index >= dataSource_->numberOfPhotos())
        return;
    // While the earlier viewer is still remembered it is pushed again, with the index it was built
    // for; viewWillAppear forgets it.
    if (!newController_) {
        auto *viewer = new JQPhotoScrollViewController(dataSource_, index);
        viewer->setIsMe(isMe_);
        newController_ = viewer;
    }
    common::pushView(this, newController_);
}
