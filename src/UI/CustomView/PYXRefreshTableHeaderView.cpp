/*
 * Runs the pull-to-refresh cycle of a list header from forwarded scroll events. Drags switch
 * between Normal and Pulling, a release at 65 points or more enters Loading, and the finished call
 * closes the top inset and returns to Normal. The time of the last accepted refresh is kept to
 * space refreshes apart; a pull that comes too soon still shows Loading but schedules its own
 * finish. Each change to Normal also asks the delegate for the last update time and saves its
 * text. Subclasses redirect the visible changes through the shown... hooks, which setState reads
 * on each call.
 */
#include "PYXRefreshTableHeaderView.h"

#include "ActivityIndicatorView.h"
#include "AppLog.h"
#include "ContentInsetAnimation.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(226, 231, 237);

QString localized(const char *key) {
    // The app's string table: English keys, Chinese texts.
    const QString k = QString::fromUtf8(key);
    // The lookup is by the exact English key, and a key that is not listed comes back unchanged,
    // so a changed key must be changed at its callers too.
    if (k == "Pull down to refresh...")
        return QString::fromUtf8("下拉可以刷新");
    if (k == "Release to refresh...")
        return QString::fromUtf8("松开即可刷新");
    if (k == "Loading...")
        return QString::fromUtf8("加载中...");
    return k;
}

}  // namespace

PYXRefreshTableHeaderView::PYXRefreshTableHeaderView(const QRectF &frame)
    : PYXRefreshTableHeaderView(frame, "blueArrow.png", QColor(126, 116, 144)) {
    // The delegated constructor has already run build with a restriction of 0, so the 7 is set
    // afterwards.
    refreshRestrict_ = 7;
}

PYXRefreshTableHeaderView::PYXRefreshTableHeaderView(const QRectF &, const QString &arrowImageName,
                                                     const QColor &textColor) {
    // build calls setState, whose virtual hooks resolve to this class during construction, so a
    // subclass has to show its own layer's state itself.
    build(arrowImageName, textColor);
}

// The delayed calls capture this and must not run after the header is gone.
PYXRefreshTableHeaderView::~PYXRefreshTableHeaderView() { fnd::cancelPrevious(this); }

void PYXRefreshTableHeaderView::reinitWithFrame(const QRectF &) {
    // Drops a pending finish or trigger from before the rebuild, which would otherwise act on the
    // fresh header.
    fnd::cancelPrevious(this);
    build(QStringLiteral("blueArrow.png"), QColor(126, 116, 144));
    refreshRestrict_ = 7;
}

void PYXRefreshTableHeaderView::build(const QString &arrowImageName, const QColor &textColor) {
    // Walks a copy of the list, since removing a view changes the original. Pointers to the old
    // subviews are stale until they are reassigned below.
    for (ui::View *v : QList<ui::View *>(subviews()))
        v->removeFromSuperviewAndDelete();
    arrowName_ = arrowImageName;
    textColor_ = textColor;
    lastRefreshTime_ = 0;
    const ui::Image bg = ui::Image::named("pyxPullRefreshBackground");
    const double W = bg.size().width(), H = bg.size().height();
    const double h = hatHeight_;
    // A top of -H puts the header's lower edge exactly at the start of the content, out of sight
    // until it is pulled down.
    setFrame(QRectF(0, -H, W, H));
    setAutoresizingMask(ui::FlexibleWidth);
    setBackgroundColor(kBackground);
    background_ = new ui::ImageView(QRectF(0, 0, W, H));
    background_->setImage(bg);
    addSubview(background_);

    // Positions count up from the lower edge: with H = 100 and hatHeight_ 0 the update line starts
    // at 70, the status line at 52 and the arrow at 35.
    lastUpdatedLabel_ = addStatusLabel(this, QRectF(0, H - 30 - h, W, 20), ui::Font::systemFontOfSize(12), textColor);
    statusLabel_ = addStatusLabel(this, QRectF(0, H - 48 - h, W, 20), ui::Font::boldSystemFontOfSize(13), textColor);
    arrow_ = new ui::ImageView(QRectF(25, H - 65 - h, 30, 55));
    arrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    arrow_->setImage(ui::Image::named(arrowImageName));
    addSubview(arrow_);
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner_->setFrame(QRectF(25, H - 38 - h, 20, 20));
    addSubview(spinner_);
    // Set first so that a rebuild out of Pulling does not animate the new arrow: setState then
    // sees Normal as the previous state.
    state_ = Normal;
    setState(Normal);
}

ui::Label *PYXRefreshTableHeaderView::addStatusLabel(ui::View *parent, const QRectF &frame, const ui::Font &font,
                                                     const QColor &color) {
    auto *l = new ui::Label(frame);
    l->setAutoresizingMask(ui::FlexibleWidth);
    l->setFont(font);
    l->setTextColor(color);
    l->setShadowColor(QColor::fromRgbF(0.9, 0.9, 0.9));
    l->setShadowOffset(QPointF(0, 1));
    l->setBackgroundColor(Qt::transparent);
    l->setTextAlignment(ui::TextAlignment::Center);
    parent->addSubview(l);
    return l;
}

PYXRefreshTableHeaderDelegate *PYXRefreshTableHeaderView::headerDelegate() const {
    return dynamic_cast<PYXRefreshTableHeaderDelegate *>(delegate_.data());
}

bool PYXRefreshTableHeaderView::delegateIsLoading() {
    auto *d = headerDelegate();
    return d ? d->pyxRefreshTableHeaderDataSourceIsLoading(this) : false;
}

void PYXRefreshTableHeaderView::refreshLastUpdatedDate() {
    auto *d = headerDelegate();
    const QDateTime date = d ? d->pyxRefreshTableHeaderDataSourceLastUpdated(this) : QDateTime();
    // Without a valid date only the label is cleared; the text saved earlier stays in the
    // defaults.
    if (!date.isValid()) {
        lastUpdatedLabel_->setText(QString());
        return;
    }
    // The app speaks Chinese whatever the machine's language: its dates read the Chinese way.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    const QString text = QString::fromUtf8("更新时间: %1")
                             .arg(locale.toString(date.date(), QLocale::ShortFormat) + " " +
                                  locale.toString(date.time(), QLocale::ShortFormat));
    lastUpdatedLabel_->setText(text);
    fnd::UserDefaults::standard().setObject(fnd::Value(text), kLastRefreshKey);
    fnd::UserDefaults::standard().synchronize();
}

void PYXRefreshTableHeaderView::setState(State state) {
    ui::Label *status = shownStatusLabel();
    ui::ImageView *arrow = shownArrow();
    ui::ActivityIndicatorView *spinner = shownSpinner();
    switch (state) {
    case Pulling:
        status->setText(localized("Release to refresh..."));
        ui::View::animate(0.18, [arrow]() { arrow->setTransform(ui::rotation(M_PI)); });
        break;
    case Normal:
        status->setText(localized("Pull down to refresh..."));
        spinner->stopAnimating();
        // Relies on state_ being updated only after the switch, so it still tells whether the
        // arrow was turned.
        showArrowForNormal(arrow, state_ == Pulling);
        refreshLastUpdatedDate();
        break;
    case Loading:
        status->setText(localized("Loading..."));
        spinner->startAnimating();
        arrow->setHidden(true);
        break;
    }
    state_ = state;
}

void PYXRefreshTableHeaderView::showArrowForNormal(ui::ImageView *arrow, bool wasPulling) {
    arrow->setHidden(false);
    // Setting the transform at once would cut the turn back short, so it is set only when no
    // turn runs.
    if (wasPulling)
        ui::View::animate(0.18, [arrow]() { arrow->setTransform(QTransform()); });
    else
        arrow->setTransform(QTransform());
}

void PYXRefreshTableHeaderView::setTopInset(ui::ScrollView *scrollView, double top, double duration) {
    // Starts from the current insets so that the other three sides keep their values.
    ui::EdgeInsets in = scrollView->contentInset();
    in.top = top;
    ContentInsetAnimation::animate(scrollView, in, duration);
}

void PYXRefreshTableHeaderView::pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView) {
    const double y = scrollView->contentOffset().y();
    if (state_ == Loading) {
        // While loading, the inset follows the pull between 0 and 60: y = -30 gives 30, y = -80
        // gives 60, y = 10 gives 0.
        setTopInset(scrollView, std::min(std::max(-y, 0.0), 60.0), 0);
        return;
    }
    if (!scrollView->isDragging())
        return;
    const bool loading = delegateIsLoading();
    // Both comparisons with the threshold are strict, so at exactly -65 the state does not flip.
    if (state_ == Pulling && y > -kThreshold && y < 0 && !loading)
        setState(Normal);
    else if (state_ == Normal && y < -kThreshold && !loading)
        setState(Pulling);
    if (scrollView->contentInset().top != 0)
        setTopInset(scrollView, 0, 0);
}

bool PYXRefreshTableHeaderView::acceptRefresh(ui::ScrollView *scrollView, bool logTooSoon) {
    const double now = fnd::wallTime();
    // A time of 0 means no refresh yet, so the first one passes. With an interval of 7, a refresh
    // at 100 makes one at 105 too soon and one at 107 acceptable.
    if (lastRefreshTime_ != 0 && now - lastRefreshTime_ < minimumInterval()) {
        if (logTooSoon)
            appLog("refresh time little then 7");
        // The scroll view may be destroyed within the second, so it is held weakly; the header
        // itself is covered by cancelPrevious.
        QPointer<ui::ScrollView> sv(scrollView);
        fnd::afterDelay(this, 1.0, [this, sv]() {
            if (sv)
                pyxRefreshScrollViewDataSourceDidFinishedLoading(sv);
        });
        return false;
    }
    if (auto *d = headerDelegate())
        d->pyxRefreshTableHeaderDidTriggerRefresh(this);
    // Recorded even without a delegate, unlike in autoRefreshDrag, and only for accepted
    // refreshes, so pulls that come too soon do not extend the wait.
    lastRefreshTime_ = now;
    return true;
}

void PYXRefreshTableHeaderView::pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView) {
    const bool loading = delegateIsLoading();
    const double y = scrollView->contentOffset().y();
    if (y > -kThreshold || loading)
        return;
    // The result is not needed: both outcomes show Loading, and a refused refresh is ended by the
    // call scheduled one second later.
    acceptRefresh(scrollView, logsTooSoon());
    setState(Loading);
    setTopInset(scrollView, 75, 0.2);
}

void PYXRefreshTableHeaderView::pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView) {
    setTopInset(scrollView, 0, 0.3);
    setState(Normal);
}

void PYXRefreshTableHeaderView::autoRefreshDrag(ui::ScrollView *scrollView) {
    // Loading is set before the scroll starts, so scroll events forwarded during it take the
    // Loading branch and are not treated as a drag.
    setState(Loading);
    scrollView->setContentOffsetLinearly(QPointF(0, -75), 0.5);
    const double now = fnd::wallTime();
    if (lastRefreshTime_ != 0 && now - lastRefreshTime_ < minimumInterval()) {
        if (logsTooSoon())
            appLog("refresh time little then 7");
        QPointer<ui::ScrollView> sv(scrollView);
        fnd::afterDelay(this, 1.0, [this, sv]() {
            if (sv)
                pyxRefreshScrollViewDataSourceDidFinishedLoading(sv);
        });
        return;
    }
    if (headerDelegate()) {
        // The delay equals the scroll's duration, so the delegate hears of the refresh as the
        // scroll ends. It is looked up again then because it may have gone meanwhile.
        fnd::afterDelay(this, 0.5, [this]() {
            if (auto *d = headerDelegate())
                d->pyxRefreshTableHeaderDidTriggerRefresh(this);
        });
        lastRefreshTime_ = now;
    }
}
