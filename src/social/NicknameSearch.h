#pragma once
// The nickname search shared by the find-friends tab and the nickname search screen: pages of
// "content.user.search" results 20 at a time, page 1 replacing the results, the next page asked
// once the last row of a full page is made and the total says there is more. A failed page keeps
// the results, takes its spinning footer away and blocks paging until the next search. The owner hears each answer through
// onResult on the main thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Account;
class UserList;
class kUISearchBar;
namespace ui {
class SearchBarDelegate;
class View;
}
namespace ui {
class TableView;
class TableViewCell;
}

class NicknameSearch : public QObject {
    Q_OBJECT
public:
    using AccountPtr = std::shared_ptr<Account>;
    static constexpr int kPageSize = 20;
    // The height of the bar holding a friend search box.
    static constexpr double kSearchBarHeight = 44;
    enum class Result { Page, Empty, Failed };

    explicit NicknameSearch(QObject *parent = nullptr);

    // The look of every friend search box: white with a thin border, black 14-point text, the
    // placeholder "输入名字找好友" and the magnifier on the left, after `before` (a button of the
    // box's own) when there is one.
    static void styleSearchBar(kUISearchBar *bar, ui::View *before = nullptr);
    static constexpr double kSearchIconWidth = 24;
    // A styled box in a shadowed bar across the top of `root`; the bar comes back in `container`.
    static kUISearchBar *addSearchBar(ui::View *root, ui::SearchBarDelegate *delegate, ui::View **container);
    // The spinning footer of a list waiting for its next page.
    static void showLoadingFooter(ui::TableView *table);
    ~NicknameSearch() override;

    // `firstPage`: the answer replaced the results; `errorCode`: the failed request's code.
    std::function<void(Result result, bool firstPage, int errorCode)> onResult;

    // A new search from page 1 (an empty text asks nothing).
    void start(const QString &keywords);
    void doSearch();
    void clear() { results_.clear(); }
    void cancel();

    const std::vector<AccountPtr> &results() const { return results_; }
    UserList *list() const { return list_.get(); }
    bool isNeedSearch() const { return isNeedSearch_; }
    QString keywords() const { return keywords_; }

    // The result row `row`, its name cut at `maxNameWidth`, with level and verified marks when
    // `withBadges`; the last row of a full page asks the next one under a spinning footer.
    ui::TableViewCell *cellForRow(ui::TableView *table, int row, double maxNameWidth, bool withBadges);

private:
    void finished(int status);

    std::unique_ptr<UserList> list_;
    // The list showing the next page's spinning footer, while that page is asked.
    QPointer<ui::TableView> footerTable_;
    std::vector<AccountPtr> results_;
    QString keywords_;
    bool isNeedSearch_ = false;
};
