#pragma once
// The find-friends tab: a nickname search box with its result list over five entries (Sina Weibo
// friends, Tencent Weibo friends, the nickname search screen, room search, family search). The
// two SNS entries carry badges with their new-friend counters and ask a signed-out user to sign
// in first; a signed-in user without a token of the platform signs in to it through the SNS hub
// (which binds the new token to the account; "Bound Success" says so) before the friend list
// opens, and a valid token not yet bound is bound first ("Bound Success"), the list opening on
// the next touch. Touching the empty search box darkens the entries until a touch outside it,
// its cancel button or a search ends the editing. A search the server refuses as an API access error (202) says so; the diagnostic file
// browser opens after it only when the developer setting SV_FILE_BROWSER is 1.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "SNSDelegate.h"
#include "SearchBarDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <array>
#include <memory>

class Account;
class KSNSCenter;
class NicknameSearch;
class kUISearchBar;
namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}

class FindFriendViewController : public KBaseViewController,
                                 public ui::SearchBarDelegate,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public SNSDelegate {
    Q_OBJECT
public:
    enum Entry { SinaFriends = 1, TencentFriends = 2, SearchFriends = 3, SearchRooms = 4, SearchFamilies = 5 };
    static constexpr int kLoginAlertTag = 1;
    static constexpr double kMaxNameWidth = 200;
    // The server's code for a refused API access.
    static constexpr int kApiAccessError = 202;
    // The overlay comes in with a reveal of this length.
    static constexpr double kOverlayRevealSeconds = 0.7;

    explicit FindFriendViewController(QObject *parent = nullptr);
    ~FindFriendViewController() override;

    NicknameSearch *search() const { return search_; }
    kUISearchBar *searchBar() const;
    ui::TableView *tableView() const;
    ui::View *searchView() const;
    ui::View *overlay() const;
    ui::Label *noResultLabel() const;
    ui::Button *entry(Entry e) const;
    ui::ImageView *entryBackground(Entry e) const { return entryBackgrounds_[size_t(e) - 1]; }
    // Whether a 202 answer may open the file browser (the developer setting).
    static bool fileBrowserAllowed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void selectDifPlatFriends(int tag);
    void setNotifications();
    void clearBadge(int counter);
    void hidenShaow(bool hide);
    // Ends the editing: the overlay goes, and the result area too unless `keepResults`.
    void closeSearch(bool keepResults);
    void pushBackDoor();

    void searchBarSearchButtonClicked(ui::SearchBar *bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *bar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *bar) override;
    void textDidChange(ui::SearchBar *, const QString &text) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int index) override;

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *) override;
    void touchesBegan(const ui::Touch &touch) override;

    // ---- SNS friends ----
    // After a sign-in to the platform (bound to the account by the hub): its friend list.
    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;
    // Binds the platform's token to the signed-in account; the answer is a toast.
    void bindSNS(int platform, const QString &oAuthStr);
    KSNSCenter *snsCenter() const { return snsCenter_.get(); }

private:
    void searchAnswered(int result, bool firstPage, int errorCode);
    // The SNS flow of the Sina (platform 3) and Tencent Weibo (2) entries.
    void openPlatformFriends(int platform);
    void pushPlatformFriends(int platform);
    void bindStatusChanged(int status);

    NicknameSearch *search_ = nullptr;
    QPointer<kUISearchBar> searchBar_;
    QPointer<ui::View> searchBarView_, searchView_, viewBackground_;
    QPointer<ui::TableView> table_;
    QPointer<ui::Label> labelNoResult_;
    std::array<QPointer<ui::Button>, 5> entries_;
    std::array<QPointer<ui::ImageView>, 5> entryBackgrounds_;
    std::unique_ptr<KSNSCenter> snsCenter_;
    std::shared_ptr<Account> bindingAccount_;   // the copy of the session's account that binds

};
