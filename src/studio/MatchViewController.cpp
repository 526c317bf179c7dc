/*
 * Shows one page at a time for the current contest's status. Each appearance starts a new Match
 * and refreshes it. When that request reports 3, updateView reads the contest's status, detaches
 * the other pages and attaches the one stored under that status, building it on first use.
 */
#include "MatchViewController.h"

#include "LFWebView.h"
#include "Match.h"

#include <QPointer>
#include <QUrl>

MatchViewController::MatchViewController(QObject *parent) : KBaseViewController(parent) {}

MatchViewController::~MatchViewController() {
    if (match_)
        match_->cancelRequest();
    // A page still attached goes with its view tree, so only detached ones are deleted here; the
    // QPointer is null for a page already gone.
    for (const QPointer<ui::View> &page : allViews_)
        if (page && !page->superview())
            delete page.data();
}

void MatchViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    baseView_ = new ui::View(view()->bounds());
    baseView_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    view()->addSubview(baseView_);
}

void MatchViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (match_)
        match_->cancelRequest();
    match_ = std::make_unique<Match>();
    QPointer<MatchViewController> self(this);
    // This 3 is the state of the request, not the contest status that updateView compares with 0
    // to 3.
    match_->initWithObserver(this, [self](const fnd::KeyChange &change) {
        if (self && change.newValue.toInt64() == 3)
            self->updateView();
    });
    match_->refresh();
}

void MatchViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (match_)
        match_->cancelRequest();
}

void MatchViewController::changeView(const QString &key) {
    for (auto it = allViews_.begin(); it != allViews_.end(); ++it)
        if (it.key() != key && it.value() && it.value()->superview())
            it.value()->removeFromSuperview();   // kept for when its state returns
}

ui::View *MatchViewController::pageFor(const QString &key, bool withWebView) {
    ui::View *page = allViews_.value(key).data();
    if (!page) {
        page = new ui::View(baseView_->bounds());
        if (withWebView) {
            auto *web = new LFWebView(page->bounds());
            web->setTag(1);
            web->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
            page->addSubview(web);
        }
        allViews_.insert(key, page);
    }
    if (page->superview() != baseView_)
        baseView_->addSubview(page);
    return page;
}

void MatchViewController::updateView() {
    const MatchItem *current = match_ ? match_->currentMatch() : nullptr;
    if (!current || !baseView_)
        return;
    const int status = current->status;
    const QString key = QString::number(status);
    // Runs before the status is sorted, so a status outside 0 to 3 leaves baseView_ without a
    // page.
    changeView(key);
    if (status == 0 || status == 1) {
        // Statuses 0 and 1 keep separate web views, and the address is loaded again on each
        // update, even into a kept page.
        auto *web = qobject_cast<LFWebView *>(pageFor(key, true)->viewWithTag(1));
        const QUrl url(match_->currentInfoUrl());
        if (web && url.isValid() && !url.isEmpty())
            web->loadRequest(url);
    } else if (status == 2 || status == 3) {
        pageFor(key, false);
    }
}
