// The own black list against the devserver says so when nobody is on it: at once for an empty
// list, and after the last row is taken off it by a tap and the confirmation.

#include "ChatFixture.h"

#include "AlertView.h"
#include "BlackList.h"
#include "BlankNotice.h"
#include "PersonTableViewController.h"
#include "UiTestSupport.h"

namespace {

// Drives the list screen through two rounds in one test: first with no entries, then with one
// account added through direct server calls and removed through the UI. Each round opens its own
// screen and waits for the list request to finish before looking at rows or the notice.
class EmptyBlackListTest : public ChatTest {
protected:
    PersonTableViewController *openBlackList() {
        return openScreen<PersonTableViewController>(
            QStringLiteral("PersonTableViewController"),
            fnd::Value{{"nib", QString("PersonTableView")}, {"tableType", 3}, {"search", QString("")}, {"type", 11}});
    }
    // A request not yet created counts as still loading, so the null check keeps the wait going.
    // Finished does not mean successful; the callers check the rows themselves.
    static bool loaded(PersonTableViewController *list) {
        return sv::test::waitUntil([list] { return list->userList() && !list->userList()->isStarted(); });
    }
};

}  // namespace

TEST_F(EmptyBlackListTest, AnEmptyBlackListSaysSoAlsoOnceTheLastIsRemoved) {
    PersonTableViewController *list = openBlackList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(loaded(list));
    EXPECT_TRUE(list->users().empty());
    ASSERT_TRUE(list->blankNotice());
    EXPECT_FALSE(list->blankNotice()->isHidden());
    EXPECT_EQ(list->blankNotice()->text(), "黑名单里没有人");
    ui::Screenshot::save(window->rootViewController()->view(), artifact(QStringLiteral("blacklist-empty.png")));
    closeWindow();

    // The reply's result is the new account's uid, which the next call needs to put it on the
    // list.
    const QString uid = call("/api/content/common/register?duid=pest", "username=pest&password=pw&nickname=pest").value("result").toString();
    ASSERT_FALSE(call("/api/content/user/blacklistadd?uid=" + uid.toStdString()).contains("error"));
    list = openBlackList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(loaded(list));
    ASSERT_EQ(list->users().size(), 1u);
    EXPECT_TRUE(list->blankNotice()->isHidden());
    ui::View *row = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0));
    ASSERT_TRUE(row);
    uitest::tapView(row);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);   // 确定
    // Removal runs as its own request. loaded() would return at once here, since userList() has
    // already finished.
    ASSERT_TRUE(sv::test::waitUntil([list] { return list->blackList() && !list->blackList()->isStarted(); }));
    EXPECT_TRUE(list->users().empty());
    EXPECT_FALSE(list->blankNotice()->isHidden());
}
