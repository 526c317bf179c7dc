// The typed-item list and its cells: rows from items and layouts, reuse identifiers, heights,
// the list's events and footers; the room, post, live-user, banner and rich post cells' fills
// and taps. PNGs of the cells go to build/test-artifacts/home.

#include "FeedTestEnv.h"

#include "FlexCellEmpty.h"
#include "FlexCellRoom1.h"
#include "FlexCellRoom2.h"
#include "FlexCellSquareV3.h"
#include "FlexCellUser1.h"
#include "FlexCellWeibo1.h"
#include "FlexCellWeibo2.h"
#include "FlexCellWeiboRich.h"
#include "FlexRoomView.h"
#include "FlexTableView.h"
#include "FlexWeiboView.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LiveUser.h"
#include "RadioRequestObj.h"
#include "Room.h"
#include "Screenshot.h"
#include "SquareV3.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCell4.h"

#include <QDir>

namespace {

// A delegate that keeps events in the order they arrive. names() gives them as "event/type", such
// as "scroll/tableview", and leaves out "loadcell", which comes when a table is asked for a cell
// and would hide the order of the scroll events.
struct Events : QObject, KUIEventDelegate {
    QList<FlexEvent> seen;
    void onEvent(const FlexEvent &e) override { seen.append(e); }
    QStringList names() const {
        QStringList out;
        for (const FlexEvent &e : seen)
            if (e.event != QLatin1String("loadcell"))
                out << e.event + u'/' + e.type;
        return out;
    }
};

// Makes n separate rooms without an owner, for tests where only the number and type of the items
// matter.
FlexRow rooms(int n) {
    std::vector<std::shared_ptr<Room>> list;
    for (int i = 0; i < n; ++i)
        list.push_back(RequestObj::makeShared<Room>());
    return FlexCellData::dataWithArray(list, QStringLiteral("Room"));
}

// A room with an owner, which the cells need before they show an audience and a level badge. A
// non-empty auth is what makes the owner verified.
std::shared_ptr<Room> room(const QString &rid, const QString &name, bool verified, int audience = 12) {
    auto r = RequestObj::makeShared<Room>();
    r->rid = rid;
    r->name = name;
    r->userCount = audience;
    r->ownerUser = std::make_shared<SocketUser>();
    r->ownerUser->level = QStringLiteral("3");
    if (verified)
        r->ownerUser->auth = QStringLiteral("认证");
    return r;
}

QString cellPng(const QString &name) {
    // The folder is made on each call, as a picture can only be saved into one that exists; mkpath
    // also succeeds when it is already there.
    QDir().mkpath(sv::test::artifactDir() + QStringLiteral("/home"));
    return sv::test::artifactDir() + QStringLiteral("/home/") + name;
}

class FlexListTest : public ft::FeedTest {};

}  // namespace

TEST_F(FlexListTest, RowsFollowTheLayoutAndNeverReachPastTheItems) {
    struct Case {
        QStringList layout;
        int items;
        bool tail;
        // The last entry of a layout repeats for the rest of the items. With 1,1,2 and 22 items,
        // two rows take one item each and the other 20 fill ten pairs: 12 rows. With 23 items, 21
        // are left, so there are eleven rows more, the last with a single item: 13 rows. An empty
        // layout, or entries such as "0" and "x", give one item per row. A tail adds one row, even
        // to an empty list.
        int rows;
        int lastRowSize;   // items in the last item row
    } cases[] = {
        {{"1", "1", "2"}, 22, false, 12, 2}, {{"1", "1", "2"}, 23, false, 13, 1}, {{"1", "2"}, 20, false, 11, 1},
        {{}, 0, true, 1, 0},                 {{}, 5, true, 6, 1},                 {{}, 0, false, 0, 0},
        {{"1", "1", "2"}, 3, false, 3, 1},   {{"1", "1", "2"}, 0, true, 1, 0},    {{"0", "x"}, 3, false, 3, 1},
    };
    for (const Case &c : cases) {
        FlexTableView table(QRectF(0, 0, 320, 480));
        table.setKlayout(c.layout);
        table.setItems(rooms(c.items));
        if (c.tail)
            table.setTailData(FlexCellData::make(QStringLiteral("empty"), QStringLiteral("Empty"), 0));
        const QString what = c.layout.join(u',') + u';' + QString::number(c.items);
        ASSERT_EQ(table.rowCount(), c.rows) << qPrintable(what);
        int shown = 0;
        for (int r = 0; r < table.rowCount(); ++r) {
            const FlexRow row = table.dataForRow(r);
            // The type check keeps the tail row out of the count, since its item is of type
            // "Empty"; value(0) gives a null item for an empty row.
            if (row.value(0) && row.value(0)->type == QLatin1String("Room")) {
                // A row's index is that of its first item, which equals the number of items in the
                // rows before it, so the check must come before shown grows.
                EXPECT_EQ(table.indexForRow(r), shown) << qPrintable(what);
                shown += int(row.size());
            }
        }
        // Every item is seen, none twice.
        EXPECT_EQ(shown, c.items) << qPrintable(what);
        if (c.lastRowSize) {
            // With a tail the last item row is one further up: 5 items and a tail make 6 rows, and
            // the last item is in row 4.
            const int last = table.rowCount() - (c.tail ? 2 : 1);
            EXPECT_EQ(table.dataForRow(last).size(), c.lastRowSize) << qPrintable(what);
        }
        if (c.tail) {
            EXPECT_EQ(table.cellIDForRow(table.rowCount() - 1), "tail");
        }
    }
    // A partial row, before the layout's last entry (3 items) or after it (23 items: item 22), is
    // a one-room cell.
    for (const auto &[count, row] : {std::pair{3, 2}, std::pair{23, 12}}) {
        FlexTableView table(QRectF(0, 0, 320, 480));
        table.setKlayout({"1", "1", "2"});
        table.setItems(rooms(count));
        table.reloadData();
        // The identifier follows the number of items really in the row and not the layout's 2. A
        // two-room cell here would have no second item to fill.
        EXPECT_EQ(FlexCell::cellIDForData(table.dataForRow(row)), "Room-1") << count;
        EXPECT_EQ(table.indexForRow(row), count - 1) << count;
        EXPECT_NE(qobject_cast<FlexCellRoom1 *>(table.cellForRowAtIndexPath(&table, ui::IndexPath::make(row, 0))), nullptr) << count;
    }
}

// An identifier is the type and the item count, and that pair also selects the cell and its
// height. The test first checks these static lookups, then a live table's load and scroll events,
// and last its footer styles.
TEST_F(FlexListTest, IdentifiersHeightsEventsAndFooters) {
    EXPECT_EQ(FlexCell::cellIDForData(rooms(2)), "Room-2");
    const FlexItem note = FlexCellData::make(QStringLiteral("empty"), QStringLiteral("Empty"), 0);
    EXPECT_EQ(FlexCell::cellIDForData({note}), "Empty-1");
    // A nil or unknown type, or an unregistered row size, is a plain 50-point cell.
    EXPECT_EQ(FlexCell::heightForData({FlexCellData::make({}, QString(), 0)}), 50);
    EXPECT_EQ(FlexCell::heightForData({FlexCellData::make({}, QStringLiteral("Nope"), 0)}), 50);
    EXPECT_EQ(FlexCell::heightForData(rooms(3)), 50);
    // The class name is compared because a qobject_cast to FlexCell would also accept every
    // subclass, and the point is that the plain base cell is made.
    EXPECT_EQ(qstrcmp(FlexCell::cellForData({FlexCellData::make({}, QStringLiteral("Nope"), 0)}, "x")->metaObject()->className(),
                      "FlexCell"),
              0);
    // All these are of type "Empty", so here the height comes from the item's marker text; an
    // unknown marker takes no room at all.
    for (const auto &[marker, h] : {std::pair{"empty", 320.0}, std::pair{"empty_anonymous", 300.0}, std::pair{"tail", 180.0},
                                    std::pair{"other", 0.0}})
        EXPECT_EQ(FlexCell::heightForData({FlexCellData::make(QString::fromLatin1(marker), QStringLiteral("Empty"), 0)}), h)
            << marker;
    EXPECT_EQ(FlexCell::heightForData({FlexCellData::make({}, QStringLiteral("Room"), 0)}), 200);
    // One height for the pair and not the sum of two: both rooms stand in the same row.
    EXPECT_EQ(FlexCell::heightForData(rooms(2)), 125);
    EXPECT_EQ(FlexCell::heightForData({FlexCellData::make({}, QStringLiteral("Weibo"), 0)}), 200);
    EXPECT_EQ(FlexCell::heightForData({FlexCellData::make({}, QStringLiteral("User"), 0)}), 82);

    Events events;
    FlexTableView table(QRectF(0, 0, 320, 300));
    table.setCellDelegate(&events);
    table.setKlayout({"1", "2"});
    table.setItems(rooms(9));
    table.reloadData();
    (void)table.cellForRowAtIndexPath(&table, ui::IndexPath::make(2, 0));
    ASSERT_FALSE(events.seen.isEmpty());
    EXPECT_EQ(events.seen.last().event, "loadcell");
    // Layout 1,2 puts item 0 in row 0, items 1 and 2 in row 1, and items 3 and 4 in row 2. The
    // event carries the index of the row's first item, here 3, not the row number.
    EXPECT_EQ(events.seen.last().index, 3);
    // Cleared so that the names compared below come from the three scroll steps alone.
    events.seen.clear();
    // At the end the bottom event repeats with every scroll step.
    const double bottom = table.contentSize().height() - table.height();
    // Nine items make one single row and four pairs, 200 + 4 × 125 = 700 points in a table 300
    // high. An offset of 10 is therefore far from the end and sends a plain scroll.
    table.setContentOffset(QPointF(0, 10));
    table.setContentOffset(QPointF(0, bottom));
    table.setContentOffset(QPointF(0, bottom + 5));
    EXPECT_EQ(events.names(), (QStringList{"scroll/tableview", "scroll_bottom/tableview", "scroll_bottom/tableview"}));

    table.setTailViewWithStyle(0);
    ASSERT_NE(table.tableFooterView(), nullptr);
    table.setTailViewWithStyle(1);
    // Style 1 has a footer view of height 0, while style -1 has no view at all. Code that looks
    // for a footer must tell these two apart.
    ASSERT_NE(table.tableFooterView(), nullptr);
    EXPECT_EQ(table.tableFooterView()->height(), 0);
    table.setTailViewWithStyle(-1);
    EXPECT_EQ(table.tableFooterView(), nullptr);
}

// The same cell class serves the empty note and the tail. Only the item's marker decides whether a
// tap is sent, so the second half refills the cell with a tail and expects the event count to stay
// at 1.
TEST_F(FlexListTest, EmptyNoteShowsItsInfoAndSendsOnlyForTheEmptyMarker) {
    Events events;
    FlexCellEmpty cell;
    cell.setDelegate(&events);
    FlexItem note = FlexCellData::make(QStringLiteral("empty"), QStringLiteral("Empty"), 0);
    note->info.note = QStringLiteral("暂无歌友在线，快去关注吧");
    note->info.tag = QStringLiteral("0");
    cell.setData({note});
    EXPECT_EQ(cell.label()->text(), note->info.note);
    cell.onClick();
    ASSERT_EQ(events.seen.size(), 1);
    EXPECT_EQ(events.seen[0].type, "empty");
    EXPECT_EQ(events.seen[0].data, note);
    cell.setData({FlexCellData::make(QStringLiteral("tail"), QStringLiteral("Empty"), 0)});
    cell.onClick();
    EXPECT_EQ(events.seen.size(), 1);
}

// One cell is filled again and again, as a table does when it reuses cells. Each fill must
// therefore undo the marks, positions and texts of the one before, and the order of the fills here
// is part of the test.
TEST_F(FlexListTest, RoomCellsFillAudienceBadgeNameAndMarks) {
    Events events;
    FlexCellRoom1 one;
    one.setDelegate(&events);
    FlexRoomView *v = one.roomCellView();
    // A placeholder room (no owner) hides its audience and badge.
    one.setData({FlexCellData::make(RequestObj::makeShared<Room>(), QStringLiteral("Room"), 0)});
    EXPECT_TRUE(v->peopleCount()->isHidden());
    EXPECT_TRUE(v->levelImage()->isHidden());
    one.setData({FlexCellData::make(room("0", "plain", false, 36), QStringLiteral("Room"), 0)});
    // The baseline for the checks below. It is measured with an audience of 36, the same as in the
    // next two fills, because the width of the audience count decides where the name ends.
    const double plainX = v->roomName()->x(), plainW = v->roomName()->width();
    // The name reaches the audience count, which is as wide as its text.
    EXPECT_NEAR(v->roomName()->frame().right(), v->peopleCount()->x() - 2, 0.5);

    // A verified owner shifts the name by the mark; a refill with a plain owner restores it.
    auto verified = room("1", "晚风歌房", true, 36);
    one.setData({FlexCellData::make(verified, QStringLiteral("Room"), 0)});
    EXPECT_EQ(v->peopleCount()->text(), "36人");
    EXPECT_FALSE(v->authIcon()->isHidden());
    EXPECT_DOUBLE_EQ(v->roomName()->x(), plainX + v->authIcon()->width());
    // The name starts further right but ends at the same place, so it loses as much width as the
    // mark takes; the audience count must not be pushed.
    EXPECT_DOUBLE_EQ(v->roomName()->frame().right(), plainX + plainW);
    EXPECT_DOUBLE_EQ(v->levelImage()->x(), v->authIcon()->x() + v->authIcon()->width());
    ui::Screenshot::save(&one, cellPng("cell_room1.png"));
    one.setData({FlexCellData::make(room("2", "plain", false, 36), QStringLiteral("Room"), 0)});
    EXPECT_TRUE(v->authIcon()->isHidden());
    EXPECT_DOUBLE_EQ(v->roomName()->x(), plainX);
    EXPECT_DOUBLE_EQ(v->roomName()->width(), plainW);
    // Without a mark the level badge moves into the mark's own place, so no gap is left.
    EXPECT_DOUBLE_EQ(v->levelImage()->x(), v->authIcon()->x());

    // The show mark wins over the video mark; neither hides it. Bad audiences stay sane.
    auto both = room("3", "秀", false, -5);
    both->allowVideo = true;
    both->roomtype = QStringLiteral("show");
    one.setData({FlexCellData::make(both, QStringLiteral("Room"), 0)});
    EXPECT_FALSE(v->showIcon()->isHidden());
    EXPECT_EQ(v->showIcon()->image().name(), "mainpage_show");
    // An audience of -5 is shown as 0.
    EXPECT_EQ(v->peopleCount()->text(), "0人");
    one.setData({FlexCellData::make(room("4", "x", false), QStringLiteral("Room"), 0)});
    // The show mark of the previous room must not survive the refill with an ordinary one.
    EXPECT_TRUE(v->showIcon()->isHidden());
    // Data that is not a room leaves the cell as it was.
    one.setData({FlexCellData::make(RequestObj::makeShared<WeiBo>(), QStringLiteral("Room"), 0)});
    // The item claims the type "Room" but holds a post, so the cell has to check the object itself
    // and not the type string.
    EXPECT_EQ(v->roomName()->text(), "x");

    // Taps: the cover sends the item, anything else a click without data.
    one.onClicked(v->avatar());
    one.onClicked(nullptr);
    ASSERT_EQ(events.seen.size(), 2);
    EXPECT_EQ(events.seen[0].type, "room");
    // The rid is still "4": the refused post did not replace the item that the cell keeps for its
    // taps.
    EXPECT_EQ(events.seen[0].data->as<Room>()->rid, "4");
    EXPECT_EQ(events.seen[1].data, nullptr);

    FlexCellRoom2 two;
    two.setDelegate(&events);
    const FlexRow pair = {FlexCellData::make(room("5", "左", true), QStringLiteral("Room"), 0),
                          FlexCellData::make(room("6", "右", false), QStringLiteral("Room"), 1)};
    two.setData(pair);
    // Both halves report through one cell, so the tapped cover alone decides which item is sent;
    // the right one must give the second item of the pair.
    two.onClick(two.roomCellRight()->avatar());
    EXPECT_EQ(events.seen.last().data, pair[1]);
    // Each half takes its mark from its own room: the left owner is verified and the right one is
    // not.
    EXPECT_FALSE(two.roomCellLeft()->authIcon()->isHidden());
    EXPECT_TRUE(two.roomCellRight()->authIcon()->isHidden());
    ui::Screenshot::save(&two, cellPng("cell_room2.png"));
}

// A very long name must stop at a fixed width, with the gender sign 4 points after it, in each
// kind of cell. A verified owner's name gets less room: 85 instead of 105 in the paired post cell,
// and 150 instead of 180 in the live-user cell.
TEST_F(FlexListTest, PostAndLiveUserCellsCapNamesAndFollowThem) {
    const QString huge = QString("很长的名字").repeated(2000);   // 10,000 characters
    struct Case {
        const char *cell;
        bool verified;
        double cap;
    } cases[] = {{"weibo1", false, 500}, {"weibo2", false, 105}, {"weibo2", true, 85}, {"user", false, 180}, {"user", true, 150}};
    for (const Case &c : cases) {
        auto post = ft::post("1", huge);
        post->setAuth(c.verified ? QStringLiteral("认证") : QString());
        post->setLevel(QStringLiteral("2"));
        auto user = RequestObj::makeShared<LiveUser>();
        user->name = huge;
        user->auth = post->auth();
        user->room = room("7", "房", false);
        ui::Label *name = nullptr;
        ui::View *gender = nullptr;
        // Owns the cell of this pass. name and gender only point into it, so they must not be used
        // after the pass ends.
        std::unique_ptr<FlexCell> cell;
        // Wrapped in a QByteArray so that the text is compared; == on two const char pointers
        // would compare addresses.
        if (QByteArray(c.cell) == "weibo1") {
            auto *w = new FlexCellWeibo1;
            cell.reset(w);
            w->setData({FlexCellData::make(post, QStringLiteral("Weibo"), 0)});
            name = w->weiboCellView()->nickName();
            gender = w->weiboCellView()->gender();
        } else if (QByteArray(c.cell) == "weibo2") {
            auto *w = new FlexCellWeibo2;
            cell.reset(w);
            w->setData({FlexCellData::make(post, QStringLiteral("Weibo"), 0), FlexCellData::make(ft::post("2", "短"), "Weibo", 1)});
            name = w->weiboViewLeft()->nickName();
            gender = w->weiboViewLeft()->gender();
            // The right half has a one-character name and stays narrow beside the capped left one,
            // so each half is measured on its own.
            EXPECT_LT(w->weiboViewRight()->nickName()->width(), 40);
        } else {
            auto *u = new FlexCellUser1;
            cell.reset(u);
            u->setData({FlexCellData::make(user, QStringLiteral("User"), 0)});
            name = u->ownerName();
            gender = u->userGender();
        }
        EXPECT_DOUBLE_EQ(name->width(), c.cap) << c.cell << c.verified;
        EXPECT_DOUBLE_EQ(gender->x() - (name->x() + name->width()), 4) << c.cell << c.verified;
    }

    // A short name shrinks the label and pulls the signs left; the strip cycles by position.
    FlexCellUser1 cell;
    // The same cell is filled four times. Only the room at position 7 needs a password, so the
    // lock must stay hidden for 0, 4 and 5 and then appear. The checks after the loop see this
    // last fill.
    for (int i : {0, 4, 5, 7}) {
        auto user = RequestObj::makeShared<LiveUser>();
        user->name = QStringLiteral("Ada");
        user->room = room("8", "夜听歌会", false, 12);
        user->room->needPwd = i == 7;
        cell.setData({FlexCellData::make(user, QStringLiteral("User"), i)});
        EXPECT_EQ(cell.colorImageView()->image().name(), FlexCellUser1::stripImageName(i));
        EXPECT_EQ(cell.lockImage()->isHidden(), i != 7);
    }
    EXPECT_EQ(FlexCellUser1::stripImageName(5), "findSong_red.png");
    EXPECT_EQ(FlexCellUser1::stripImageName(7), "findSong_blue.png");
    EXPECT_EQ(cell.peopleCountLabel()->text(), "12人");
    EXPECT_DOUBLE_EQ(cell.userGender()->x() - (cell.ownerName()->x() + cell.ownerName()->width()), 4);
    ui::Screenshot::save(&cell, cellPng("cell_user1.png"));

    Events events;
    cell.setDelegate(&events);
    cell.selectedBy(nullptr, 0);
    ASSERT_EQ(events.seen.size(), 1);
    // Event and type are joined without a separator here: "didselected" and "liveuser".
    EXPECT_EQ(events.seen[0].event + events.seen[0].type, "didselectedliveuser");

    FlexCellWeibo1 w1;
    w1.setDelegate(&events);
    auto video = ft::work("9", "歌手");
    video->setIsVideo(true);
    w1.setData({FlexCellData::make(video, QStringLiteral("Weibo"), 0)});
    EXPECT_FALSE(w1.weiboCellView()->videoFlag()->isHidden());
    EXPECT_TRUE(w1.weiboCellView()->lvevelImage()->isHidden());   // no level
    w1.onClicked(w1.weiboCellView()->avatarImage());
    w1.onClicked(nullptr);
    // Entry 0 is the live-user selection above, because the post cell reports to the same
    // recorder. The tap on the face carries the post, and the tap from any other sender carries no
    // data.
    EXPECT_EQ(events.seen[1].data->as<WeiBo>()->tid(), "9");
    EXPECT_EQ(events.seen[2].data, nullptr);
    ui::Screenshot::save(&w1, cellPng("cell_weibo1.png"));
}

// The row has no height until there is something to show: 0 without a block, 0 with a banner block
// that has no items, and 46 once it has some. A holder that is still empty therefore leaves no gap
// in the list.
TEST_F(FlexListTest, BannerRowShowsTheBannerBlockAndSendsTheTappedItem) {
    auto holder = RequestObj::makeShared<SquareV3>();
    const FlexRow row = {FlexCellData::make(holder, QStringLiteral("SquareV3"), 0)};
    EXPECT_EQ(FlexCellSquareV3::heightForData(row), 0);
    SquareCategoryItem banner;
    banner.type = 1;
    banner.rrobj = RequestObj::makeShared<RadioRequestObj>();
    // This stores a copy of the block, but the copy shares rrobj, so the items added through
    // banner below also reach the holder.
    holder->allItems.push_back(banner);
    EXPECT_EQ(FlexCellSquareV3::heightForData(row), 0);   // a banner block without items
    for (const char *title : {"第一", "第二"}) {
        RadioItem item;
        item.title = QString::fromUtf8(title);
        item.url = QStringLiteral("http://127.0.0.1/x");
        banner.rrobj->items.push_back(item);
    }
    EXPECT_EQ(FlexCellSquareV3::heightForData(row), 46);

    Events events;
    FlexCellSquareV3 cell;
    cell.setDelegate(&events);
    cell.setData(row);
    ASSERT_NE(cell.adsCycleScrollview(), nullptr);
    EXPECT_EQ(cell.adsCycleScrollview()->totalPages(), 2);
    // Pages count from 0, so page 1 is the second banner.
    cell.didClickPage(cell.adsCycleScrollview(), 1);
    ASSERT_EQ(events.seen.size(), 1);
    EXPECT_EQ(events.seen[0].type, "radioitem");
    EXPECT_EQ(events.seen[0].data->as<RadioItem>()->title, "第二");
    // The event's type says what was tapped, while the wrapped item itself has no type; a receiver
    // has to go by the event.
    EXPECT_TRUE(events.seen[0].data->type.isEmpty());
    ui::Screenshot::save(&cell, cellPng("cell_banner.png"));
}

TEST_F(FlexListTest, RichRowSharesThePostRowsHeightFillAndReportsTaps) {
    const QString longText = QString("很长的一段话").repeated(40);
    // Taken from the post row's own measure, so the expected height follows that class and is not
    // a number fixed here.
    const int e = WeiboCell4::textExtra(longText);
    auto own = ft::work("1", "歌手");
    auto empty = ft::work("2", "歌手");
    empty->setReal_content(QString());
    auto origin = ft::work("3", "原唱");
    auto repost = ft::post("4", "转发者", "好听");
    repost->setType(1);
    repost->setReplyTo(origin);
    auto deleted = ft::post("5", "转发者", "没了");
    // A repost whose origin is gone: type 1 and an origin id, but no origin post set through
    // setReplyTo.
    deleted->setType(1);
    deleted->setTotid("99");
    own->setReal_content(longText);
    // Heights start from 355. A work loses 45 and gains the extra height of its text, so one with
    // empty text comes to 310. The repost with its origin keeps the full 355, and the one with a
    // deleted origin comes to 355 - 162 = 193. The long text is allowed a point of difference.
    EXPECT_NEAR(FlexCellWeiboRich::heightForWeibo(*own), 355 + e - 45, 1);
    EXPECT_DOUBLE_EQ(FlexCellWeiboRich::heightForWeibo(*empty), 355 - 45);
    EXPECT_DOUBLE_EQ(FlexCellWeiboRich::heightForWeibo(*repost), 355);
    EXPECT_DOUBLE_EQ(FlexCellWeiboRich::heightForWeibo(*deleted), 355 - 162);
    // An item that is not a post gets the same 50 points as an unknown type.
    EXPECT_EQ(FlexCellWeiboRich::heightForData({FlexCellData::make(QStringLiteral("x"), "WeiboRich", 0)}), 50);

    Events events;
    FlexCellWeiboRich cell;
    cell.setDelegate(&events);
    const FlexItem item = FlexCellData::make(own, QStringLiteral("WeiboRich"), 0);
    cell.setData({item});
    EXPECT_EQ(cell.detalHeight(), e);
    // The cell gets the height a table would give it, so the picture shows the whole row with its
    // long text.
    cell.setFrame(QRectF(0, 0, 320, FlexCellWeiboRich::heightForWeibo(*own)));
    ui::Screenshot::save(&cell, cellPng("cell_weibo_rich.png"));
    // Taken once and used again after the refill with the chorus, so the cell has to keep the same
    // row object between fills.
    WeiboCell4 *row = cell.postRow();
    row->asyAlbumClicked(row->albumPic());
    row->asyAlbumClicked(row->albumPlay());
    row->asyUserHeadClicked(row->userFaceOrigin0());
    cell.selectedBy(nullptr, 0);
    ASSERT_EQ(events.seen.size(), 4);
    EXPECT_EQ(events.seen[0].type, "weibo");
    EXPECT_EQ(events.seen[0].data, item);
    EXPECT_EQ(events.seen[1].data, item);
    EXPECT_EQ(events.seen[2].type, "uid");
    // The head sends only the author's uid as text, here "u1", whereas the cover and the play
    // button send the whole post item.
    EXPECT_EQ(events.seen[2].data->text(), own->uid());
    EXPECT_EQ(events.seen[3].event, "didselected");
    // The face of a chorus partner whose post is gone sends nothing.
    auto chorus = ft::work("6", "小明");
    // This partner has a name and the uid "u", but its tid is empty, so an empty uid cannot be the
    // reason that the tap stays silent.
    chorus->setCombinedBy(ft::post("", "小红"));
    cell.setData({FlexCellData::make(chorus, QStringLiteral("WeiboRich"), 0)});
    row->asyUserHeadClicked(row->userFaceOrigin1());
    EXPECT_EQ(events.seen.size(), 4);
    // Not a post: nothing changes.
    const FlexItem shown = cell.data().value(0);
    cell.setData({FlexCellData::make(QStringLiteral("x"), "WeiboRich", 0)});
    // The refused item does not replace the stored one either, so data() and the row on screen
    // still agree.
    EXPECT_EQ(cell.data().value(0), shown);
}
