// The local rules of the account forms, as tables: the registration form's field and finish
// checks, the profile editor's nickname codes and the signature weight.
#include "AccountRules.h"

#include <gtest/gtest.h>

namespace {
QString cjk(int n) { return QString(n, QChar(0x6B4C)); }   // 歌
}

TEST(AccountRulesTest, RegistrationFinishChecksRunInTheirOrder) {
    using F = AccountRules::Field;
    const struct { QString user, nick, pass, again; F field; const char *message; } cases[] = {
        {"", "nick", "p", "p", F::UserName, "用户名输入不能为空。"},
        {"u", "", "p", "p", F::NickName, "昵称输入不能为空。"},
        {"u", cjk(5), "p", "p", F::None, ""},                       // 15 bytes pass
        {"u", cjk(6), "p", "p", F::NickName, "昵称只能使用2－15个字母或者1－5个汉字。"},
        {"u", "a", "p", "p", F::NickName, "昵称只能使用2－15个字母或者1－5个汉字。"},   // under 2 bytes
        {"u", "ab", "", "", F::Password, "密码输入不能为空。"},
        {"u", "ab", "p", "q", F::Password, "两次输入的密码不一致。"},
        {"u", "ab", "p", "", F::Password, "两次输入的密码不一致。"},
        // Steps 1-5 pass first, so a space in the user name is caught at its own step.
        {"my name", "ab", "p", "p", F::UserName, "用户名只能包含英文大小写,数字和下划线。"},
        {"u", "a b", "p", "p", F::NickName, "昵称只能包含汉字，英文大小写,数字和下划线。"},
        {"u", QString::fromUtf8("ab\u200F"), "p", "p", F::NickName, "昵称只能包含汉字，英文大小写,数字和下划线。"},
        {"u\t", "ab", "p", "p", F::UserName, "用户名只能包含英文大小写,数字和下划线。"},
        {"Singer_01", QString::fromUtf8("歌手_1"), "p w", "p w", F::None, ""},
    };
    for (const auto &c : cases) {
        const auto r = AccountRules::registerCheck(c.user, c.nick, c.pass, c.again);
        EXPECT_EQ(r.field, c.field) << qPrintable(c.user) << "/" << qPrintable(c.nick);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << qPrintable(c.user) << "/" << qPrintable(c.nick);
    }
}

TEST(AccountRulesTest, EndOfEditingChecksOfEachField) {
    EXPECT_EQ(AccountRules::userNameEndEdit(""), "用户名输入不能为空。");
    EXPECT_EQ(AccountRules::userNameEndEdit("a-b"), "用户名只能包含英文大小写,数字和下划线。");
    EXPECT_TRUE(AccountRules::userNameEndEdit("ab_9").isEmpty());
    // A one-letter nickname goes on to the availability check; the finish refuses it later.
    EXPECT_TRUE(AccountRules::nickNameEndEdit("a").isEmpty());
    EXPECT_EQ(AccountRules::nickNameEndEdit(cjk(6)), "昵称只能使用2－15个字母或者1－5个汉字。");
    EXPECT_EQ(AccountRules::nickNameEndEdit(QString(10000, 'a')), "昵称只能使用2－15个字母或者1－5个汉字。");
    EXPECT_EQ(AccountRules::nickNameEndEdit(QStringLiteral("a\u0001")), "昵称只能包含汉字，英文大小写,数字和下划线。");
    // The first password field is quiet about an empty second one; the second is not.
    EXPECT_TRUE(AccountRules::passwordEndEdit("p", "", false).isEmpty());
    EXPECT_EQ(AccountRules::passwordEndEdit("p", "", true), "两次输入的密码不一致。");
    EXPECT_EQ(AccountRules::passwordEndEdit("p", "q", false), "两次输入的密码不一致。");
    EXPECT_EQ(AccountRules::passwordEndEdit("", "q", true), "密码输入不能为空。");
}

TEST(AccountRulesTest, ProfileNicknameCodesAndTheirLines) {
    const struct { QString text; int code; } cases[] = {
        {"", 1}, {"a b", 2}, {QStringLiteral("ab\u202E"), 2}, {QString(61, 'a'), 3}, {cjk(21), 3},
        {"ab", 4}, {"abc", 0}, {cjk(1), 0}, {cjk(20), 0}, {QString(60, 'a'), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccountRules::textLegal(c.text), c.code) << qPrintable(c.text);
    EXPECT_EQ(AccountRules::textLegalMessage(1), "输入不能为空");
    EXPECT_EQ(AccountRules::textLegalMessage(2), "只能含汉字,英文,数字和下划线");
    EXPECT_EQ(AccountRules::textLegalMessage(3), "不能超过20个汉字/60个字母");
    // Too short is said as such, not as a taken name.
    EXPECT_NE(AccountRules::textLegalMessage(4), "该昵称已经被使用");
    EXPECT_TRUE(AccountRules::textLegalMessage(4).contains("3"));
}

TEST(AccountRulesTest, SignatureWeight) {
    const struct { QString text; int weight; } cases[] = {
        {"", 0}, {cjk(30), 30}, {cjk(31), 31}, {QString(60, 'a'), 30}, {QString(61, 'a'), 31},
        {" ", 1}, {"a b", 2}, {QStringLiteral("歌 a"), 2}, {QStringLiteral("\u3000"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccountRules::weiboCountWord(c.text), c.weight) << qPrintable(c.text);
}
