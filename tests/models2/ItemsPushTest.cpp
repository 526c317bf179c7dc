// Server items, the list base, push payloads and the share configuration.

#include "Files.h"
#include "ModelSupport.h"
#include "ModelTestEnv.h"
#include "PushInfo.h"
#include "RadioRequestObj.h"
#include "SNSContent.h"

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

TEST(RadioItemTest, FullPathJoinsKeywordsWithoutSeparator) {
    RadioItem item;
    item.url = "http://h/list.php?key=";
    EXPECT_EQ(item.fullPath(), "http://h/list.php?key=");
    item.keywords = "abc";
    EXPECT_EQ(item.fullPath(), "http://h/list.php?key=abc");
}

TEST(RadioItemTest, SupportedDataTypesDifferBetweenItemAndList) {
    struct Case { int type; bool item, list; };
    const Case cases[] = {{0, false, false}, {1, true, true},   {15, true, true},   {16, true, false},
                          {17, true, false}, {18, false, false}, {101, true, true}, {107, true, true},
                          {108, false, false}};
    for (const Case &c : cases) {
        RadioItem item;
        item.dataType = c.type;
        RadioRequestObj list;
        list.dataType = c.type;
        EXPECT_EQ(item.isSupport(), c.item) << c.type;
        EXPECT_EQ(list.isSupport(), c.list) << c.type;
    }
}

TEST(RadioItemTest, CacheFormRoundTrips) {
    RadioItem a;
    a.url = "u";
    a.title = "t";
    a.dataType = 5;
    a.accessType = 2;
    a.startTime = 12.7;
    const fnd::Value d = a.toDict();
    EXPECT_EQ(d.value("data_type").toString(), "5");
    EXPECT_EQ(d.value("start_time").toString(), "12");
    EXPECT_EQ(d.value("uid").toString(), "0");
    RadioItem b;
    b.fromDict(d);
    EXPECT_EQ(b.url, "u");
    EXPECT_EQ(b.dataType, 5);
    EXPECT_EQ(b.startTime, 12.0);
}

TEST(PushInfoTest, ReadsApsDataAndChecksRoomIds) {
    const fnd::Value payload = fnd::Value::fromJson(
        R"({"aps":{"alert":"hi","data":{"title":"T","url":"http://u","data_type":14,"access_type":"1","view_type":2,"extra":{"roomid":"1234"}}}})");
    PushInfo p(payload);
    EXPECT_EQ(p.title, "T");
    EXPECT_EQ(p.url, "http://u");
    EXPECT_EQ(p.dataType, 14);
    EXPECT_EQ(p.accessType, 1);
    EXPECT_EQ(p.viewType, 2);
    EXPECT_EQ(p.roomId(), "1234");
    PushInfo bad(fnd::Value::fromJson(R"({"aps":{"data":{"data_type":14,"extra":{"roomid":"../1; rm"}}}})"));
    EXPECT_TRUE(bad.roomId().isEmpty());
}

TEST(PushInfoTest, MalformedPayloadsGiveAnEmptyItem) {
    const char *payloads[] = {R"({"other":1})", R"({"aps":"text"})", R"({"aps":{"data":[1,2]}})", R"([1])", ""};
    for (const char *json : payloads) {
        PushInfo p(fnd::Value::fromJson(json));
        EXPECT_EQ(p.dataType, 0) << json;
        EXPECT_EQ(p.accessType, 0) << json;
        EXPECT_EQ(p.viewType, 0) << json;
        EXPECT_TRUE(p.url.isNull() && p.title.isNull() && p.image.isNull()) << json;
        EXPECT_FALSE(p.isSupport());
    }
}

struct ListTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(ListTest, ListReplyKeepsSupportedItemsOnly) {
    env.reply("content.category.toplist", R"({"title":"Top","total":9,"rows":2,"columns":3,"select":1,"items":[
        {"url":"a","data_type":16},{"url":"b","data_type":17,"starttime":10,"endtime":20,"duration":3,"append_param":["uid"]},
        {"url":"c","data_type":18},{"url":"d","data_type":0},{"url":"e","data_type":101},{"url":"f","data_type":108}]})");
    RadioRequestObj list;
    ASSERT_EQ(env.run(list, [&] { list.doAPI("content.category.toplist"); }), 3);
    EXPECT_EQ(env.last("content.category.toplist").queryValue("type"), "category");
    EXPECT_TRUE(env.last("content.category.toplist").form.isEmpty());
    EXPECT_EQ(list.title, "Top");
    EXPECT_EQ(list.itemCount, 9);
    EXPECT_EQ(list.selected, 1);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].url, "a");
    EXPECT_EQ(list.items[1].startTime, 10.0);
    EXPECT_EQ(list.items[1].lastTime, 3.0);
    EXPECT_EQ(list.items[1].appendParams, QStringList{"uid"});
    EXPECT_EQ(list.items[2].url, "e");

    // "is_self" changes only the title.
    env.reply("content.category.toplist", R"({"title":"New","is_self":true,"total":1,"items":[]})");
    ASSERT_EQ(env.run(list, [&] { list.doAPI("content.category.toplist"); }), 3);
    EXPECT_EQ(list.title, "New");
    EXPECT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.itemCount, 9);

    // Without items the list ends empty.
    env.reply("content.category.toplist", R"({"title":"E"})");
    ASSERT_EQ(env.run(list, [&] { list.doAPI("content.category.toplist"); }), 3);
    EXPECT_TRUE(list.items.empty());
}

TEST_F(ListTest, SelectItemTargetsTheItemAddressAndCacheFormRoundTrips) {
    RadioRequestObj list;
    RadioItem i;
    i.url = env.server().baseUrl() + "/api/content/category/toplist?k=";
    i.keywords = "x";
    i.dataType = 5;
    i.accessType = 2;
    list.items.push_back(i);
    list.selectItem(0);
    EXPECT_EQ(list.directAPIPath(), i.fullPath());
    EXPECT_EQ(list.dataType, 5);
    list.selectItem(4);   // out of range: nothing changes
    EXPECT_EQ(list.selected, 0);
    RadioRequestObj copy;
    copy.fromDict(list.toDict());
    EXPECT_EQ(copy.directAPIPath(), list.directAPIPath());
    EXPECT_EQ(copy.dataType, 5);
    ASSERT_EQ(copy.items.size(), 1u);
    EXPECT_EQ(copy.items[0].keywords, "x");
}

TEST_F(ListTest, ShareConfigurationRefreshStoresResultAndFallsBack) {
    {
        SNSContent sns;   // nothing stored yet: the bundle copy (absent in tests) gives an empty one
        env.reply("content.common.third",
                  R"({"result":{"tag":"t1","default_imgurl":"http://img","qq":{"room_info":{"url":"http://r"}}}})");
        ASSERT_EQ(env.run(sns, [&] { sns.refresh(); }), 3);
        EXPECT_TRUE(env.last("content.common.third").queryValue("tag").isNull());
        EXPECT_EQ(sns.valueForKeyPath("qq.room_info.url").toString(), "http://r");
        EXPECT_EQ(sns.valueForKeyPath("qq.room_info.imgurl").toString(), "http://img");
        EXPECT_TRUE(sns.valueForKeyPath("qq.room_info.msg").isNull());
        EXPECT_TRUE(fnd::files::exists(SNSContent::storedPath()));
    }
    SNSContent again;   // reads the stored file and sends its tag back
    EXPECT_EQ(again.valueForKeyPath("qq.room_info.url").toString(), "http://r");
    env.reply("content.common.third", R"({"error":"e","code":"17","errmsg":"x"})");
    ASSERT_EQ(env.run(again, [&] { again.refresh(); }), 3);
    EXPECT_EQ(env.last("content.common.third").queryValue("tag"), "t1");
    SNSContent kept;   // the error reply left the stored configuration alone
    EXPECT_EQ(kept.valueForKeyPath("qq.room_info.url").toString(), "http://r");
}

}  // namespace
