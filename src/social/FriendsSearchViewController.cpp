/*
 * Runs a nickname search from a text box and lists the matches in a table whose rows open the
 * user's zone. The NicknameSearch object holds the results and the table methods here only read
 * them, so the table is reloaded after a successful answer or a clear. Submitting text shows the
 * activity indicator and starts the search; the onResult callback set in the constructor hides the
 * indicator and refreshes the table or shows a toast. The views are built in viewDidLoad, and
 * viewWillAppear then moves the search box into the drawn navigation bar if there is one.
 */
#include "FriendsSearchViewController.h"

#include "Account.h"
#include "Button.h"
#include "ContextError.h"
#include "Image.h"
#include "ListTable.h"
#include "NavigationBarFake.h"
#include "NicknameSearch.h"
#include "ScreenCommon.h"
#include "SocialToast.h"
#include "TableView.h"
#include "UserCell.h"
#include "kUISearchBar.h"


FriendsSearchViewController::FriendsSearchViewController(QObject *parent)
    : KBaseViewController(parent), search_(new NicknameSearch(this)) {
    // The guarded pointer turns null once the screen is destroyed, so an answer that comes later
    // is dropped instead of reaching a dead object.
    const QPointer<FriendsSearchViewController> self(this);
    search_->onResult = [self](NicknameSearch::Result result, bool firstPage, int errorCode) {
        if (!self)
            return;
        // Hidden before the result is looked at, so a failed search ends the wait too.
        common::hideActvityIndicator(self);
        // A failure returns before the reload, so the table is left as it was.
        if (result == NicknameSearch::Result::Failed) {
            social::toast(ContextError::errorString(errorCode));
            return;
        }
        if (result == NicknameSearch::Result::Empty)
            social::toast(QStringLiteral("搜索结果为空"));
        if (!self->table_)
            return;
        self->table_->reloadData();
        // The reload comes first so that the table knows the new rows. An empty result has no row
        // 0 to scroll to, and a later page must not move the user away from the rows being read.
        if (result == NicknameSearch::Result::Page && firstPage)
            self->table_->scrollToRowAtIndexPath(ui::IndexPath::make(0, 0), ui::TableView::ScrollPositionTop, true);
    };
}

FriendsSearchViewController::~FriendsSearchViewController() = default;

kUISearchBar *FriendsSearchViewController::searchBar() const { return searchBar_; }
ui::TableView *FriendsSearchViewController::tableView() const { return table_; }

void FriendsSearchViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    const double w = root->width(), h = root->height();
    table_ = social::addListTable(root, QRectF(0, NicknameSearch::kSearchBarHeight, w, h - NicknameSearch::kSearchBarHeight), this);

    searchView_ = new ui::View(QRectF(0, 0, w, NicknameSearch::kSearchBarHeight));
    searchView_->setBackgroundColor(QColor(244, 244, 247));
    searchView_->setAutoresizingMask(ui::FlexibleWidth);
    searchView_->layer()->setBorderWidth(1);
    searchView_->layer()->setBorderColor(QColor(217, 216, 224));
    root->addSubview(searchView_);
    searchBar_ = new kUISearchBar(QRectF(6, 4, w - 12, NicknameSearch::kSearchBarHeight - 12));
    searchBar_->setAutoresizingMask(ui::FlexibleWidth);
    // The box's own back button stands before the magnifier: it is the screen's only way back.
    backButton_ = new ui::Button(QRectF(0, 0, 32, searchBar_->height()));
    backButton_->setImage(ui::Image::named(QStringLiteral("nav_back")));
    const QPointer<FriendsSearchViewController> self(this);
    backButton_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->back();
    }, ui::ControlEventTouchUpInside);
    NicknameSearch::styleSearchBar(searchBar_, backButton_);
    searchBar_->setDelegate(this);
    searchView_->addSubview(searchBar_);
}

void FriendsSearchViewController::placeSearchView() {
    // The box is the drawn bar's title, in the place of the bar's own back button (a hidden
    // plain one takes that place). Without a drawn bar it stays a strip above the results.
    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this));
    if (!bar || !searchView_ || !table_)
        return;
    // This runs each time the screen is about to appear, so the bar is changed only while the box
    // is not yet its title.
    if (bar->titleView() != searchView_) {
        auto *hiddenLeft = new ui::Button;
        hiddenLeft->setHidden(true);
        bar->setLeftBarButtonItem(hiddenLeft);
        bar->setTitleView(searchView_);
    }
    // With the box in the bar, the table takes the whole view instead of starting kSearchBarHeight
    // down.
    ui::View *root = table_->superview();
    table_->setFrame(root->bounds());
}

void FriendsSearchViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // Typing can start at once.
    if (searchBar_)
        searchBar_->becomeFirstResponder();
}

void FriendsSearchViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
    placeSearchView();
}

void FriendsSearchViewController::back() { common::popView(this); }

void FriendsSearchViewController::searchBarSearchButtonClicked(ui::SearchBar *bar) {
    bar->resignFirstResponder();
    // An empty box only gives up the keyboard: the indicator must not start without a search whose
    // answer hides it.
    if (bar->text().isEmpty())
        return;
    common::showActivityIndicatorWithTime(this, 10);
    search_->start(bar->text());
}

void FriendsSearchViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) { bar->resignFirstResponder(); }

void FriendsSearchViewController::textDidChange(ui::SearchBar *, const QString &text) {
    // Edits that leave some text keep the current results; only emptying the box drops them.
    if (!text.isEmpty())
        return;
    search_->clear();
    if (table_)
        table_->reloadData();
}

int FriendsSearchViewController::numberOfRowsInSection(ui::TableView *, int) { return int(search_->results().size()); }

ui::TableViewCell *FriendsSearchViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    return search_->cellForRow(table, path.row, kMaxNameWidth, true);
}

double FriendsSearchViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return UserCell::kHeight; }

void FriendsSearchViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    // Checked against the results as they are now: with 20 of them, rows 0 to 19 open a zone and
    // row 20 does nothing.
    if (path.row >= 0 && path.row < int(search_->results().size()))
        pushUserZoneViewWithUid(search_->results()[size_t(path.row)]->uid());
}
