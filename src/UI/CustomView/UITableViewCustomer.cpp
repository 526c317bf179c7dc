/*
 * Runs the footer, the bottom inset and the next-page cycle of a list. A request passes from
 * askNextPage to the owner, with askingPage_ blocking further requests until nextPageArrived or
 * nextPageFailed clears it. The owner is looked up through a weak pointer at each use, so a
 * missing owner means no further page and no tab bar change.
 */
#include "UITableViewCustomer.h"

#include "ActivityIndicatorView.h"
#include "ContextError.h"
#include "RequestError.h"
#include "iVelum.h"
#include "Image.h"
#include "ImageView.h"
#include "PYXRefreshTableHeaderView.h"
#include "ScreenCommon.h"

#include <utility>

UITableViewCustomer::UITableViewCustomer(const QRectF &frame, Style style) : ui::TableView(frame, style) {
    myInit();
    setDelegate(this);
}

void UITableViewCustomer::myInit() { lineNum_ = 0; }

void UITableViewCustomer::reloadData() {
    ui::TableView::reloadData();
    // Only the bottom inset is replaced; the other three sides keep what they had.
    if (!hiddenTabBar_) {
        ui::EdgeInsets in = contentInset();
        in.bottom = 60;
        setContentInset(in);
    }
}

void UITableViewCustomer::setTailViewWithStyle(int style) {
    if (style >= 2)
        return;
    if (style < 0) {
        setTableFooterView(nullptr);
        return;
    }
    if (style == 0) {
        const double h = sectionFooterHeight();
        auto *footer = new ui::View(QRectF(0, 0, 320, h));
        auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
        spinner->setBackgroundColor(Qt::transparent);
        spinner->setCenter(QPointF(160, h / 2));
        spinner->startAnimating();
        footer->addSubview(spinner);
        setTableFooterView(footer);
        return;
    }
    const ui::Image end = ui::Image::named("TableEndPic");
    auto *footer = new ui::View(QRectF(0, 0, width(), 0));
    auto *picture = new ui::ImageView(QRectF(0, 0, width(), end.size().height()));
    picture->setImage(end);
    footer->addSubview(picture);
    footer->setHidden(false);
    setTableFooterView(footer);
}

// At or above lineNum_ the answer is true, and at the bottom or past it false, whatever nowY is.
// Between them the two offsets decide: with content 1000, height 400 and lineNum_ 0, y 300 and
// nowY 350 give true, while y 600 gives false.
bool UITableViewCustomer::scrollToUp(double y, double nowY) const {
    if (y <= lineNum_)
        return true;
    if (y >= contentSize().height() - height())
        return false;
    return nowY - y > 0;
}

void UITableViewCustomer::hideSelfTabBar(bool hide) {
    KTableDelegate *owner = tableOwner();
    if (ui::ViewController *screen = owner ? owner->viewController() : nullptr)
        common::hideTabBar(screen, hide);
}

void UITableViewCustomer::placePullHeader(PYXRefreshTableHeaderView *old, PYXRefreshTableHeaderView *header) {
    if (old)
        old->removeFromSuperviewAndDelete();
    if (!header)
        return;
    header->reinitWithFrame(QRectF(0, -bounds().height(), frame().width(), bounds().height()));
    addSubview(header);
}

bool UITableViewCustomer::isAtEnd(double slack) const {
    const double content = contentSize().height();
    // With content 1000 and height 400 the end is at offset 600, or 620 with a slack of 20. Rows
    // shorter than the table, say 300, put the limit at -100, so such a list is at its end while
    // at rest.
    return content > 0 && contentOffset().y() >= content - bounds().height() + slack;
}

bool UITableViewCustomer::askNextPage(int noMoreStyle) {
    if (askingPage_)
        return false;
    if (!ownerHasNextPage()) {
        setTailViewWithStyle(noMoreStyle);
        return false;
    }
    // The flag and the spinner are set before the owner is called: an owner that answers from
    // within doMore can then clear the flag and set its own footer without either being
    // overwritten here.
    askingPage_ = true;
    setTailViewWithStyle(0);
    askOwnerForNextPage();
    return true;
}

bool UITableViewCustomer::ownerHasNextPage() {
    KTableDelegate *owner = tableOwner();
    return owner && owner->needMore(this);
}

void UITableViewCustomer::askOwnerForNextPage() {
    if (KTableDelegate *owner = tableOwner())
        owner->doMore(this);
}

bool UITableViewCustomer::nextPageFailed(const RequestError &error) {
    // Tests and clears the flag in one step, so a second failure report for the same page shows no
    // message.
    if (!std::exchange(askingPage_, false))
        return false;
    setTailViewWithStyle(-1);
    // A silent code (a reply the network layer could not use) still means the page did not come.
    QString why = ContextError::errorStringFromError(error);
    if (why.isEmpty())
        why = QStringLiteral("网络异常");
    iVelum::makeText(why)->show();
    return true;
}
