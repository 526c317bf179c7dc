/*
 * Checks form text locally and answers with a message or a code, where an empty message or 0 means
 * that it passed. Lengths are measured in UTF-8 bytes through utf8Length, while characters are
 * tested one code point at a time through allOf. The registration form and the profile editor have
 * separate nickname limits and character ranges, so a change to one does not reach the other.
 */
#include "AccountRules.h"

#include <QStringView>

namespace {

constexpr int kNickNameMaxBytes = 15;   // 5 CJK characters or 15 letters
constexpr int kNickNameMinBytes = 2;
constexpr int kProfileNickMaxBytes = 60;
constexpr int kProfileNickMinBytes = 3;

// Empty text passes, so callers test for emptiness first. Going through UCS-4 lets a surrogate
// pair be judged as one character.
bool allOf(const QString &text, bool (*accept)(char32_t)) {
    for (char32_t c : QStringView(text).toUcs4())
        if (!accept(c))
            return false;
    return true;
}

// The profile editor's own class: the pattern of CJK characters U+4E00 to U+9FA5 with letters,
// digits and "_".
bool isProfileNickChar(char32_t c) { return AccountRules::isUserNameChar(c) || (c >= 0x4E00 && c <= 0x9FA5); }

}  // namespace

int AccountRules::utf8Length(const QString &text) { return int(text.toUtf8().size()); }

// Plain ASCII ranges keep out the letters and digits of other scripts, which Unicode-aware tests
// would accept.
bool AccountRules::isUserNameChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool AccountRules::isNickNameChar(char32_t c) { return isUserNameChar(c) || (c >= 0x4E00 && c <= 0x9FFF); }

QString AccountRules::userNameEndEdit(const QString &userName) {
    if (userName.isEmpty())
        return QStringLiteral("用户名输入不能为空。");
    if (!allOf(userName, &isUserNameChar))
        return QStringLiteral("用户名只能包含英文大小写,数字和下划线。");
    return QString();
}

QString AccountRules::nickNameEndEdit(const QString &nickName) {
    if (nickName.isEmpty())
        return QStringLiteral("昵称输入不能为空。");
    // Only the upper limit is tested here: five CJK characters make 15 bytes and pass, a sixth
    // makes 18 and fails. registerCheck also applies the lower limit.
    if (utf8Length(nickName) > kNickNameMaxBytes)
        return QStringLiteral("昵称只能使用2－15个字母或者1－5个汉字。");
    if (!allOf(nickName, &isNickNameChar))
        return QStringLiteral("昵称只能包含汉字，英文大小写,数字和下划线。");
    return QString();
}

QString AccountRules::passwordEndEdit(const QString &password, const QString &again, bool second) {
    if (password.isEmpty())
        return QStringLiteral("密码输入不能为空。");
    // While the first field is being left, an empty second field is not yet a mismatch; with
    // `second` set it is.
    if ((second || !again.isEmpty()) && password != again)
        return QStringLiteral("两次输入的密码不一致。");
    return QString();
}

AccountRules::Failure AccountRules::registerCheck(const QString &userName, const QString &nickName,
                                                  const QString &password, const QString &again) {
    if (userName.isEmpty())
        return {UserName, QStringLiteral("用户名输入不能为空。")};
    if (nickName.isEmpty())
        return {NickName, QStringLiteral("昵称输入不能为空。")};
    const int bytes = utf8Length(nickName);
    if (bytes > kNickNameMaxBytes || bytes < kNickNameMinBytes)
        return {NickName, QStringLiteral("昵称只能使用2－15个字母或者1－5个汉字。")};
    if (password.isEmpty())
        return {Password, QStringLiteral("密码输入不能为空。")};
    if (password != again)
        return {Password, QStringLiteral("两次输入的密码不一致。")};
    // Character tests come last, so "a-b" with two different passwords is reported as a password
    // failure first.
    if (!allOf(userName, &isUserNameChar))
        return {UserName, QStringLiteral("用户名只能包含英文大小写,数字和下划线。")};
    if (!allOf(nickName, &isNickNameChar))
        return {NickName, QStringLiteral("昵称只能包含汉字，英文大小写,数字和下划线。")};
    return {};
}

int AccountRules::textLegal(const QString &text) {
    if (text.isEmpty())
        return 1;
    if (!allOf(text, &isProfileNickChar))
        return 2;
    // Every character accepted above takes 1 or 3 bytes, so 20 CJK characters reach exactly 60,
    // one CJK character meets the minimum of 3, and "ab" gives 4.
    const int bytes = utf8Length(text);
    if (bytes > kProfileNickMaxBytes)
        return 3;
    if (bytes < kProfileNickMinBytes)
        return 4;
    return 0;
}

QString AccountRules::textLegalMessage(int code) {
    switch (code) {
    case 1: return QStringLiteral("输入不能为空");
    case 2: return QStringLiteral("只能含汉字,英文,数字和下划线");
    case 3: return QStringLiteral("不能超过20个汉字/60个字母");
    // A name this short is refused for its length (it is not known to be taken).
    case 4: return QStringLiteral("昵称太短，至少3个字母或1个汉字");
    default: return QString();
    }
}

int AccountRules::weiboCountWord(const QString &text) {
    int blank = 0, ascii = 0, wide = 0;
    for (char32_t c : QStringView(text).toUcs4()) {
        // Unicode space separators such as U+3000 count as blanks, at half weight, not as wide
        // characters.
        if (c == ' ' || c == '\t' || (c > 0x7F && QChar::category(c) == QChar::Separator_Space))
            ++blank;
        else if (c < 0x80)
            ++ascii;
        else
            ++wide;
    }
    if (blank == 0 && ascii == 0 && wide == 0)
        return 0;
    // The added 1 rounds the halves up: "你好 abc" has 2 wide, 1 blank and 3 ASCII, giving 2 + 5 / 2
    // = 4.
    return wide + (blank + ascii + 1) / 2;
}
