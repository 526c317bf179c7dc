// Reply parsing frame: null removal, the error test, error replies, the error table.
#include "ApiTestFixture.h"

#include "Account.h"
#include "BaseAPI.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "Session.h"
#include "TestSupport.h"

#include <QSet>

// A subclass without a row of its own uses the Account row.
class SubAccount : public Account {
    Q_OBJECT
public:
    using Account::Account;
};

// Nulls are dropped from arrays too, so later elements move up: 2.5 goes from index 1 to 0.
// Booleans become "1". The value of "f" is above 2^53, where a double can no longer hold each
// integer, so its digits survive only if it stays an integer on the way to text.
TEST(NullRemovalTest, DropsNullsAndTurnsScalarsIntoText) {
    const fnd::Value in = fnd::Value::fromJson(R"({"a":null,"b":1,"c":[null,2.5,{"d":true}],"e":"x","f":12345678901234567})");
    const fnd::Value out = BaseAPI::removeNull(in);
    const fnd::Value expected =
        fnd::Value::fromJson(R"({"b":"1","c":["2.5",{"d":"1"}],"e":"x","f":"12345678901234567"})");
    EXPECT_EQ(out, expected);
}

TEST(ContextErrorTest, TextsSilenceAndUnknownCodes) {
    // Error replies can teach the store new texts, and it is shared by the tests in the process,
    // so the built-in table is restored first.
    ContextError::resetStore();
    struct Case {
        int code;
        const char *text;   // nullptr: none
    };
    const Case cases[] = {{-1001, "网络超时"}, {-1004, nullptr}, {-999, nullptr},      {99999, "网络异常"},
                          {17, "对不起，出错了"}, {23, nullptr},   {24, nullptr},       {532, nullptr},
                          {-13, "昵称过长"},     {0, "注册的时候出错了！"}, {646, "家族名只能使用汉字，英文字母，数字和下划线"},
                          {1002, "取消关注失败"}, {-998, "未知网络错误"}, {-1009, "未连接网络"}, {2, "网络异常"}};
    for (const Case &c : cases) {
        // A silent code gives a null string, while an unknown one such as 99999 gives the general
        // text. Callers can use null to mean that nothing should be shown.
        const QString s = ContextError::errorString(c.code);
        if (c.text)
            EXPECT_EQ(s, QString::fromUtf8(c.text)) << c.code;
        else
            EXPECT_TRUE(s.isNull()) << c.code;
    }
    EXPECT_EQ(ContextError::errorString(23, 1), "sig无效");   // the silent text at level 1
    // An unknown number is replaced by 17 in the error object. errorString(99999) on the other
    // hand gives "网络异常", which is not the text of 17, so the two calls are not interchangeable.
    EXPECT_EQ(ContextError::errorFromNumber(99999).code(), 17);
    EXPECT_EQ(ContextError::errorFromNumber(-1001).localizedDescription(), "网络超时");
    EXPECT_EQ(ContextError::errorLevel(24), 1);

    const QList<int> codes = ContextError::allCodes();
    EXPECT_EQ(codes.size(), 194);
    // Putting the codes in a set removes repeats, so an equal size proves that each code is listed
    // once.
    EXPECT_EQ(QSet<int>(codes.begin(), codes.end()).size(), 194);
    for (int code : codes) {
        const RequestError e = ContextError::errorFromNumber(code);
        // A listed code keeps its own number, unlike 99999 above.
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.domain(), "ContextError");
    }
}

class ReplyParseTest : public ApiTest {
protected:
    // Counts the notifications called name that are posted while run executes. The main queue is
    // drained before the count is returned, because a post may still be waiting there when run
    // comes back.
    int postsOf(const QString &name, const std::function<void()> &run) {
        QObject owner;
        int count = 0;
        fnd::NotificationCenter::defaultCenter().addObserver(&owner, name, [&](const fnd::Notification &) { ++count; });
        run();
        fnd::drainMainQueue();
        return count;
    }
};

TEST_F(ReplyParseTest, ErrorReplyOnAnAccountCallFailsPostsOnceAndTeachesTheMessage) {
    server->setJson("/api/content/user/info", R"({"error":"sig expired","code":24,"errmsg":"请重新验证"})");
    Account account;
    account.allocContext(Session::sharedSession());
    account.setUid("42");
    const int posts = postsOf("kVerficationPushVerficationVC", [&] {
        account.refresh(Session::sharedSession());
        // The Account row reports errors, so the code in the reply ends the call with 4 and not 3.
        EXPECT_EQ(waitDone(account), 4);
    });
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(account.error().code(), 24);
    EXPECT_EQ(account.error().localizedDescription(), "请重新验证");
    // Code 24 is silent in the built-in table. The "errmsg" of the reply has now become its text
    // in the shared store, which is why other tests reset it.
    EXPECT_EQ(ContextError::errorString(24), "请重新验证");
    EXPECT_EQ(account.uid(), "42");   // the earlier data stays
}

TEST_F(ReplyParseTest, Code23PostsTheLoginNoticeAndARowWithoutErrorsFinishes) {
    // The notice depends on the code in the reply and not on the row, so it is posted even though
    // this call ends as finished.
    server->setJson("/api/content/common/home", R"({"error":"bad sig","code":23,"errmsg":"x"})");
    RequestObj plain;
    plain.allocContext(Session::sharedSession());
    const int posts = postsOf("kVerficationLoginVC", [&] {
        plain.doAPI("content.common.home");
        EXPECT_EQ(waitDone(plain), 3);   // the default row does not report errors
    });
    EXPECT_EQ(posts, 1);
}

TEST_F(ReplyParseTest, ApiIsOkAndUnusableRepliesFailWithCode17) {
    struct Case {
        const char *name;
        QByteArray body;
        int status;
    };
    // 600 opening and 600 closing brackets make well-formed JSON, so this body can fail only for
    // its depth.
    QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
    const Case cases[] = {
        {"api is ok", R"({"result":"api is ok"})", 4},
        {"other text result", R"({"result":"fine"})", 3},
        {"empty", "", 4},
        {"not json", "<html>oops</html>", 4},
        {"truncated", R"({"result":{"uid":"4)", 4},
        {"array (list replies are arrays)", "[1,2,3]", 3},
        {"bare number", "12", 4},
        {"too deep", deep, 4},
        {"not UTF-8", QByteArray("{\"result\":\"\xff\xfe\"}"), 4},
    };
    for (const Case &c : cases) {
        server->setRaw("/api/content/common/home", 200, c.body, "application/json");
        RequestObj plain;
        plain.allocContext(Session::sharedSession());
        plain.doAPI("content.common.home");
        EXPECT_EQ(waitDone(plain), c.status) << c.name;
        if (c.status == 4) {
            // Whatever made the reply unusable, the caller sees the same code, so 17 does not tell
            // these cases apart.
            EXPECT_EQ(plain.error().code(), 17) << c.name;
        }
    }
}

TEST_F(ReplyParseTest, HostileRepliesLeaveTheAccountIntact) {
    Account account;
    account.allocContext(Session::sharedSession());
    account.setUid("42");
    account.setNickName("keep");
    // The first three bodies are valid JSON with the result in the wrong shape or place. The last
    // has the right shape but a nickname of 9,437,184 bytes, and would change the account if it
    // were accepted.
    const QByteArray bodies[] = {
        R"({"result":"not an object"})",
        R"({"result":["a","b"]})",
        R"([{"result":{"uid":"666"}}])",
        QByteArray(R"({"result":{"uid":"666","nickname":")") + QByteArray(9 * 1024 * 1024, 'a') + "\"}}",
    };
    for (const QByteArray &body : bodies) {
        server->setRaw("/api/content/user/info", 200, body, "application/json");
        // A new context puts the status back to 0. Otherwise waitDone would return at once on the
        // end state of the previous body.
        account.allocContext(Session::sharedSession());
        account.refresh(Session::sharedSession());
        waitDone(account, 10);
        EXPECT_EQ(account.uid(), "42");
        EXPECT_EQ(account.nickName(), "keep");
    }
    // The huge reply fails outright.
    EXPECT_EQ(account.context()->status(), 4);
}

TEST_F(ReplyParseTest, SubclassUsesTheAccountRowAndPlainModelSendsItsAddition) {
    server->setJson("/api/content/user/info", R"({"result":{"uid":"42","nickname":"n","full":"F"}})");
    SubAccount sub;
    sub.allocContext(Session::sharedSession());
    sub.setUid("42");
    sub.refresh(Session::sharedSession());
    ASSERT_EQ(waitDone(sub), 3);
    // When the reply has "full", that is the name shown, and "nickname" is kept as the real
    // nickname.
    EXPECT_EQ(sub.nickName(), "F");
    EXPECT_EQ(sub.realNickName(), "n");
    const auto req = onlyRequest("/api/content/user/info");
    EXPECT_EQ(req.queryValue("mod"), "user");
    EXPECT_EQ(req.queryValue("uid"), "42");
    EXPECT_EQ(req.method, "POST");   // the auth fields go in the form
    EXPECT_EQ(req.formValue("__API__[output]"), "json");

    RequestObj plain;
    plain.allocContext(Session::sharedSession());
    // The number 2 goes out as the text "2". A plain model adds no form fields, so the call stays
    // a GET and its parameters travel in the URL.
    plain.doAPI("content.weibo.recent_topics", fnd::Value{{"page", 2}});
    ASSERT_EQ(waitDone(plain), 3);
    const auto get = onlyRequest("/api/content/weibo/recent_topics");
    EXPECT_EQ(get.method, "GET");
    EXPECT_TRUE(get.body.isEmpty());
    EXPECT_EQ(get.queryValue("page"), "2");
    EXPECT_EQ(get.queryValue("os"), "ios");
    EXPECT_FALSE(get.queryValue("duid").isEmpty());
}

#include "ReplyParseTest.moc"
