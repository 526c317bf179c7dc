#pragma once
// PostDetailLists: the post detail page's data flow: the header of the shown post (one author or
// the two singers of a chorus, the text, the chorus row), the tab bar with its counts, the two
// lists (comments and forwards) with their pages, the tab switch with each tab's saved offset,
// and the re-read of the shown post.
// Belongs to UserInfoViewController, which owns it and whose state it works on.

class UserInfoViewController;
class WeiBoList;
namespace fnd {
class Value;
}
namespace ui {
class Button;
}

class PostDetailLists {
public:
    explicit PostDetailLists(UserInfoViewController &page) : page_(page) {}
    PostDetailLists(const PostDetailLists &) = delete;
    PostDetailLists &operator=(const PostDetailLists &) = delete;

    void buildHeader(double width);
    void buildTabBar(double width);

    void refresh();
    void fillContentsToHead1();
    void fillChorusCount();
    void ajustHeadView();

    void refreshList(int listType);
    void moreList(int listType);
    void showWeibo();
    // Counts announced for a post after an action: the header and the tabs show them when
    // they are the shown post's.
    void takeCounts(const fnd::Value &counts);

    void switchTab(int tab);
    void reloadTableView();
    void scrollViewToTopIndex();

    bool needMore() const;
    void doMore();
    void pullToRefresh();
    bool isPulling() const;

private:
    enum class Request { ReplyPage1, ReplyMore, ForwardPage1, ForwardMore };
    void startList(int listType, bool nextPage);
    void listStatusChanged(WeiBoList *list, Request kind, int status);
    void readerStatusChanged(int status);
    WeiBoList *shownList() const;

    UserInfoViewController &page_;
};
