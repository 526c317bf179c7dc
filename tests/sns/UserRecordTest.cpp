// The service user records read answers and write the same keys back.

#include <gtest/gtest.h>

#include "sinaUser.h"
#include "tencentUser.h"

TEST(SnsUserRecords, SinaAnswerRoundTripsAndLeavesMissingValuesOut) {
    // The id is 2^53 + 1, the first whole number a double cannot hold, so a detour through
    // floating point would change it. The follower count comes in as the text "12" and must go
    // back as the number 12.
    const fnd::Value answer{{"id", 9007199254740993LL}, {"screen_name", "歌手"}, {"gender", "m"}, {"followers_count", "12"},
                            {"favourites_count", 3},   {"verified", true},      {"url", ""}};
    const sinaUser u = sinaUser::fromDictionary(answer);
    EXPECT_EQ(*u.userId, 9007199254740993LL);
    EXPECT_TRUE(u.isMale());
    EXPECT_FALSE(u.following.has_value());
    const fnd::Value back = u.getUserDictionary();
    // Equal keys show two things: the empty url is kept, and the absent "following" is not
    // invented.
    EXPECT_EQ(back.keys(), answer.keys());
    EXPECT_EQ(back.value("followers_count"), fnd::Value(12));
    EXPECT_EQ(back.value("verified"), fnd::Value(true));
}

TEST(SnsUserRecords, TencentAnswerTakesItsDataObject) {
    const fnd::Value answer{{"data", fnd::Value{{"name", "tname"}, {"nick", "昵称"}, {"head", "http://h/1"}, {"sex", "f"},
                                                {"fansnum", 5}, {"isvip", 1}}}};
    const tencentUser u = tencentUser::fromAnswer(answer);
    // The picture address gains the size suffix "/50", while the record written back keeps the
    // bare "head".
    EXPECT_EQ(u.profileImageUrl, "http://h/1/50");
    EXPECT_FALSE(u.isMale());
    EXPECT_EQ(u.getUserDictionary().QVMStringForKey("head"), "http://h/1");
    EXPECT_EQ(u.getUserDictionary().keys(), answer.value("data").keys());
    EXPECT_TRUE(tencentUser::fromAnswer(fnd::Value("garbage")).getUserDictionary().keys().isEmpty());
    // A status carries its author's fields at the top level, without a "data" object around them.
    const tencentUser author = tencentUser::getUserInfoFromStatus(fnd::Value{{"name", "a"}, {"head", "http://h"}, {"nick", "n"}});
    EXPECT_EQ(author.getUserDictionary().keys(), (QStringList{"head", "name", "nick"}));
}
