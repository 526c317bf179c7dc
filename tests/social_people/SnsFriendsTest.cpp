// The outside-platform friends screen against the devserver: the platform's members can be
// followed and unfollowed on the spot (and a follow the server already has corrects the button),
// the own row sends nothing, outsiders are invited on the screen's own platform, and a list
// without friends shows the blank view.

#include "ChatFixture.h"

#include "KTableViewButton.h"
#include "SNSScript.h"
#include "ThirdPlatCell.h"
#include "ThirdPlatViewController.h"

namespace {

// SNSScript stands in for the outside platforms and records what they are asked to do. It is reset
// before and after each test, so posts counts only the invitations of the test at hand. Binding
// comes before openList, because the screen asks for its friends on opening and the server refuses
// someone who is not bound.
class SnsFriendsTest : public ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        SNSScript::reset();
    }
    void TearDown() override {
        SNSScript::reset();
        ChatTest::TearDown();
    }
    ThirdPlatViewController *openList(int type) {
        auto *list = openScreen<ThirdPlatViewController>(
            QStringLiteral("ThirdPlatViewController"), fnd::Value{{"nib", QString("ThirdPlatViewController")}, {"type", type}});
        if (!list)
            return nullptr;
        // The request object may not exist yet, hence the null test before isStarted. This is an
        // EXPECT because an ASSERT returns without a value and does not compile in a function that
        // returns a pointer.
        EXPECT_TRUE(sv::test::waitUntil([list] { return list->userListAPI() && !list->userListAPI()->isStarted(); }));
        ui::View::flushLayouts();
        return list;
    }
    // An empty duid binds the account that call uses by default. The platform id is put together
    // from both parts, such as sina-me or sina-bella, so two people never share one. A failed
    // ASSERT leaves only this helper; the test itself carries on.
    void bind(const std::string &duid, const std::string &type) {
        const std::string device = duid.empty() ? std::string() : "?duid=" + duid;
        ASSERT_FALSE(call("/api/content/user/bind" + device, "type=" + type + "&qvm_uid=" + type + "-" + (duid.empty() ? "me" : duid) + "&auth=t")
                         .contains("error"));
    }
    // Null when the row has no cell or one of another class, so tests that keep the button check
    // it first.
    static KTableViewButton *button(ThirdPlatViewController *list, int row) {
        auto *cell = qobject_cast<ThirdPlatCell *>(list->thirdTableView()->cellForRowAtIndexPath(ui::IndexPath::make(row, 0)));
        return cell ? cell->foucsButton() : nullptr;
    }
    static bool relationsDone(ThirdPlatViewController *list) {
        return sv::test::waitUntil([list] { return list->relationsInFlight() == 0; });
    }
    // Empty when no toast has been shown, which lets tests compare the text without a null check.
    static QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
    // Asks the server and not the screen, so a button that changed without the follow having
    // arrived there is found out.
    bool follows(const QString &target) {
        return call("/api/content/user/relationship?target_id=" + target.toStdString())
                   .value("result").toObject().value("source").toObject().value("following").toString() == "1";
    }
    // The invitations the stand-in platforms were asked to post.
    static QStringList posts() {
        QStringList out;
        // Other recorded calls are passed over. Each entry reads as platform, colon, parameters,
        // so one sent to platform 3 starts with "3:".
        for (const fnd::Value &c : SNSScript::calls().items())
            if (c.QVMStringForKey("call") == QLatin1String("request"))
                out << QStringLiteral("%1:%2").arg(c.integerForKey("platform")).arg(c.value("params").description());
        return out;
    }
};

}  // namespace

TEST_F(SnsFriendsTest, MembersAreFollowedAndUnfollowedAndAKnownFollowCorrectsTheButton) {
    // The own account is bound so that the server hands out the list at all, and bella's so that
    // she appears in it as a member.
    bind("", "sina");
    bind("bella", "sina");
    ThirdPlatViewController *list = openList(2);
    ASSERT_TRUE(list);
    EXPECT_FALSE(sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.user.sina_friends"))).isEmpty());
    ASSERT_EQ(list->usersArray().size(), 4u);   // bella, then the platform's three outsiders
    EXPECT_EQ(list->usersArray()[0]->uid(), bella);
    // One flag for each user, in the order of usersArray, with 0 for not followed; the two have to
    // keep the same length.
    EXPECT_EQ(list->hasAddFriendsArray(), QStringList({"0", "0", "0", "0"}));
    EXPECT_FALSE(list->thirdTableView()->isHidden());
    EXPECT_TRUE(list->blankView()->isHidden());
    auto *member = qobject_cast<ThirdPlatCell *>(list->thirdTableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    ASSERT_TRUE(member);
    EXPECT_FALSE(member->nickNameLabel()->isHidden());
    EXPECT_EQ(member->nickNameLabel()->text(), "bella");
    EXPECT_EQ(button(list, 0)->titleForState(ui::ControlStateNormal), "关注");
    EXPECT_EQ(button(list, 1)->titleForState(ui::ControlStateNormal), "邀请");
    EXPECT_TRUE(qobject_cast<ThirdPlatCell *>(list->thirdTableView()->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)))
                    ->nickNameLabel()->isHidden());
    ui::Screenshot::save(window->rootViewController()->view(), artifact("sns-friends.png"));

    list->inviteToSonvela(button(list, 0));
    // Off while the relation is under way, so that a second tap cannot send another; it comes back
    // on with the reply.
    EXPECT_FALSE(button(list, 0)->isEnabled());
    ASSERT_TRUE(relationsDone(list));
    EXPECT_EQ(button(list, 0)->titleForState(ui::ControlStateNormal), "取消关注");
    EXPECT_TRUE(button(list, 0)->isEnabled());
    EXPECT_TRUE(follows(bella));
    // The same call now does the opposite, as the row's state decides between follow and unfollow.
    list->inviteToSonvela(button(list, 0));
    ASSERT_TRUE(relationsDone(list));
    EXPECT_EQ(button(list, 0)->titleForState(ui::ControlStateNormal), "关注");
    EXPECT_FALSE(follows(bella));

    // Followed meanwhile elsewhere: the server's 121 turns the button and says so.
    ASSERT_FALSE(call("/api/content/user/follownew?uid=" + bella.toStdString()).contains("error"));
    list->inviteToSonvela(button(list, 0));
    ASSERT_TRUE(relationsDone(list));
    EXPECT_EQ(button(list, 0)->titleForState(ui::ControlStateNormal), "取消关注");
    // The flag has to turn together with the button, or the row would show one state and remember
    // another.
    EXPECT_EQ(list->hasAddFriendsArray().value(0), "1");
    EXPECT_EQ(toast(), "已关注此用户");
    EXPECT_TRUE(button(list, 0)->isEnabled());
    EXPECT_TRUE(posts().isEmpty()) << "members are not invited";
}

TEST_F(SnsFriendsTest, OutsidersAreInvitedOnTheListsOwnPlatformOnce) {
    // The two numberings cross: list type 2 invites on platform 3, and type 3 on platform 2.
    // Handing the type on as the platform would post to the wrong one.
    for (const auto &[type, platform, binding] : {std::tuple{2, 3, "sina"}, std::tuple{3, 2, "qq"}}) {
        SCOPED_TRACE(type);
        SNSScript::reset();
        bind("", binding);
        ThirdPlatViewController *list = openList(type);
        ASSERT_TRUE(list);
        ASSERT_FALSE(list->usersArray().empty());
        EXPECT_EQ(list->invitationPlatform(), platform);
        // Only the own account is bound in this test, so row 0 is already an outsider, where it
        // was bella in the test above.
        KTableViewButton *invite = button(list, 0);
        ASSERT_TRUE(invite);
        EXPECT_EQ(invite->titleForState(ui::ControlStateNormal), "邀请");
        list->inviteToSonvela(invite);
        fnd::drainMainQueue();
        const QStringList sent = posts();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].startsWith(QString::number(platform) + ":")) << sent[0].toStdString();
        EXPECT_TRUE(sent[0].contains(ThirdPlatViewController::kInvitation)) << sent[0].toStdString();
        EXPECT_FALSE(invite->isEnabled());   // sent: not a second time
        // Calls the handler directly, past the disabled button, so the number of posts has to stay
        // at one without the button's help.
        list->inviteToSonvela(invite);
        EXPECT_EQ(posts().size(), 1);
        closeWindow();
    }
}

TEST_F(SnsFriendsTest, TheOwnRowSendsNothingAndAnEmptyListShowsTheBlankView) {
    const QString path = sv::test::apiPath(QStringLiteral("content.user.sina_friends"));
    // The single user has the uid of the account that is signed in, which makes row 0 the own row.
    server->setJson(path, R"({"result":{"total":"1","page":"1","page_count":"1","users":[)"
                          R"({"uid":"42","nickname":"我自己","sv_nickname":"singer","gender":"1"}]}})");
    ThirdPlatViewController *list = openList(2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->usersArray().size(), 1u);
    KTableViewButton *own = button(list, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->titleForState(ui::ControlStateNormal), "关注");
    list->inviteToSonvela(own);
    // The refusal is there as soon as the call returns, with no reply to wait for. The button
    // stays on and nothing is in flight, unlike after a follow that is really sent.
    EXPECT_EQ(toast(), "您不能关注自己");
    EXPECT_TRUE(own->isEnabled());
    EXPECT_EQ(list->relationsInFlight(), 0);
    // Lets a follow that was queued by mistake reach the server before its requests are looked at.
    fnd::drainMainQueue();
    EXPECT_TRUE(sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.user.follownew"))).isEmpty());
    closeWindow();

    server->setJson(path, R"({"result":{"total":"0","page":"1","page_count":"1","users":[]}})");
    list = openList(2);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->usersArray().empty());
    EXPECT_FALSE(list->blankView()->isHidden());
    EXPECT_TRUE(list->thirdTableView()->isHidden());

    // Not bound at all: the server's reason shows and nothing is listed.
    closeWindow();
    // With the planted answer gone the server replies for itself, and since this test never calls
    // bind, it refuses.
    server->removeRoute(QStringLiteral("*"), path);
    // Clears the toast of the own-row check, so the text read below can only come from this
    // opening.
    iVelum::resetShared();
    list = openList(2);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->usersArray().empty());
    EXPECT_EQ(toast(), "您还没有绑定新浪微博");
}

// A memory warning while covered drops the table and the rows with their follow states; shown
// again, the screen lists the friends anew from the first page.
TEST_F(SnsFriendsTest, AMemoryWarningWhileCoveredListsTheFriendsAnew) {
    bind("", "sina");
    bind("bella", "sina");
    ThirdPlatViewController *list = openList(2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->usersArray().size(), 4u);
    const QString path = sv::test::apiPath(QStringLiteral("content.user.sina_friends"));
    // One request so far; the second one counted below is then the one sent after the warning.
    ASSERT_EQ(sv::test::requestsTo(*server, path).size(), 1);

    coverAndWarn(list);
    EXPECT_FALSE(list->isViewLoaded());
    EXPECT_FALSE(list->thirdTableView());
    // Users and follow flags have to go together, as they are matched by position.
    EXPECT_TRUE(list->usersArray().empty());
    EXPECT_TRUE(list->hasAddFriendsArray().isEmpty());
    uncover();
    // The screen is shown again without openList, so its wait for the list has to be repeated
    // here.
    ASSERT_TRUE(sv::test::waitUntil([list] { return list->userListAPI() && !list->userListAPI()->isStarted(); }));
    ASSERT_EQ(sv::test::requestsTo(*server, path).size(), 2);
    EXPECT_EQ(list->usersArray().size(), 4u);
    EXPECT_EQ(list->hasAddFriendsArray(), QStringList({"0", "0", "0", "0"}));
    ASSERT_TRUE(list->thirdTableView());
    ui::View::flushLayouts();
    EXPECT_EQ(button(list, 0)->titleForState(ui::ControlStateNormal), "关注");
}
