/*
 * Shows a sheet of icons that slides up from the bottom of a window over a dimmed overlay. The
 * constructor builds the fixed parts, then reloadData places the icons nine to a page;
 * resetSubViewsLayout switches to pages of six with their own page views. Both layouts first empty
 * the scroll view through clearContainer, which relies on containerScrollViews_ listing what the
 * previous layout added. show puts the overlay and the bar into the window as siblings, and
 * dismiss slides the bar out and deletes both.
 */
#include "UIMenuBar.h"

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "Button.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "RQPageControl.h"
#include "Screen.h"
#include "ScrollView.h"
#include "UIMenuBarItem.h"
#include "Window.h"

namespace {

// The two helpers differ in which window they prefer and fall back to the other one; the result is
// null when the application has neither, so callers check it.
ui::Window *firstWindow() {
    auto *app = ui::Application::sharedApplication();
    return app->firstWindow() ? app->firstWindow() : app->keyWindow();
}

ui::Window *keyWindow() {
    auto *app = ui::Application::sharedApplication();
    return app->keyWindow() ? app->keyWindow() : app->firstWindow();
}

}  // namespace

// With no items reloadData returns early, so the bar keeps this half-height frame.
UIMenuBar::UIMenuBar()
    : UIMenuBar(QRectF(0, 0, ui::Screen::mainScreen().applicationFrame().width(),
                       ui::Screen::mainScreen().applicationFrame().height() / 2),
                {}) {}

UIMenuBar::UIMenuBar(const QRectF &frame, const QList<UIMenuBarItem *> &items) : ui::View(frame), items_(items) {
    for (UIMenuBarItem *item : items_)
        item->setParent(this);
    // The order is fixed: reloadData sets frames on the background, scroll view and cancel button
    // that initCommonUI creates.
    initCommonUI();
    reloadData();
}

// The overlay is a sibling in the window, not a subview of the bar, so it has to be removed here
// or it would go on dimming the window after the bar is gone.
UIMenuBar::~UIMenuBar() {
    if (overlay_)
        overlay_->removeFromSuperviewAndDelete();
}

void UIMenuBar::initCommonUI() {
    const int n = int(items_.size());
    setBackgroundColor(Qt::transparent);
    backImageView_ = new ui::ImageView(QRectF(0, 0, width(), 480));
    backImageView_->setImage(ui::Image::named("panel.png").stretchable(5, 25));
    backImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(backImageView_);
    titleLabel_ = new ui::Label(QRectF(0, 15, width(), 16));
    titleLabel_->setTextColor(QColor(125, 125, 125));
    titleLabel_->setFont(ui::Font::systemFontOfSize(15));
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(titleLabel_);
    // One row of three icons takes 105, so 5 items get 210 and 7 or more get 315, the most that a
    // page of nine needs.
    const double m = n <= 3 ? 105 : (n <= 6 ? 210 : 315);
    container_ = new ui::ScrollView(QRectF(0, 25, width(), m));
    container_->setPagingEnabled(true);
    container_->setShowsHorizontalScrollIndicator(false);
    container_->setShowsVerticalScrollIndicator(false);
    container_->setBounces(false);
    container_->setScrollEnabled(true);
    container_->setDelegate(this);
    addSubview(container_);
    // Up to nine items fit one page and leave pageControl_ null, which is why scrollViewDidScroll
    // tests it.
    if (n > 9) {
        makePageControl(QRectF(0, m + 35, 0, 20));
    }
    cancel_ = new ui::Button(QRectF(), ui::Button::Custom);
    cancel_->setTitle(QString::fromUtf8("取  消"));
    cancel_->setFont(ui::Font::boldSystemFontOfSize(19));
    cancel_->setTitleColor(Qt::white);
    cancel_->setBackgroundImage(ui::Image::named("cancelButton").stretchable(15, 24));
    cancel_->addTarget(this, [this](ui::Control *) { dismiss(); }, ui::ControlEventTouchUpInside);
    addSubview(cancel_);
}

// Icons are detached before any page view is deleted, so none is still inside one at that point.
// After reloadData the list holds the icons themselves, and the contains test keeps those from
// being deleted.
void UIMenuBar::clearContainer() {
    // The icons belong to their items: they only leave; the page views of the six-per-page layout go.
    QList<ui::View *> icons;
    for (UIMenuBarItem *item : items_) {
        if (ui::Control *icon = item->containView()) {
            icon->removeFromSuperview();
            icons << icon;
        }
    }
    for (const QPointer<ui::View> &v : containerScrollViews_)
        if (v && !icons.contains(v.data()))
            v->removeFromSuperviewAndDelete();
    containerScrollViews_.clear();
}

void UIMenuBar::makePageControl(const QRectF &frame) {
    pageControl_ = new RQPageControl;
    pageControl_->setFrame(frame);
    pageControl_->setNumberOfPages(0);
    pageControl_->addTarget(this, [this](ui::Control *c) { pageTurn(static_cast<RQPageControl *>(c)); },
                            ui::ControlEventValueChanged);
    addSubview(pageControl_);
}

void UIMenuBar::reloadData() {
    clearContainer();
    const int n = int(items_.size());
    if (n == 0)
        return;
    ui::Window *w = keyWindow();
    const double H = w ? w->height() : ui::Screen::mainScreen().bounds().height();
    // Twice the number of rows on a full page, so that (2 * row + 1) * ch / divisor hits the
    // middle of each row: with ch = 210 and divisor 4 the rows centre at 52.5 and 157.5.
    double divisor = 6;
    if (n <= 3) {
        container_->setFrame(QRectF(container_->x(), container_->y(), container_->width(), 105));
        setFrame(QRectF(x(), H - 228, width(), 208));
        divisor = 2;
    } else if (n <= 6) {
        container_->setFrame(QRectF(container_->x(), container_->y(), container_->width(), 210));
        setFrame(QRectF(x(), H - 228, width(), 333));
        divisor = 4;
    }
    // Has to follow the frame changes above, since the background and the cancel button are placed
    // from the bar's final size.
    backImageView_->setFrame(bounds());
    cancel_->setFrame(QRectF(10, height() - 68, 300, 48));
    const double cw = container_->width(), ch = container_->height();
    int pages = 1;
    for (int i = 0; i < n; ++i) {
        // Item 10 lands on page 1, row 0, column 1; in a container 320 wide its centre is x = 160
        // + 320 = 480.
        const int page = i / 9, row = (i % 9) / 3, column = (i % 9) % 3;
        pages = page + 1;
        ui::Control *icon = items_[i]->containView();
        icon->setCenter(QPointF((2 * column + 1) * cw / 6 + 320 * page, (2 * row + 1) * ch / divisor));
        container_->addSubview(icon);
        containerScrollViews_.append(icon);
    }
    container_->setContentSize(QSizeF(cw * pages, ch));
}

bool UIMenuBar::isPresented() const { return overlay_ && superview(); }

void UIMenuBar::show() {
    ui::Window *w = firstWindow();
    if (!w || superview() == w)
        return;
    const double W = w->width(), H = w->height(), h = height();
    auto *overlay = new ui::View(QRectF(0, 0, W, H));
    overlay->setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    // Covers just the area above the bar's final position, so a tap there dismisses: with H = 480
    // and h = 208 it is 272 high.
    auto *dismisser = new ui::Control(QRectF(0, 0, W, H - h));
    dismisser->setBackgroundColor(Qt::transparent);
    dismisser->addTarget(this, [this](ui::Control *) { dismiss(); }, ui::ControlEventTouchUpInside);
    overlay->addSubview(dismisser);
    w->addSubview(overlay);
    overlay_ = overlay;
    // Starts just below the window's edge and is added after the overlay, so it slides up in front
    // of the dimming.
    setFrame(QRectF(0, H, W, h));
    w->addSubview(this);
    QPointer<UIMenuBar> self(this);
    ui::View::animate(0.3, [self, W, H, h]() {
        if (self)
            self->setFrame(QRectF(0, H - h, W, h));
    });
}

void UIMenuBar::dismiss() {
    ui::Window *w = keyWindow();
    const double H = w ? w->height() : ui::Screen::mainScreen().bounds().height();
    QPointer<UIMenuBar> self(this);
    ui::View::animate(
        0.3, [self, H]() {
            if (self)
                self->setFrame(QRectF(0, H, self->width(), self->height()));
        },
        [self](bool) {
            // The bar may have been deleted while the animation ran; its destructor has then
            // removed the overlay already.
            if (!self)
                return;
            if (self->overlay_)
                self->overlay_->removeFromSuperviewAndDelete();
            // Each share makes a bar of its own: a dismissed one is done with, and its owner's
            // weak reference reads empty from here on.
            self->removeFromSuperviewAndDelete();
        });
}

void UIMenuBar::setTitleString(const QString &t) {
    if (t == titleString_)
        return;
    titleString_ = t;
    titleLabel_->setText(t);
}

void UIMenuBar::scrollViewDidScroll(ui::ScrollView *sv) {
    // The division truncates, so the page advances once a full width is scrolled: at width 320,
    // offset 300 is still page 0 and 320 is page 1.
    if (pageControl_ && sv->width() > 0)
        pageControl_->setCurrentPage(int(sv->contentOffset().x() / sv->width()));
}

void UIMenuBar::pageTurn(RQPageControl *control) {
    container_->setContentOffsetEased(QPointF(control->currentPage() * container_->width(), 0), 0.1);
}

void UIMenuBar::resetSubViewsLayout() {
    const int n = int(items_.size());
    // Rounds up: 6 items make one page, 7 make two.
    pages_ = (n + 5) / 6;
    if (!pageControl_) {
        makePageControl(QRectF(0, 0, 0, 20));   // fewer than ten icons made none: this layout needs one
    }
    pageControl_->setNumberOfPages(pages_);
    pageControl_->setCurrentPage(1);
    // Both sizes are read from the current height, so they must be computed before setFrame. Three
    // items at height 208 give 104 + 68 = 172.
    originalSize_ = QSizeF(width(), height() + 68);
    halfOriginalSize_ = QSizeF(width(), height() / 2 + 68);
    setBackgroundColor(Qt::black);
    setFrame(QRectF(frame().topLeft(), n > 3 ? originalSize_ : halfOriginalSize_));
    resetContainerViewLayout();
}

// Needs pages_, the bar's frame and a page control in place, so resetSubViewsLayout calls it last.
void UIMenuBar::resetContainerViewLayout() {
    clearContainer();
    if (pages_ < 2) {
        pageControl_->setHidden(true);
        container_->setScrollEnabled(false);
        container_->setFrame(QRectF(0, 0, width(), height() - 68));
    } else {
        pageControl_->setHidden(false);
        container_->setScrollEnabled(true);
        container_->setFrame(QRectF(0, 10, width(), height() - pageControl_->height()));
    }
    const double cw = container_->width(), ch = container_->height();
    container_->setContentSize(QSizeF(pages_ * cw, ch));
    cancel_->setFrame(QRectF(10, height() - 68, 300, 48));
    // Cell width and row height in whole units. At width 320, t is 106, so a 60-wide icon in
    // column 1 starts at 23 + 106 = 129.
    const double t = std::trunc(width() / 3), v = std::trunc(ch / 2);
    for (int page = 0; page < pages_; ++page) {
        auto *pageView = new ui::View(QRectF(page * cw, 0, cw, ch));
        // The last page may be short: with 8 items, page 1 takes items 6 and 7.
        for (int i = 6 * page; i < std::min(6 * page + 6, int(items_.size())); ++i) {
            const int column = (i % 6) % 3, row = (i % 6) / 3;
            const double s = items_[i]->sizeValue();
            ui::Control *icon = items_[i]->containView();
            icon->setFrame(QRectF(std::trunc((t - s) / 2) + t * column, 0, s, s));
            // The frame above settled size and x with y at 0; this moves the icon vertically to
            // its row's middle. Coordinates are local to the page view, so no page offset is
            // added.
            icon->setCenter(QPointF(icon->center().x(), row == 0 ? v / 2 : v + v / 2));
            pageView->addSubview(icon);
        }
        container_->addSubview(pageView);
        // Records the page view rather than its icons, so the next clearContainer deletes it.
        containerScrollViews_.append(pageView);
    }
}
