// The room's public chat rules and the entries of its menu, case by case.

#include "Room.h"
#include "RoomMenu.h"
#include "RoomTalkRules.h"
#include "RoomUserBar.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const QString kLevel = QStringLiteral("管理员限制了发言等级，请稍后发送");
const QString kFreq = QStringLiteral("管理员限制了发言频率，请稍后发送");

TEST(RoomTalkRulesTest, OwnersAndDeputiesAreExemptOthersHeldByLevelThenInterval) {
    Room room;
    room.owner = QStringLiteral("10");
    room.admins = {QStringLiteral("12")};
    room.levelRestrict = QStringLiteral("3");
    room.talkFreq = QStringLiteral("10");
    Room family;
    family.familyOwner = QStringLiteral("20");
    family.admins = {QStringLiteral("21")};
    const struct {
        const char *uid;
        int level;
        double since;   // seconds since my last public line
        QString want;
    } cases[] = {
        {"10", 0, 0.1, {}},  {"12", 0, 0.1, {}},    {"20", 0, 0.1, {}},    {"21", 0, 0.1, {}},
        {"13", 2, 100, kLevel}, {"13", 3, 9.5, kFreq}, {"13", 3, 10.0, {}}, {"13", 9, 0.0, kFreq},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(RoomTalkRules::refusal(room, &family, QString::fromLatin1(c.uid), c.level, 1000 + c.since, 1000), c.want);
    }
    // No family copy, a level limit of 0 and limits that are not numbers never refuse; the first
    // line (last send at 0) is never held by the interval.
    room.levelRestrict = QStringLiteral("0");
    EXPECT_EQ(RoomTalkRules::refusal(room, nullptr, QStringLiteral("13"), 0, 1000, 0), QString());
    room.talkFreq = QStringLiteral("often");
    room.levelRestrict = QStringLiteral("high");
    EXPECT_EQ(RoomTalkRules::refusal(room, nullptr, QStringLiteral("13"), 0, 1000, 999.9), QString());
}

QStringList titles(const QList<RoomMenu::Entry> &entries) {
    QStringList out;
    for (const auto &e : entries)
        out << e.title;
    return out;
}

TEST(RoomMenuTest, EntriesAndBadgesByRole) {
    const QStringList gifts{QStringLiteral("禁止显示免费礼物"), QStringLiteral("禁止播放礼物声音")};
    // The family owner of a room without video: the application first, badged until opened.
    RoomMenu::Facts owner{.familyRoom = true, .familyOwner = true};
    auto entries = RoomMenu::entries(owner);
    EXPECT_EQ(titles(entries), QStringList({"申请视频房", "家族房间设置", "家族信息", "成员申请", "家族成员"}) + gifts);
    EXPECT_EQ(entries[0].badge, QStringLiteral("1"));
    EXPECT_EQ(entries[3].badge, QString());
    owner.applyVideoOpened = true;
    EXPECT_EQ(RoomMenu::entries(owner)[0].badge, QString());

    // A deputy with 3 new applications, member of the family.
    RoomMenu::Facts deputy{.familyRoom = true, .familyDeputy = true, .relation = 2, .newApplications = 3};
    entries = RoomMenu::entries(deputy);
    EXPECT_EQ(titles(entries), QStringList({"家族信息", "成员申请", "家族成员", "退出该家族"}) + gifts + QStringList{"举报"});
    EXPECT_EQ(entries[1].badge, QStringLiteral("3"));

    // Others by their relation to the family.
    const struct {
        int relation;
        const char *entry;   // null: none of the three
    } relations[] = {{0, "申请加入"}, {1, "审核中"}, {2, "退出该家族"}, {3, nullptr}, {7, "申请加入"}};
    for (const auto &r : relations) {
        SCOPED_TRACE(r.relation);
        const QStringList t = titles(RoomMenu::entries({.familyRoom = true, .relation = r.relation}));
        for (const char *e : {"申请加入", "审核中", "退出该家族"})
            EXPECT_EQ(t.contains(QString::fromUtf8(e)), r.entry && QByteArray(r.entry) == e) << e;
    }

    // Rooms without a family; the gift entries show the opposite of the current state.
    EXPECT_EQ(titles(RoomMenu::entries({.showFreeGifts = false, .playGiftSounds = false})),
              QStringList({"房间信息", "显示免费礼物", "播放礼物声音", "举报"}));
    EXPECT_EQ(titles(RoomMenu::entries({.myRoom = true, .allowVideo = true})), QStringList({"房间设置", "房间信息"}) + gifts);
    EXPECT_EQ(titles(RoomMenu::entries({.myRoom = true})).first(), QStringLiteral("申请视频房"));
}

TEST(RoomUserBarTest, SongLengthInMinutesAndSeconds) {
    const struct {
        double ms;
        const char *text;
    } cases[] = {{225000, "03:45"}, {0, "00:00"}, {59999, "00:59"}, {-5, "00:00"}, {6000000, "100:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(RoomUserBar::songLength(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

}  // namespace
