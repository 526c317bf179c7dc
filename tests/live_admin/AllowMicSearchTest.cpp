// The white list's user search against the local server: results by nick name with the
// in-list label for listed users and those added here, the next page appended, a new search
// replacing the rows, the footer gone once all are shown, an add going to the user the tapped
// row showed, users without an id left out.

#include "AdminFormSupport.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "LiveRoomAllowMicTableView.h"
#include "LiveRoomAllowMicTableViewCell.h"
#include "Account.h"
#include "Dispatch.h"
#include "LiveRoomAllowMicSearchUsersViewController.h"
#include "LiveRoomAllowMicUsersViewController.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "Room.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "NavigationBarFake.h"
#include "ScreenCommon.h"
#include "TableView.h"
#include "UiTestSupport.h"
#include "TestSupport.h"
#include "Window.h"
#include "kUISearchBar.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace {

using namespace admintest;

const QString kAdd = QStringLiteral("/api/content/live/addtowhitelist");

class AllowMicSearchTest : public FormTest {
protected:
    AllowMicSearchTest()
        : FormTest({"content.live.getrid", "content.live.whitelist", "content.live.addtowhitelist", "content.user.search",
                    "content.common.register"}) {}

    bool waitIdle() {
        return sv::test::waitUntil([this] { fnd::drainMainQueue(); return screen_ && !screen_->isBusy(); }, 20);
    }
    void search(const QString &text) {
        screen_->searchBar()->setText(text);
        screen_->searchBarSearchButtonClicked(screen_->searchBar());
        waitIdle();
    }
    void scrollToEnd() {
        ui::TableView *table = screen_->peopleTableView();
        table->layoutIfNeeded();
        table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->bounds().height())));
        screen_->scrollViewDidScroll(table);
        waitIdle();
    }

    QPointer<LiveRoomAllowMicSearchUsersViewController> screen_;
};

TEST_F(AllowMicSearchTest, ResultsPagesAndAdds) {
    lobbytest::loginAs(QStringLiteral("42"));
    const QString rid = roomWithListed(2);   // wl0, wl1 listed
    ASSERT_FALSE(rid.isEmpty());
    for (int i = 2; i < 25; ++i)
        ASSERT_FALSE(registerUser("wl" + std::to_string(i)).isEmpty());
    ASSERT_FALSE(registerUser("other").isEmpty());

    // Opened from the white list with its uids.
    auto *list = qobject_cast<LiveRoomAllowMicUsersViewController *>(ScreenFactory::create(
        QStringLiteral("LiveRoomAllowMicUsersViewController"), fnd::Value{{"room", fnd::Value{{"rid", rid}}}}));
    nav_.nav->pushViewController(list, false);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return !list->isLoading() && list->rows().size() == 2; }, 20));
    list->onButtonClicked();
    fnd::drainMainQueue();
    screen_ = qobject_cast<LiveRoomAllowMicSearchUsersViewController *>(nav_.nav->topViewController());
    ASSERT_NE(screen_, nullptr);
    EXPECT_EQ(screen_->room()->rid, rid);

    search(QStringLiteral("wl"));
    ASSERT_EQ(screen_->rows().size(), 20u);
    int labelled = 0;
    for (const auto &u : screen_->rows())
        labelled += screen_->isListed(u->uid()) ? 1 : 0;
    EXPECT_EQ(labelled, 2);
    screen_->peopleTableView()->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("allow_mic_search.png")));
    // The rows of the people lists: a listed user's row shows the whole in-list label where the
    // others have the add button; the bar has its magnifier and a cancel button.
    LiveRoomAllowMicTableView *table = screen_->peopleTableView();
    for (int r = 0; r < 20; ++r) {
        auto *cell = qobject_cast<LiveRoomAllowMicTableViewCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(r, 0)));
        ASSERT_NE(cell, nullptr) << r;
        const bool listed = screen_->isListed(screen_->rows().at(size_t(r))->uid());
        EXPECT_EQ(cell->addButton()->isHidden(), listed) << r;
        EXPECT_TRUE(cell->deleteButton()->isHidden()) << r;
        EXPECT_EQ(cell->alreadyInWhiteList()->isHidden(), !listed) << r;
        EXPECT_EQ(cell->nickName()->text(), screen_->rows().at(size_t(r))->nickName()) << r;
        EXPECT_EQ(cell->shadowImage()->isHidden(), r != 19) << r;
        if (listed) {
            ui::Label *label = cell->alreadyInWhiteList();
            EXPECT_GE(label->width(), label->font().sizeOfText(label->text(), QSizeF(1e6, 1e6), 1).width()) << r;
            EXPECT_LE(label->frame().right(), cell->width()) << r;
        }
        EXPECT_LE(cell->nickName()->frame().right(), cell->genderImage()->frame().left()) << r;
    }
    EXPECT_GT(screen_->searchBar()->leftWidth(), 0);
    ASSERT_NE(screen_->cancelBtn(), nullptr);
    EXPECT_FALSE(screen_->cancelBtn()->isHidden());

    // Page 2 appends; all shown, the footer goes and nothing more is asked.
    scrollToEnd();
    EXPECT_EQ(screen_->rows().size(), 25u);
    const int searches = countAt(QStringLiteral("/api/content/user/search"));
    scrollToEnd();
    EXPECT_EQ(countAt(QStringLiteral("/api/content/user/search")), searches);
    EXPECT_EQ(screen_->peopleTableView()->tableFooterView(), nullptr);

    // An add goes to the user of the tapped row, who then shows the label.
    int row = 0;
    while (screen_->isListed(screen_->rows().at(size_t(row))->uid()))
        ++row;
    const QString added = screen_->rows().at(size_t(row))->uid();
    screen_->addButtonTapped(row);
    search(QStringLiteral("wl"));   // the rows reload meanwhile
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(countAt(kAdd), 1 + 2);   // the two of the set-up
    EXPECT_EQ(param(lastAt(kAdd), "uid"), added);
    EXPECT_TRUE(screen_->isListed(added));

    // A new search replaces the rows and starts at the top.
    search(QStringLiteral("other"));
    ASSERT_EQ(screen_->rows().size(), 1u);
    EXPECT_EQ(screen_->peopleTableView()->contentOffset().y(), 0);
    // Emptied text: no rows.
    screen_->textDidChange(screen_->searchBar(), QString());
    EXPECT_TRUE(screen_->rows().empty());
}

// Opened by its button on the white list, the search is the bar itself (no title, no second
// back control); Return in a blank field asks nothing, and dragging the empty list then does
// nothing either (a real search sent afterwards arrives alone).
TEST_F(AllowMicSearchTest, TheBarIsTheSearchAndABlankSearchAsksNothing) {
    lobbytest::loginAs(QStringLiteral("42"));
    const QString rid = roomWithListed(0);
    ASSERT_FALSE(rid.isEmpty());
    auto *list = qobject_cast<LiveRoomAllowMicUsersViewController *>(ScreenFactory::create(
        QStringLiteral("LiveRoomAllowMicUsersViewController"), fnd::Value{{"room", fnd::Value{{"rid", rid}}}}));
    nav_.nav->pushViewController(list, false);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return !list->isLoading(); }, 20));
    uitest::tapView(list->searchButton());
    fnd::drainMainQueue();
    screen_ = qobject_cast<LiveRoomAllowMicSearchUsersViewController *>(nav_.nav->topViewController());
    ASSERT_NE(screen_, nullptr);
    ui::View::flushLayouts();

    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(screen_));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->titleView(), screen_->searchView());
    EXPECT_TRUE(bar->title().isEmpty()) << bar->title().toStdString();
    ASSERT_NE(bar->leftBarButtonItem(), nullptr);
    EXPECT_TRUE(bar->leftBarButtonItem()->isHidden());
    EXPECT_TRUE(screen_->searchBar()->isDescendantOfView(bar));
    EXPECT_TRUE(screen_->cancelBtn()->isDescendantOfView(bar));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("allow_mic_search_bar.png")));

    const int searches = countAt(QStringLiteral("/api/content/user/search"));
    for (const char *typed : {"", "   "}) {
        uitest::tapView(screen_->searchBar());
        QTest::keyClicks(nav_.window->hostView(), typed);
        QTest::keyClick(nav_.window->hostView(), Qt::Key_Return);
        fnd::drainMainQueue();
        ui::TableView *table = screen_->peopleTableView();
        const QPointF mid = table->convertPointToView(table->bounds().center(), nullptr);
        uitest::drag(nav_.window, mid, mid - QPointF(0, 150));
        uitest::drag(nav_.window, mid, mid + QPointF(0, 150));
        fnd::drainMainQueue();
        EXPECT_TRUE(screen_->rows().empty()) << typed;
    }
    EXPECT_EQ(screen_->peopleTableView()->tableFooterView(), nullptr);
    // A search typed after them goes out the same way: once it is answered, it is the only one
    // the server got, so the blank ones asked nothing.
    uitest::tapView(screen_->searchBar());
    QTest::keyClicks(nav_.window->hostView(), "wl");
    QTest::keyClick(nav_.window->hostView(), Qt::Key_Return);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return countAt(QStringLiteral("/api/content/user/search")) > searches && !screen_->isBusy();
    }, 20));
    EXPECT_EQ(countAt(QStringLiteral("/api/content/user/search")), searches + 1);
    EXPECT_EQ(param(lastAt(QStringLiteral("/api/content/user/search")), "nickname"), screen_->searchBar()->text());
    EXPECT_TRUE(screen_->searchBar()->text().endsWith(QStringLiteral("wl"))) << screen_->searchBar()->text().toStdString();

    // The cancel button goes back to the white list.
    uitest::tapView(screen_->cancelBtn());
    EXPECT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return nav_.nav->topViewController() == list; }, 5));
}

}  // namespace
