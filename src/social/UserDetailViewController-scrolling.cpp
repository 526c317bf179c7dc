// The zone's scrolling: background parallax, header pager and its page dots.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "AppLog.h"
#include "KUserDetailTableViewV2.h"
#include "RQPageControl.h"
#include "PYXSimpleRefreshTableHeaderView.h"
#include "ScrollView.h"

#include <algorithm>
#include <cmath>

using namespace userzone;

// ---- scrolling ----

void UserDetailViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView == buttonsScrollView) {
        // The reminder points at the gifts tile: once the strip is scrolled past it, it fades out.
        if (remindView && !remindView->isHidden() && remindView->alpha() > 0 && buttonsScrollView->contentOffset().x() >= 250) {
            QPointer<ui::View> remind(remindView);
            ui::View::animate(1.0, [remind] { if (remind) remind->setAlpha(0); }, [remind](bool) {
                if (!remind)
                    return;
                remind->setHidden(true);
                remind->setAlpha(1);
            });
        }
        return;
    }
    if (scrollView == headerPager) {
        const double x = headerPager->contentOffset().x();
        const bool backToFirst = beforeOffsetX == headerPager->width() && x == 0;
        if (x != beforeOffsetX && !backToFirst) {
            const double width = headerPager->contentSize().width();
            if (backgroundColorView && width > 0)
                backgroundColorView->setAlpha(std::clamp(x / width, 0.0, 1.0));
            beforeOffsetX = x;
        }
        return;
    }
    if (scrollView != table_)
        return;
    const double H = imageBackgroundHidenHeight;
    const double nowY = table_->contentOffset().y();
    // The background follows the finger one to one above the top and below the hidden band and
    // at three quarters inside it. It moves by the difference of where the two offsets put it, so
    // a fling that jumps over a band edge (or the whole band) in one step lands where a slow
    // scroll would have, instead of drifting for the rest of the visit.
    auto place = [H](double y) {
        if (y <= 0)
            return -y;
        if (y <= H)
            return -0.75 * y;
        return -0.75 * H - (y - H);
    };
    synchronizationY += place(nowY) - place(beforeOffsetY);
    rotateType_ = nowY <= 0 ? 0 : nowY <= H ? 1 : 2;
    zoneBackgroundView->setTransform(QTransform::fromTranslate(0, synchronizationY));
    if (pyxHead_)
        pyxHead_->pyxRefreshScrollViewDidScroll(table_);
    beforeOffsetY = nowY;
}

void UserDetailViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (scrollView != buttonsScrollView && pyxHead_ && table_)
        pyxHead_->pyxRefreshScrollViewDidEndDragging(table_);
}

void UserDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    if (scrollView == buttonsScrollView || scrollView != headerPager)
        return;
    appLog(QStringLiteral("header pager offset %1").arg(headerPager->contentOffset().x()));
    const double width = headerPager->width();
    if (pageControl_ && width > 0)
        pageControl_->setCurrentPage(int(std::floor(headerPager->contentOffset().x() / width)));
}

void UserDetailViewController::creteatePageControl() {
    if (!table_ || !headerPager)
        return;
    const double width = view()->width();
    const int pages = width > 0 ? int(headerPager->contentSize().width() / width) : 0;
    if (!pageControl_) {
        pageControl_ = new RQPageControl;
        pageControl_->setDefersCurrentPageDisplay(true);
        pageControl_->setIndicatorDiameter(6);
        pageControl_->setIndicatorSpace(15);
        pageControl_->setNumberOfPages(pages);
        pageControl_->setFrame(QRectF((width - pageControl_->sizeForNumberOfPages(pages).width()) / 2, 89, 0, 0));
        pageControl_->setCurrentPage(0);
        table_->addSubview(pageControl_);
    } else {
        pageControl_->setNumberOfPages(pages);
        pageControl_->setCurrentPage(pageControl_->currentPage());
    }
    bringOverlaysToFront();
}
