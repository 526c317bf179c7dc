#pragma once
// The nickname search screen: a search box with a back button in the navigation bar (the bar's
// own back button gives way to it), paged results below
// with each user's level badge and, for verified users, the verified mark; a row opens that
// user's zone. The box has the keyboard as soon as the screen opens.

#include "KBaseViewController.h"
#include "SearchBarDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

class NicknameSearch;
class kUISearchBar;
namespace ui {
class Button;
class TableView;
class View;
}

class FriendsSearchViewController : public KBaseViewController,
                                    public ui::SearchBarDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kMaxNameWidth = 160;

    explicit FriendsSearchViewController(QObject *parent = nullptr);
    ~FriendsSearchViewController() override;

    NicknameSearch *search() const { return search_; }
    kUISearchBar *searchBar() const;
    ui::TableView *tableView() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void back();

    void searchBarSearchButtonClicked(ui::SearchBar *bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *bar) override;
    void textDidChange(ui::SearchBar *, const QString &text) override;

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;

private:
    NicknameSearch *search_ = nullptr;
    // Moves the search box into the drawn navigation bar.
    void placeSearchView();

    QPointer<kUISearchBar> searchBar_;
    QPointer<ui::Button> backButton_;
    QPointer<ui::View> searchView_;
    QPointer<ui::TableView> table_;
};
