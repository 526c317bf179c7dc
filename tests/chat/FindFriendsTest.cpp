// The find-friends tab and the nickname search screen against the devserver: searching (and what
// an empty or refused search says), the text sent as typed, the SNS entries' sign-in question and
// new-friend badges, and the search screen's rows.

#include "ChatFixture.h"

#include "Account.h"
#include "Button.h"
#include "FindFriendViewController.h"
#include "FriendsSearchViewController.h"
#include "KSNSCenter.h"
#include "Transition.h"
#include "Screenshot.h"

#include <QImage>
#include <QTest>
#include "Layer.h"
#include "ImageView.h"
#include "SNSClient.h"
#include "SNSScript.h"
#include "ThirdPlatViewController.h"
#include "NicknameSearch.h"
#include "TextField.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "UserCell.h"

#include <QScopeGuard>

namespace {

class FindFriendsTest : public ChatTest {
protected:
    bool answered(NicknameSearch *search) {
        return sv::test::waitUntil([search] { return search->list() && !search->list()->isStarted(); });
    }
    static QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
    static bool badgeShown(ui::View *entry) {
        const auto badges = badgeView::badgesOf(entry);
        return !badges.isEmpty() && !badges.first()->isHidden();
    }
};

}  // namespace

TEST_F(FindFriendsTest, SearchShowsResultsSaysWhenEmptyAndSendsTheTextAsTyped) {
    auto *tab = openScreen<FindFriendViewController>(QStringLiteral("FindFriendViewController"));
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->searchView()->isHidden());
    EXPECT_TRUE(tab->overlay()->isHidden());

    tab->searchBar()->setText(QStringLiteral("bel"));
    tab->searchBarSearchButtonClicked(tab->searchBar());
    ASSERT_TRUE(answered(tab->search()));
    ASSERT_EQ(tab->search()->results().size(), 1u);
    EXPECT_EQ(tab->search()->results()[0]->uid(), bella);
    EXPECT_FALSE(tab->searchView()->isHidden());
    EXPECT_TRUE(tab->noResultLabel()->isHidden());
    ui::View::flushLayouts();
    ui::Screenshot::save(window->rootViewController()->view(), artifact("find-friends.png"));

    // Words with URL characters and an emoji arrive as typed; nothing found says so.
    iVelum::resetShared();
    const QString odd = QStringLiteral("a&b%c#d+e 😀");
    tab->searchBar()->setText(odd);
    tab->searchBarSearchButtonClicked(tab->searchBar());
    ASSERT_TRUE(answered(tab->search()));
    const auto sent = sv::test::lastRequestTo(*server, sv::test::apiPath(QStringLiteral("content.user.search")));
    EXPECT_EQ(sent.queryValue("nickname").isNull() ? sent.formValue("nickname") : sent.queryValue("nickname"), odd);
    EXPECT_TRUE(tab->search()->results().empty());
    EXPECT_EQ(toast(), "搜索结果为空");
    EXPECT_FALSE(tab->noResultLabel()->isHidden());

    // Typed and sent with Return, a name nobody has: the label says so where it can be seen.
    uitest::tapView(tab->searchBar()->textField());
    tab->searchBar()->setText(QString());
    QTest::keyClicks(window->hostView(), QStringLiteral("nobody"));
    QTest::keyClick(window->hostView(), Qt::Key_Return);
    ASSERT_TRUE(answered(tab->search()));
    ui::View::flushLayouts();
    EXPECT_TRUE(tab->search()->results().empty());
    EXPECT_TRUE(tab->noResultLabel()->isVisible()) << "the no-result label is hidden with the result area";
    ui::Screenshot::save(window->rootViewController()->view(), artifact("find-friends-none.png"));
    // Emptying the box takes it away.
    tab->searchBar()->setText(QString());
    EXPECT_FALSE(tab->noResultLabel()->isVisible());
}

// The server refusing the API access (202) says so and opens nothing without the developer
// setting: a server's answer never opens the file browser by itself.
TEST_F(FindFriendsTest, ApiAccessErrorOnlySaysSo) {
    ASSERT_FALSE(FindFriendViewController::fileBrowserAllowed());
    server->setJson(sv::test::apiPath(QStringLiteral("content.user.search")),
                    R"({"error":"forbidden","code":"202","errmsg":"API访问错误"})");
    auto *tab = openScreen<FindFriendViewController>(QStringLiteral("FindFriendViewController"));
    ASSERT_TRUE(tab);
    tab->searchBar()->setText(QStringLiteral("bella"));
    tab->searchBarSearchButtonClicked(tab->searchBar());
    ASSERT_TRUE(answered(tab->search()));
    EXPECT_EQ(toast(), "API访问错误");
    EXPECT_EQ(nav->topViewController(), tab);
    EXPECT_FALSE(tab->overlay()->isHidden());
    // Paging stays blocked until the next search.
    EXPECT_FALSE(tab->search()->isNeedSearch());
}

// The SNS entries: without a token the platform's sign-in through the hub, which binds the new
// token to the account before the friend list opens (the server lists friends only once bound);
// a cancelled or failed sign-in opens nothing; a valid token not yet bound is bound first with
// "Bound Success" and the list opens on the next touch. Opening a list clears only its own
// badge; a signed-out user is asked to sign in.
TEST_F(FindFriendsTest, SnsEntriesSignInBindAndListAndClearOnlyTheirOwnBadge) {
    SNSScript::reset();
    SNSCenter::resetForTests();
    KSNSCenter(nullptr).logOut();
    // As the app wires it: the hub takes every answer of the user's own account.
    Account::setAPIFinishedHook([](Account *a, const fnd::Value &d) { SNSCenter::accountAPIFinished(a, d); });
    const auto unhook = qScopeGuard([] { Account::setAPIFinishedHook({}); });
    auto scriptAuth = [](int platform, int kind) {
        SNSScriptAuth a;
        a.kind = kind;
        a.token = QStringLiteral("tok%1").arg(platform);
        a.userId = QStringLiteral("SNS%1").arg(platform);
        SNSScript::setAuth(platform, a);
    };
    Notification *n = Notification::sharedNotification();
    n->intNewSinaWBFriends = 2;
    n->intNewTencentWBFriends = 3;
    auto *tab = openScreen<FindFriendViewController>(QStringLiteral("FindFriendViewController"));
    ASSERT_TRUE(tab);
    EXPECT_TRUE(badgeShown(tab->entry(FindFriendViewController::SinaFriends)));
    EXPECT_TRUE(badgeShown(tab->entry(FindFriendViewController::TencentFriends)));
    const QString bindPath = sv::test::apiPath(QStringLiteral("content.user.bind"));

    // Cancelled, then refused: no binding, no list, the badges stay.
    for (int kind : {int(SNSAuthOutcome::Cancelled), int(SNSAuthOutcome::Failed)}) {
        scriptAuth(SNSPlatformSinaWeibo, kind);
        uitest::tapView(tab->entry(FindFriendViewController::SinaFriends));
        fnd::drainMainQueue();
        EXPECT_EQ(nav->topViewController(), tab) << kind;
    }
    EXPECT_TRUE(sv::test::requestsTo(*server, bindPath).isEmpty());
    EXPECT_EQ(n->intNewSinaWBFriends, 2);

    // Approved: bound to the account, which is said once, then the list with the server's friends.
    scriptAuth(SNSPlatformSinaWeibo, SNSAuthOutcome::Success);
    iVelum::resetShared();
    uitest::tapView(tab->entry(FindFriendViewController::SinaFriends));
    ASSERT_TRUE(sv::test::waitUntil([&] { return nav->topViewController() != tab; }));
    fnd::drainMainQueue();
    EXPECT_EQ(toast(), "绑定成功");
    ASSERT_TRUE(iVelum::shared());
    EXPECT_EQ(iVelum::shared()->queueLength(), 1) << "said once";
    const auto bound = sv::test::requestsTo(*server, bindPath);
    ASSERT_EQ(bound.size(), 1);
    EXPECT_EQ(bound[0].queryValue("qvm_uid") + bound[0].formValue("qvm_uid"), "SNS3");
    auto *list = qobject_cast<ThirdPlatViewController *>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->screenClassName(), "ThirdPlatViewController");
    EXPECT_EQ(list->title(), "新浪微博好友");
    ASSERT_TRUE(sv::test::waitUntil([&] { return !list->usersArray().empty(); }));
    ui::Screenshot::save(window->rootViewController()->view(), artifact("sns-friends.png"));
    EXPECT_EQ(n->intNewSinaWBFriends, 0);
    EXPECT_EQ(n->intNewTencentWBFriends, 3);
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    EXPECT_FALSE(badgeShown(tab->entry(FindFriendViewController::SinaFriends)));
    EXPECT_TRUE(badgeShown(tab->entry(FindFriendViewController::TencentFriends)));
    // Signed in and bound: the next touch lists at once.
    uitest::tapView(tab->entry(FindFriendViewController::SinaFriends));
    fnd::drainMainQueue();
    EXPECT_NE(nav->topViewController(), tab);
    EXPECT_EQ(sv::test::requestsTo(*server, bindPath).size(), 1);
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();

    // A valid Tencent Weibo token not yet bound: bound first, no list; the next touch lists.
    tab->snsCenter()->setOAuth(SNSPlatformTencentWeibo, QStringLiteral(R"({"openid":"SNS2","token":"tok2","expire_in":%1})")
                                                          .arg(qint64(fnd::wallTime()) + 3600));
    tab->snsCenter()->markAsNew(SNSPlatformTencentWeibo, true);
    tab->snsCenter()->syncToLocal();
    iVelum::resetShared();
    uitest::tapView(tab->entry(FindFriendViewController::TencentFriends));
    ASSERT_TRUE(sv::test::waitUntil([&] { return toast() == "绑定成功"; }));
    EXPECT_EQ(nav->topViewController(), tab);
    EXPECT_EQ(sv::test::requestsTo(*server, bindPath).size(), 2);
    uitest::tapView(tab->entry(FindFriendViewController::TencentFriends));
    fnd::drainMainQueue();
    EXPECT_NE(nav->topViewController(), tab);
    EXPECT_EQ(n->intNewTencentWBFriends, 0);
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();

    // Signed out: the question, and nothing opened.
    sv::test::setSessionUser(QStringLiteral("0"), QString(), QString());
    n->intNewSinaWBFriends = 2;
    tab->selectDifPlatFriends(FindFriendViewController::SinaFriends);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "您还没有登录，要去登录吗？");
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(nav->topViewController(), tab);
    EXPECT_EQ(n->intNewSinaWBFriends, 2);
    SNSScript::reset();
}

// Touching the empty box darkens the entries (revealed in 0.7 s); a touch outside the box, the
// box's cancel button or a search ends it, and the entries answer again.
TEST_F(FindFriendsTest, TheOverlayOfAnEmptyBoxGoesWithATouchOutsideOrCancel) {
    auto *tab = openScreen<FindFriendViewController>(QStringLiteral("FindFriendViewController"));
    ASSERT_TRUE(tab);
    for (auto e : {FindFriendViewController::SinaFriends, FindFriendViewController::SearchFamilies}) {
        ASSERT_TRUE(tab->entryBackground(e));
        EXPECT_EQ(tab->entryBackground(e)->image().name(), "findFriend_searchBack");
    }
    const QRectF sinaCard = tab->entryBackground(FindFriendViewController::SinaFriends)->frame();
    EXPECT_DOUBLE_EQ(sinaCard.y(), -0.5);
    EXPECT_DOUBLE_EQ(sinaCard.height(), tab->entry(FindFriendViewController::SinaFriends)->height() + 2);

    auto startEditing = [&] {
        uitest::tapView(tab->searchBar()->textField());
        fnd::drainMainQueue();
        ASSERT_TRUE(tab->searchBar()->textField()->isFirstResponder());
        ASSERT_FALSE(tab->overlay()->isHidden()) << "an empty box being edited darkens the entries";
    };
    startEditing();
    EXPECT_EQ(tab->overlay()->layer()->lastTransition().type, ui::Transition::Reveal);
    EXPECT_DOUBLE_EQ(tab->overlay()->layer()->lastTransition().duration, 0.7);
    EXPECT_TRUE(tab->searchBar()->showsCancelButton());
    tab->searchBar()->layoutIfNeeded();
    EXPECT_LE(tab->searchBar()->textField()->frame().right(), tab->searchBar()->cancelButton()->frame().left())
        << "the box runs under its cancel button";
    ui::Screenshot::save(window->rootViewController()->view(), artifact("find-friends-overlay.png"));
    // The bar's outline runs whole above and below the field, not only round the magnifier and 取消.
    const QString barPicture = artifact("find-friends-bar.png");
    ASSERT_TRUE(ui::Screenshot::save(tab->searchBar(), barPicture));
    const QImage bar(barPicture);
    ASSERT_FALSE(bar.isNull());
    const QRectF field = tab->searchBar()->textField()->frame();
    const int mid = int(field.center().x() * bar.width() / tab->searchBar()->width());
    for (const int y : {0, bar.height() - 1})
        EXPECT_LT(QColor(bar.pixel(mid, y)).lightness(), 245) << "no outline at the field's " << (y ? "bottom" : "top");

    // A touch on the darkened entries ends the editing and opens nothing; then they answer.
    uitest::tapView(tab->entry(FindFriendViewController::SearchFriends));
    fnd::drainMainQueue();
    EXPECT_TRUE(tab->overlay()->isHidden());
    EXPECT_FALSE(tab->searchBar()->textField()->isFirstResponder());
    EXPECT_EQ(nav->topViewController(), tab);
    uitest::tapView(tab->entry(FindFriendViewController::SearchFriends));
    ASSERT_TRUE(sv::test::waitUntil([&] { return nav->topViewController() != tab; }));
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();

    // The cancel button ends it too.
    startEditing();
    uitest::tapView(tab->searchBar()->cancelButton());
    fnd::drainMainQueue();
    EXPECT_TRUE(tab->overlay()->isHidden());
    EXPECT_FALSE(tab->searchBar()->textField()->isFirstResponder());
    EXPECT_FALSE(tab->searchBar()->showsCancelButton());
    uitest::tapView(tab->entry(FindFriendViewController::SearchFriends));
    ASSERT_TRUE(sv::test::waitUntil([&] { return nav->topViewController() != tab; }));
}

TEST_F(FindFriendsTest, NicknameSearchScreenRowsCutLongNamesAndMarkOnlyVerifiedUsers) {
    const QString longName = QStringLiteral("长长的名字长长的名字长长");   // wider than 160 points
    ASSERT_FALSE(call("/api/content/common/register?duid=long",
                      "username=long&password=pw&nickname=" + QUrl::toPercentEncoding(longName).toStdString())
                     .value("result").toString().isEmpty());
    auto *screen = openScreen<FriendsSearchViewController>(QStringLiteral("FriendsSearchViewController"));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->searchBar()->textField()->isFirstResponder());
    screen->searchBar()->setText(QStringLiteral("长长的"));
    screen->searchBarSearchButtonClicked(screen->searchBar());
    ASSERT_TRUE(answered(screen->search()));
    ASSERT_EQ(screen->search()->results().size(), 1u);
    ui::View::flushLayouts();
    ui::TableViewCell *row = screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0));
    ASSERT_TRUE(row);
    ui::View *name = row->contentView()->viewWithTag(UserCell::NameTag);
    ui::View *icon = row->contentView()->viewWithTag(UserCell::DetailTag);
    ui::View *level = row->contentView()->viewWithTag(UserCell::LevelTag);
    EXPECT_NEAR(name->width(), FriendsSearchViewController::kMaxNameWidth, 0.5);
    EXPECT_GE(icon->frame().left(), name->frame().right());
    EXPECT_NEAR(level->frame().left(), icon->frame().right() + 5, 0.5);
    EXPECT_FALSE(level->isHidden());
    EXPECT_TRUE(row->contentView()->viewWithTag(UserCell::VerifiedTag)->isHidden());
    ui::Screenshot::save(window->rootViewController()->view(), artifact("nickname-search.png"));

    // Clearing the text empties the list at once.
    screen->textDidChange(screen->searchBar(), QString());
    EXPECT_TRUE(screen->search()->results().empty());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

// The nickname search box is the navigation bar's title, with the screen's one back button in it
// before the magnifier: no second back control shows above or below it.
TEST_F(FindFriendsTest, TheNicknameSearchBoxIsTheBarWithOneBackButton) {
    auto *tab = openScreen<FindFriendViewController>(QStringLiteral("FindFriendViewController"));
    ASSERT_TRUE(tab);
    uitest::tapView(tab->entry(FindFriendViewController::SearchFriends));
    ASSERT_TRUE(sv::test::waitUntil([&] { return qobject_cast<FriendsSearchViewController *>(nav->topViewController()); }));
    auto *screen = qobject_cast<FriendsSearchViewController *>(nav->topViewController());
    fnd::drainMainQueue();
    ui::View::flushLayouts();
    ui::View *shown = window->rootViewController()->view();
    QList<ui::View *> backs, icons;
    std::function<void(ui::View *)> walk = [&](ui::View *v) {
        if (v->isHidden() || v->alpha() <= 0)
            return;
        if (auto *b = qobject_cast<ui::Button *>(v); b && b->currentImage().name() == "nav_back")
            backs << b;
        if (auto *i = qobject_cast<ui::ImageView *>(v); i && i->image().name() == "FindFriends_searchIcon")
            icons << i;
        for (ui::View *c : v->subviews())
            walk(c);
    };
    walk(shown);
    ASSERT_EQ(backs.size(), 1) << "one back control";
    EXPECT_EQ(icons.size(), 1) << "the magnifier";
    const QRectF box = screen->searchBar()->convertRectToView(screen->searchBar()->bounds(), nullptr);
    const QRectF list = screen->tableView()->convertRectToView(screen->tableView()->bounds(), nullptr);
    EXPECT_LE(box.bottom(), list.top() + 0.5) << "the box stands above the results";
    EXPECT_LT(box.top(), 70) << "the box is in the bar at the top";
    EXPECT_TRUE(backs[0]->convertRectToView(backs[0]->bounds(), nullptr).intersects(box));
    ui::Screenshot::save(shown, artifact("nickname-search-bar.png"));
    uitest::tapView(backs[0]);
    ASSERT_TRUE(sv::test::waitUntil([&] { return nav->topViewController() == tab; }));
}

// A full page asks the next one under a spinning footer when its last row is made; a failed next
// page takes the footer away (and leaves paging blocked until the next search).
TEST_F(FindFriendsTest, AFailedNextPageStopsTheLoadingFooter) {
    QString users;
    for (int i = 0; i < NicknameSearch::kPageSize; ++i)
        users += QStringLiteral(R"({"uid":"%1","nickname":"同名%1","gender":"1","level":"1"},)").arg(500 + i);
    users.chop(1);
    const QString path = sv::test::apiPath(QStringLiteral("content.user.search"));
    server->setJson(path, QStringLiteral(R"({"result":{"page":"1","limit":"20","total":"45","count":"20","users":[%1]}})").arg(users).toUtf8());
    auto *screen = openScreen<FriendsSearchViewController>(QStringLiteral("FriendsSearchViewController"));
    ASSERT_TRUE(screen);
    screen->searchBar()->setText(QStringLiteral("同名"));
    screen->searchBarSearchButtonClicked(screen->searchBar());
    ASSERT_TRUE(answered(screen->search()));
    ASSERT_EQ(screen->search()->results().size(), size_t(NicknameSearch::kPageSize));

    server->setJson(path, R"({"error":"busy","code":"3","errmsg":"服务器忙"})");
    screen->tableView()->scrollToRowAtIndexPath(ui::IndexPath::make(NicknameSearch::kPageSize - 1, 0),
                                                ui::TableView::ScrollPositionBottom, false);
    ui::View::flushLayouts();
    EXPECT_NE(screen->tableView()->tableFooterView(), nullptr);
    ASSERT_TRUE(answered(screen->search()));
    EXPECT_EQ(screen->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(screen->search()->results().size(), size_t(NicknameSearch::kPageSize));
    EXPECT_FALSE(screen->search()->isNeedSearch());
}
