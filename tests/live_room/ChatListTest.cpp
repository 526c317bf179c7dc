// What a room chat line shows beside its text: the gift's picture on a gift line, the newcomer's
// level and verified badges on a join line, and the copy menu a long press opens.

#include "RoomTestEnv.h"

#include "ChatCell.h"
#include "ChatTableView.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LongPressGestureRecognizer.h"
#include "SVSocketMessage.h"
#include "Session.h"
#include "TableRowMenu.h"
#include "UIAsyncImageView.h"
#include "Button.h"
#include "Value.h"
#include "TestSupport.h"
#include "Window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QUrlQuery>

using namespace roomtest;

namespace {

// Puts single lines into a chat table on the test window and checks what their cells show: gift
// picture, sender's face, badges, and the menu of a long press. Lines are either built by hand or
// decoded from a signalling message; the table is reloaded and the cell of the row is then
// inspected. Pictures load asynchronously, so tests that look at pixels wait for the image, while
// those that look only at addresses, frames or hidden flags read them at once. The servers are
// started in SetUp, before a test creates its table.
class ChatListTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        startServers();
    }
    // The type picks the kind of list: these tests use 2 for gift lines and 0 for the ordinary
    // chat.
    ChatTableView *list(int type) {
        auto *l = new ChatTableView(QRectF(0, 0, 320, 400), type);
        nav_.window->addSubview(l);
        return l;
    }
    // Sets the fields directly, without the decoding a received message goes through, so a test
    // has to fill in the gift, the face or the level itself when its line needs one.
    static std::shared_ptr<SVSocketMessage> line(const QString &text, const QString &cmd = QStringLiteral("talk")) {
        auto l = std::make_shared<SVSocketMessage>();
        l->cmd = cmd;
        l->type = cmd;
        l->uid = QStringLiteral("12");
        l->nickName = QStringLiteral("听众甲");
        l->text = text;
        return l;
    }
    // Reloads first, so that lines appended since the last call have their rows. A reload may
    // reuse or replace cells, so finish with one cell before asking for the next. The result can
    // be null, which the tests check before using it.
    static ChatCell *cellAt(ChatTableView *l, int row) {
        l->reloadData();
        return static_cast<ChatCell *>(l->cellForRowAtIndexPath(ui::IndexPath::make(row, 0)));
    }
};

}  // namespace

TEST_F(ChatListTest, GiftLinesShowTheGiftsPictureOrThePlaceholderForAGiftTheCatalogueLacks) {
    // The catalogue holds gift 2 alone, so the line with gift 77 below is the one it lacks.
    Session::sharedSession()->setCacheMemValue(QStringLiteral("gift_dict"),
                                               fnd::Value{{"2", fnd::Value{{"gid", QString("2")}, {"name", QString("掌声")}}}});
    ChatTableView *gifts = list(2);
    auto known = line(QStringLiteral("送给 歌手 一件礼物, 转换为10经验"));
    known->gid = QStringLiteral("2");
    auto unknown = line(QStringLiteral("送给 歌手 一件礼物, 转换为1经验"));
    unknown->gid = QStringLiteral("77");
    gifts->appendLine(known);
    gifts->appendLine(unknown);

    ChatCell *first = cellAt(gifts, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->giftImageView(), nullptr);
    const QUrl url(first->giftImageView()->url());
    EXPECT_TRUE(url.path().endsWith(QStringLiteral("/live/giftimg"))) << url.toString().toStdString();
    // The gift's number comes from the line and the small size from the cell; the query is parsed
    // so that the order of the parameters does not matter.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("gid")), "2");
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("size")), "s");
    const ui::Image placeholder = ui::Image::named(QStringLiteral("purcharse_gift_default"));
    // Without this check a missing picture could make the comparisons below pass with two empty
    // images.
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(first->giftImageView()->defaultImage(), placeholder);

    ChatCell *second = cellAt(gifts, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->giftImageView()->url().isEmpty()) << "a gift the catalogue lacks asks for no picture";
    // The gift view is there for an unknown gift too, with an empty address and the same
    // placeholder as the known one.
    EXPECT_EQ(second->giftImageView()->defaultImage(), placeholder);

    // An ordinary line has no gift picture at all.
    ChatTableView *chat = list(0);
    chat->appendLine(line(QStringLiteral("hi")));
    EXPECT_EQ(cellAt(chat, 0)->giftImageView(), nullptr);
}

// A line's avatar is its sender's face as the API server has it: a picture of him, not the
// neutral placeholder the server answers for nobody in particular.
TEST_F(ChatListTest, ChatLinesShowTheSendersFace) {
    ASSERT_TRUE(api_->setDataDir(sv::test::tempDir()));
    ChatTableView *chat = list(0);
    // Decoded from a message as the server sends it, because the face is filled in on that way and
    // not by the line() helper.
    chat->appendLine(decode(R"({"cmd":"talk","type":"talk","flag":"broadcast","uid":"13","from":{"uid":"13","name":"听众乙"},"text":"hi"})"));
    ChatCell *cell = cellAt(chat, 0);
    ASSERT_NE(cell, nullptr);
    const QUrl face(cell->headView()->url());
    EXPECT_EQ(QUrlQuery(face).queryItemValue(QStringLiteral("uid")), "13") << face.toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return cell->headView()->hasImage(); }));
    const QImage shown = cell->headView()->image().qimage();
    const QImage placeholder(api_->fixturesDir() + QStringLiteral("/static/images/placeholder.png"));
    ASSERT_FALSE(placeholder.isNull());
    // The width serves as the test: the placeholder file gives the measure, and a real face comes
    // larger than it.
    EXPECT_GT(shown.width(), placeholder.width()) << "the server's placeholder, not a face";
    // Two people, two faces.
    chat->appendLine(decode(R"({"cmd":"talk","type":"talk","flag":"broadcast","uid":"14","from":{"uid":"14","name":"听众丙"},"text":"yo"})"));
    ChatCell *other = cellAt(chat, 1);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(waitFor([&] { return other->headView()->hasImage(); }));
    // The first picture was copied out as a QImage, so the comparison does not depend on the first
    // cell still showing it.
    EXPECT_NE(other->headView()->image().qimage(), shown);
    // A system line has the server's system face.
    auto system = line(QStringLiteral("听众乙结束了自己的演唱"), QStringLiteral("server"));
    // This line is built by hand, so the system uid and the face that belongs to it are set here
    // before the line is appended.
    system->uid = QLatin1String(ChatTableView::kSystemUid);
    system->face = system->getSystemFace();
    chat->appendLine(system);
    ChatCell *third = cellAt(chat, 2);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(waitFor([&] { return third->headView()->hasImage(); }));
    EXPECT_GT(third->headView()->image().qimage().width(), placeholder.width()) << "the server's placeholder, not the system face";
}

TEST_F(ChatListTest, JoinLinesShowTheLevelAndVerifiedBadgesAndNarrowTheName) {
    ChatTableView *chat = list(0);
    // Sixty wide characters are more than the label can hold, so its width is decided by the
    // badges and not by the length of the name.
    const QString longName(60, u'长');
    auto join = [&](const QString &level, const QString &auth, const QString &type = QStringLiteral("join")) {
        auto l = line(QStringLiteral("进入了房间"), type);
        l->nickName = longName;
        l->level = level;
        l->auth = auth;
        chat->appendLine(l);
        // The new line is the last one, so its row is the count less one: 0 for the first case, 3
        // for the fourth.
        return cellAt(chat, int(chat->chatArray().size()) - 1);
    };
    // The level decides for both badges. A join with level and verification shows the two and
    // leaves the name least room; with verification but no level neither appears and the name
    // keeps its full width. A talk line shows none even when both fields are filled.
    const struct {
        const char *name;
        QString level, auth, type;
        bool levelShown, authShown;
        double nameWidth;
    } cases[] = {
        {"join with a level", "5", "", "join", true, false, ChatCell::kNameWidthWithLevel},
        {"verified join", "5", "歌手认证", "join", true, true, ChatCell::kNameWidthWithBadges},
        {"join without a level", "", "歌手认证", "join", false, false, ChatCell::kNameWidth},
        {"a chat line", "5", "歌手认证", "talk", false, false, ChatCell::kNameWidth},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatCell *cell = join(c.level, c.auth, c.type);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(!cell->levelImageView()->isHidden(), c.levelShown);
        EXPECT_EQ(!cell->authImageView()->isHidden(), c.authShown);
        EXPECT_EQ(cell->userNameLabel()->frame().width(), c.nameWidth);
        if (c.levelShown) {
            EXPECT_EQ(cell->levelImageView()->url(), SVSocketMessage().getLevelImageUrl(c.level));
            // Name, level and verified badge stand from left to right and may touch but not
            // overlap, which is why the name has to give way.
            EXPECT_GE(cell->levelImageView()->frame().left(), cell->userNameLabel()->frame().right());
        }
        if (c.authShown) {
            EXPECT_GE(cell->authImageView()->frame().left(), cell->levelImageView()->frame().right());
        }
    }
}

TEST_F(ChatListTest, ALongPressOnAChatLineCopiesItsTextAndServerLinesOfferNoMenu) {
    ChatTableView *chat = list(0);
    chat->appendLine(line(QStringLiteral("系统的话"), QStringLiteral("server")));
    chat->appendLine(line(QStringLiteral("复制我")));
    chat->reloadData();
    ui::TableRowMenu *menu = chat->rowMenu();
    // Shortened to 0.05 s so that each hold takes little time.
    menu->pressRecognizer()->setMinimumPressDuration(0.05);
    // Presses on the middle of a row in window coordinates and keeps the finger down until the
    // recogniser has decided. Leaving the Possible state covers a press that was recognised as
    // well as one that was refused, so the helper also works for the row without a menu.
    auto hold = [&](int row) {
        const QPointF at = chat->convertPointToView(chat->rectForRowAtIndexPath(ui::IndexPath::make(row, 0)).center(), nullptr);
        nav_.window->touchDown(at);
        ASSERT_TRUE(waitFor([&] { return menu->pressRecognizer()->state() != ui::GestureRecognizer::Possible; }));
        nav_.window->touchUp(at);
    };
    hold(0);
    EXPECT_FALSE(menu->isShown());
    // A known text goes in first, so that the check at the end cannot be met by something already
    // on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    hold(1);
    ASSERT_TRUE(menu->isShown());
    ui::Button *copy = menu->buttonForAction(ui::TableRowMenu::kCopy);
    ASSERT_NE(copy, nullptr);
    // The copy button gets a touch of its own, down and up at its centre, after the long press has
    // been released; the menu stays open in between.
    nav_.window->touchDown(copy->convertPointToView(copy->bounds().center(), nullptr));
    nav_.window->touchUp(copy->convertPointToView(copy->bounds().center(), nullptr));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("复制我")) << "the text, without the name";
    EXPECT_FALSE(menu->isShown());
}
