/*
 * Offers five ways to find people or rooms, with a nickname search laid over them. The search box
 * drives NicknameSearch, whose answers come back through searchAnswered, while the table reads its
 * rows straight from the search's results. hidenShaow switches between result area and overlay,
 * and most search steps end in it. The two microblog entries go through openPlatformFriends, which
 * asks for a login, a platform sign-in or a binding before it lists friends. Callbacks hold a
 * QPointer to the screen, since they may arrive after it is gone.
 */
#include "FindFriendViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Layer.h"
#include "KSNSCenter.h"
#include "Label.h"
#include "NavController.h"
#include "NicknameSearch.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "TextField.h"
#include "ScreenCommon.h"
#include "SocialToast.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongContext.h"
#include "TableView.h"
#include "Transition.h"
#include "UIViewBadgeView.h"
#include "UserCell.h"
#include "kUISearchBar.h"

#include <QDir>

namespace {
constexpr double kEntryHeight = 50;
}  // namespace

// The search is wired up here rather than in viewDidLoad, so searchAnswered must cope with views
// that do not exist yet; that is why it tests them.
FindFriendViewController::FindFriendViewController(QObject *parent)
    : KBaseViewController(parent), search_(new NicknameSearch(this)) {
    setTitle(QStringLiteral("搜索"));
    const QPointer<FindFriendViewController> self(this);
    search_->onResult = [self](NicknameSearch::Result result, bool firstPage, int errorCode) {
        if (self)
            self->searchAnswered(int(result), firstPage, errorCode);
    };
}

// The status observer goes before the request is cancelled, so a status change caused by the
// cancelling finds nobody to tell.
FindFriendViewController::~FindFriendViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (bindingAccount_) {
        if (bindingAccount_->context())
            bindingAccount_->context()->removeObserver(this);
        bindingAccount_->cancelRequest();
    }
}

kUISearchBar *FindFriendViewController::searchBar() const { return searchBar_; }
ui::TableView *FindFriendViewController::tableView() const { return table_; }
ui::View *FindFriendViewController::searchView() const { return searchView_; }
ui::View *FindFriendViewController::overlay() const { return viewBackground_; }
ui::Label *FindFriendViewController::noResultLabel() const { return labelNoResult_; }
// Entries are numbered from 1, as the button tags are, and the array from 0. A value of 0 would
// wrap round to a huge index.
ui::Button *FindFriendViewController::entry(Entry e) const { return entries_[size_t(e) - 1]; }

// Off unless the variable is exactly "1"; unset or any other text counts as no. searchAnswered
// asks this before it opens the file browser.
bool FindFriendViewController::fileBrowserAllowed() { return qEnvironmentVariable("SV_FILE_BROWSER") == QLatin1String("1"); }

// The order of the addSubview calls is the stacking order: entries, overlay, result area, then the
// label. Moving one of them changes what covers what.
void FindFriendViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    const double w = root->width(), h = root->height();
    root->setBackgroundColor(QColor(240, 238, 244));

    // The entries, one under the other below the search box.
    const QStringList titles = {QStringLiteral("新浪微博好友"), QStringLiteral("腾讯微博好友"), QStringLiteral("按昵称找朋友"),
                                QStringLiteral("搜索房间"), QStringLiteral("搜索家族")};
    for (int i = 0; i < 5; ++i) {
        // Entries are 58 points apart, 50 high with a gap of 8, so they start 12, 70, 128, 186 and
        // 244 points below the bar. The last one ends at 294, well inside the 440 points of the
        // overlay.
        auto *button = new ui::Button(QRectF(10, NicknameSearch::kSearchBarHeight + 12 + i * (kEntryHeight + 8), w - 20, kEntryHeight));
        // The tag is the number that selectDifPlatFriends switches on, so the order of the titles
        // must match the Entry values.
        button->setTag(i + 1);
        // Every entry on the stretched entry card; the first one's card reaches half a point
        // higher and a point lower, over the edge of the bar above it.
        auto *card = new ui::ImageView(i == 0 ? QRectF(0, -0.5, button->width(), button->height() + 2) : button->bounds());
        card->setImage(ui::Image::named(QStringLiteral("findFriend_searchBack")).stretchable(4, 4));
        card->setAutoresizingMask(ui::FlexibleWidth);
        // The card covers the whole button and would otherwise take the touches meant for it.
        card->setUserInteractionEnabled(false);
        // Position 0 puts the card behind the button's other content.
        button->insertSubview(card, 0);
        entryBackgrounds_[size_t(i)] = card;
        button->setTitle(titles[i]);
        button->setTitleColor(QColor(60, 52, 80));
        button->setAutoresizingMask(ui::FlexibleWidth);
        const QPointer<FindFriendViewController> self(this);
        const int tag = i + 1;
        // The tag is captured by value, since the loop variable is gone by the time of a touch.
        button->addTarget(this, [self, tag](ui::Control *) {
            if (self)
                self->selectDifPlatFriends(tag);
        }, ui::ControlEventTouchUpInside);
        root->addSubview(button);
        entries_[size_t(i)] = button;
    }

    // The dark overlay over the entries while an empty box is being edited; a touch on it ends
    // the editing.
    viewBackground_ = new ui::View(QRectF(0, NicknameSearch::kSearchBarHeight, w, 440));
    viewBackground_->setBackgroundColor(Qt::black);
    viewBackground_->setAlpha(0.5);
    root->addSubview(viewBackground_);

    searchView_ = new ui::View(QRectF(0, NicknameSearch::kSearchBarHeight, w, h - NicknameSearch::kSearchBarHeight));
    searchView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    searchView_->setBackgroundColor(QColor(240, 238, 244));
    root->addSubview(searchView_);
    table_ = new ui::TableView(searchView_->bounds());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setBackgroundColor(Qt::transparent);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table_->setDataSource(this);
    table_->setDelegate(this);
    searchView_->addSubview(table_);
    // Nothing found shows the entries under the overlay again, not the result area: the label
    // stands over the overlay, where it can be read.
    labelNoResult_ = new ui::Label(QRectF(w / 2 - 110, NicknameSearch::kSearchBarHeight + 34, 220, 34));
    labelNoResult_->setText(QStringLiteral("没有找到这个昵称的用户"));
    labelNoResult_->setTextAlignment(ui::TextAlignment::Center);
    labelNoResult_->setTextColor(Qt::white);
    labelNoResult_->setBackgroundColor(QColor(40, 36, 48, 230));
    labelNoResult_->layer()->setCornerRadius(6);
    labelNoResult_->setClipsToBounds(true);
    labelNoResult_->setHidden(true);
    root->addSubview(labelNoResult_);

    ui::View *barView = nullptr;
    // The call gives back two things: the search bar itself and, through barView, the view that
    // holds it.
    searchBar_ = NicknameSearch::addSearchBar(root, this, &barView);
    searchBarView_ = barView;

    // Neither the overlay nor the result area shows at first.
    hidenShaow(true);
    // hidenShaow(true) has just shown the result area, so it has to be hidden after that call. The
    // other way round an empty table would cover the entries.
    searchView_->setHidden(true);
    const QPointer<FindFriendViewController> self(this);
    // Refreshes the badges while the screen is alive; the destructor takes this observer away.
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NewNotification"), [self](const fnd::Notification &) {
        if (self)
            self->setNotifications();
    });
}

// The counters may have changed while another screen was in front, so the badges are brought up to
// date on each appearance.
void FindFriendViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    setNotifications();
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
}

// Stops both requests this screen can have under way, the search and the binding, so that their
// answers don't act on a screen that is no longer in front.
void FindFriendViewController::viewWillDisappear(bool animated) {
    search_->cancel();
    if (bindingAccount_)
        bindingAccount_->cancelRequest();
    KBaseViewController::viewWillDisappear(animated);
}

void FindFriendViewController::setNotifications() {
    appLog(QStringLiteral("%1 setNotifications 0").arg(QString::fromLatin1(metaObject()->className())));
    Notification *n = Notification::sharedNotification();
    // The order matters: the counter at position i belongs to the entry button at position i, Sina
    // first and Tencent second.
    const std::array<std::pair<int, QString>, 2> counters = {
        std::pair{n->intNewSinaWBFriends, n->stringFromNewSinaWBFriendsCount()},
        std::pair{n->intNewTencentWBFriends, n->stringFromNewTencentWBFriendsCount()}};
    for (size_t i = 0; i < counters.size(); ++i) {
        ui::Button *e = entries_[i];
        if (!e || counters[i].first == 0)
            continue;   // a zero counter leaves the badge as it is
        // The badge is 40 x 20, set at the right edge and centred in height: in an entry 50 high
        // it starts at 15.
        badgeView::showBadgeView(e, counters[i].second, QRectF(e->width() - 40, (e->height() - 20) / 2, 40, 20));
    }
}

// Clears the counter but not the badge on the entry. As setNotifications skips zero counters, the
// badge would stay, so pushPlatformFriends hides it itself. A number other than 1, 2 or 6 clears
// nothing, yet the notification is still posted.
void FindFriendViewController::clearBadge(int counter) {
    Notification *n = Notification::sharedNotification();
    if (counter == 1)
        n->clearFromFromNewSinaWBFriendsCount();
    else if (counter == 2)
        n->clearFromFromNewTencentWBFriendsCount();
    else if (counter == 6)
        n->clearFromFromNewRenrenFriendsCount();
    n->postNotification();
}

// Rooms and families open the same screen and differ only in the isFamilyRoom flag. An unknown tag
// does nothing.
void FindFriendViewController::selectDifPlatFriends(int tag) {
    switch (tag) {
    case SinaFriends: openPlatformFriends(SNSPlatformSinaWeibo); return;
    case TencentFriends: openPlatformFriends(SNSPlatformTencentWeibo); return;
    case SearchFriends:
    case SearchRooms:
    case SearchFamilies: {
        KBaseViewController *next =
            tag == SearchFriends
                ? ScreenFactory::create(QStringLiteral("FriendsSearchViewController"),
                                        fnd::Value{{"nib", QString("FriendsSearchViewController")}})
                : ScreenFactory::create(QStringLiteral("LiveRoomFindViewController"),
                                        fnd::Value{{"nib", QString("LiveRoomFindViewController")},
                                                   {"isFamilyRoom", tag == SearchFamilies}});
        lastPushed = next;
        common::pushController(this, next, AnimationInfo(fnd::Value{{"type", QString("1")}}));
        return;
    }
    default: return;
    }
}

// Passes through up to four checks, and each one that fails ends this touch. Without an account
// the user is asked to log in. Without a valid token the platform sign-in starts, and onOAuth goes
// on from there. A token not yet bound is bound first, and the list then opens on the next touch.
// Only when none of this is needed does the list open at once.
void FindFriendViewController::openPlatformFriends(int platform) {
    if (Session::sharedSession()->isAnonymous()) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("您还没有登录，要去登录吗？"), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        // The tag lets clickedButtonAtIndex tell this alert from others that report to the same
        // delegate.
        alert->setTag(kLoginAlertTag);
        alert->show();
        return;
    }
    // The hub is made on first use and kept for later touches.
    if (!snsCenter_)
        snsCenter_ = std::make_unique<KSNSCenter>(this);
    // Read again on every touch, so that the checks below go by the sign-ins now stored.
    snsCenter_->syncFromLocal();
    if (!snsCenter_->isValid(platform)) {
        // The hub binds the new token to the account; onOAuth comes once that has answered.
        common::showActivityIndicatorWithTime(this, 10);
        snsCenter_->logIn(platform);
        return;
    }
    if (snsCenter_->isNew(platform)) {
        common::showActivityIndicatorWithTime(this, 10);
        bindSNS(platform, snsCenter_->OAuthString(platform));
        return;
    }
    pushPlatformFriends(platform);
}

// Anything but Sina is treated as Tencent here, so callers must pass one of the two. The numbers
// differ by purpose: the list screen's type is 2 or 3, while the counter to clear is 1 or 2.
void FindFriendViewController::pushPlatformFriends(int platform) {
    const bool sina = platform == SNSPlatformSinaWeibo;
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("ThirdPlatViewController"), fnd::Value{{"nib", QString("ThirdPlatViewController")}, {"type", sina ? 2 : 3}});
    list->setTitle(sina ? QStringLiteral("新浪微博好友") : QStringLiteral("腾讯微博好友"));
    if (ui::Button *e = entry(sina ? SinaFriends : TencentFriends))
        badgeView::hideBadgeView(e);
    clearBadge(sina ? 1 : 2);
    lastPushed = list;
    common::pushView(this, list);
}

// The indicator started before the sign-in is hidden first, so it goes away on a failure as well.
// A failed sign-in says nothing here, and a platform without an entry on this screen is ignored.
void FindFriendViewController::onOAuth(int platform, bool isFailed) {
    common::hideActvityIndicator(this);
    if (isFailed)
        return;
    if (platform != SNSPlatformSinaWeibo && platform != SNSPlatformTencentWeibo)
        return;
    // The hub bound the new sign-in to the account before telling of it: that is said once,
    // as a binding of a token already held says it, and then the friends show.
    social::toast(AccountUi::localized(QStringLiteral("Bound Success")));
    pushPlatformFriends(platform);
}

// Nothing depends on this answer: its keys are logged, and an answer that is not a dictionary is
// logged as empty.
void FindFriendViewController::onSNSAPI(int, const fnd::Value &retValue, bool) {
    appLog(QStringLiteral("find friends SNS answer: %1").arg(retValue.isDictionary() ? retValue.keys().join(',') : QString()));
}

// The request runs on a copy of the signed-in account, so the status and action watched here
// belong to this binding and not to other work on the account itself.
void FindFriendViewController::bindSNS(int platform, const QString &oAuthStr) {
    Account *signedIn = Session::sharedSession()->account();
    if (!signedIn || !snsCenter_) {
        // The caller has already shown the indicator, and no answer will come to hide it.
        common::hideActvityIndicator(this);
        return;
    }
    // An earlier binding is dropped together with its observer, or its late answer would be
    // reported as the new one's.
    if (bindingAccount_) {
        bindingAccount_->cancelRequest();
        if (bindingAccount_->context())
            bindingAccount_->context()->removeObserver(this);
    }
    bindingAccount_ = signedIn->copy();
    bindingAccount_->allocContext(Session::sharedSession());
    const QPointer<FindFriendViewController> self(this);
    // The context exists only after allocContext, and the observer has to be in place before
    // bindSNS starts, or an early status change would be missed.
    bindingAccount_->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        if (self)
            self->bindStatusChanged(int(c.newValue.toInt64()));
    });
    bindingAccount_->bindSNS(snsCenter_->keyOfOAuth(platform), platform, oAuthStr);
}

// Status 3 is reported as success and 4 as failure; other values are steps on the way and leave
// the indicator running. The action is checked too, so that only a binding is announced.
void FindFriendViewController::bindStatusChanged(int status) {
    if ((status != 3 && status != 4) || !bindingAccount_ || bindingAccount_->action() != Account::Bind)
        return;
    common::hideActvityIndicator(this);
    // The hub took the binding's answer already: the token reads as bound, the next touch lists.
    if (status == 3)
        social::toast(AccountUi::localized(QStringLiteral("Bound Success")));
    else
        social::toast(ContextError::errorString(bindingAccount_->error().code()));
}

// Index 0 is the confirming button; the other one just closes the alert.
void FindFriendViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
    if (!alert || alert->tag() != kLoginAlertTag || index != 0)
        return;
    const QPointer<FindFriendViewController> self(this);
    // The login may take long and this screen may be gone by then, so the pointer is tested before
    // the screen is used.
    pushLoginView([self] {
        if (self)
            common::popView(self, self, true);
    });
}

// Switches between two states. With true the result area shows, and the overlay, the label and the
// cancel button go; with false the overlay and the cancel button show and the result area goes.
// True always shows the result area, so a caller that wants the bare entries hides it afterwards,
// as closeSearch does. False leaves the label alone, which lets searchAnswered show it over the
// overlay.
void FindFriendViewController::hidenShaow(bool hide) {
    if (searchView_)
        searchView_->setHidden(!hide);
    if (viewBackground_) {
        // The reveal runs only when the overlay was hidden, so a repeated call doesn't play it
        // again.
        if (!hide && viewBackground_->isHidden())
            viewBackground_->layer()->addAnimation(
                ui::Transition::make(ui::Transition::Reveal, ui::Transition::FromRight, kOverlayRevealSeconds, ui::AnimationCurve::EaseInOut));
        viewBackground_->setHidden(hide);
    }
    if (hide && labelNoResult_)
        labelNoResult_->setHidden(true);
    // The box's cancel button ends the editing while the overlay shows.
    if (searchBar_)
        searchBar_->setShowsCancelButton(!hide);
}

// Ends the editing. With keepResults the result area that hidenShaow(true) has shown stays;
// without it the entries are uncovered again.
void FindFriendViewController::closeSearch(bool keepResults) {
    hidenShaow(true);
    if (searchView_ && !keepResults)
        searchView_->setHidden(true);
    if (searchBar_)
        searchBar_->resignFirstResponder();
}

void FindFriendViewController::touchesBegan(const ui::Touch &touch) {
    // A touch outside the box and the entries (on the overlay) ends the editing.
    closeSearch(false);
    common::hideTabBar(this, false);
    KBaseViewController::touchesBegan(touch);
}

// absolutePath also resolves the "..": "/x/Documents/.." becomes "/x".
void FindFriendViewController::pushBackDoor() {
    // The app's home folder: the one above Documents.
    auto *browser = new NavController(QDir(fnd::paths::documents() + QStringLiteral("/..")).absolutePath(), true);
    lastPushed = browser;
    common::pushView(this, browser);
}

// ---- search ----

void FindFriendViewController::searchBarSearchButtonClicked(ui::SearchBar *bar) {
    // The keyboard goes even when the box is empty and no search starts.
    bar->resignFirstResponder();
    if (bar->text().isEmpty())
        return;
    // Rows of an earlier search come back into view while the new one runs. With none, the screen
    // stays as it is until the answer.
    if (!search_->results().empty())
        hidenShaow(true);
    common::showActivityIndicator(this);
    // Started after the indicator is shown, because searchAnswered is what hides it.
    search_->start(bar->text());
}

// There are three outcomes. A failure shows its message and the overlay, but not the label, since
// nothing is known about matches. An empty answer shows the overlay with the label on it. A find
// shows the table.
void FindFriendViewController::searchAnswered(int result, bool firstPage, int errorCode) {
    common::hideActvityIndicator(this);
    if (NicknameSearch::Result(result) == NicknameSearch::Result::Failed) {
        if (labelNoResult_)
            labelNoResult_->setHidden(true);
        social::toast(ContextError::errorString(errorCode));
        hidenShaow(false);
        if (errorCode == kApiAccessError && fileBrowserAllowed())
            pushBackDoor();
        return;
    }
    const bool found = !search_->results().empty();
    if (!found)
        social::toast(QStringLiteral("搜索结果为空"));
    if (table_) {
        // The reload comes before the scroll, which needs row 0 to exist in the table.
        table_->reloadData();
        // Only the first page jumps to the top; a later page would otherwise tear the user away
        // from the rows being read.
        if (found && firstPage)
            table_->scrollToRowAtIndexPath(ui::IndexPath::make(0, 0), ui::TableView::ScrollPositionTop, true);
    }
    if (labelNoResult_)
        labelNoResult_->setHidden(found);
    hidenShaow(found);
}

// Cancelling empties the box but does not itself drop the results: with rows found before, the
// table stays.
void FindFriendViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) {
    bar->setText(QString());
    // An empty result area would stand over the entries: with nothing found they show again.
    closeSearch(!search_->results().empty());
}

// With text in the box or rows in the table the overlay stays away, so existing results remain
// readable during editing.
void FindFriendViewController::searchBarTextDidBeginEditing(ui::SearchBar *bar) {
    if (bar->text().isEmpty() && search_->results().empty())
        hidenShaow(false);
}

// Typing does not search; only an emptied box matters here. The results are cleared before the
// table reloads, so it doesn't keep rows that no longer exist. Then the overlay comes back, as at
// the start of editing.
void FindFriendViewController::textDidChange(ui::SearchBar *, const QString &text) {
    if (!text.isEmpty())
        return;
    search_->clear();
    if (table_)
        table_->reloadData();
    if (labelNoResult_)
        labelNoResult_->setHidden(true);
    hidenShaow(false);
}

// Called for every scroll movement, hence the check that the field is really being edited.
// Scrolling the results puts the keyboard away.
void FindFriendViewController::scrollViewDidScroll(ui::ScrollView *) {
    if (searchBar_ && searchBar_->textField()->isFirstResponder())
        searchBar_->resignFirstResponder();
}

// The count is read live from the search, so each change of the results has to be followed by
// reloadData.
int FindFriendViewController::numberOfRowsInSection(ui::TableView *, int) { return int(search_->results().size()); }

ui::TableViewCell *FindFriendViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    return search_->cellForRow(table, path.row, kMaxNameWidth, false);
}

double FindFriendViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return UserCell::kHeight; }

// The row is checked against the present results, as these may have been cleared or replaced since
// the table last loaded.
void FindFriendViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    if (path.row >= 0 && path.row < int(search_->results().size()))
        pushUserZoneViewWithUid(search_->results()[size_t(path.row)]->uid());
}
