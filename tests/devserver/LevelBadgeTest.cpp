// The level badges the rows show beside a name: the server draws each level's own.

#include "ApiStateFixture.h"

#include <QImage>

namespace sv::dev::test {
namespace {

using LevelBadgeTest = ApiStateFixture;

TEST_F(LevelBadgeTest, EachLevelGetsABadgeWithItsNumberAndOddLevelsThePlainOne) {
    httplib::Client c("127.0.0.1", server->port());
    auto badge = [&](const std::string &query) {
        const auto res = c.Get("/api/content/level/levelimg" + query);
        EXPECT_TRUE(res && res->status == 200) << query;
        const QImage img = res ? QImage::fromData(QByteArray::fromStdString(res->body), "PNG") : QImage();
        EXPECT_EQ(img.size(), QSize(56, 32)) << query;
        if (qEnvironmentVariableIsSet("SV_SAVE_BADGES"))
            img.save(qEnvironmentVariable("SV_SAVE_BADGES") + "/badge" + QString::fromStdString(query).remove(u'?') + ".png");
        return img.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage plain = badge("");
    const QImage three = badge("?size=s&type=level&lid=3");
    const QImage twelve = badge("?size=b&type=level&lid=12");
    ASSERT_FALSE(plain.isNull());
    EXPECT_NE(three, plain);
    EXPECT_NE(twelve, plain);
    EXPECT_NE(three, twelve);
    // Every size and type of a level is the same badge; padding reads as the level it pads.
    EXPECT_EQ(badge("?size=t&type=group&lid=3"), three);
    EXPECT_EQ(badge("?lid=003"), three);
    // Nothing but digits is a level.
    for (const char *odd : {"?lid=abc", "?lid=-3", "?lid=3x", "?lid=", "?lid=%EF%BC%93"})
        EXPECT_EQ(badge(odd), plain) << odd;
    // A level too long to draw reads as the highest drawn.
    const QImage top = badge("?lid=999");
    EXPECT_NE(top, plain);
    EXPECT_EQ(badge("?lid=123456789012345678901234567890"), top);
}

}  // namespace
}  // namespace sv::dev::test
