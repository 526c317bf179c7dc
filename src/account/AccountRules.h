#pragma once
// The local rules of the account forms: which characters a user name and a nickname may hold,
// how long a nickname may be (bytes of its UTF-8 form, a CJK character counting 3), the messages
// of the registration form's checks, the profile editor's nickname test and the weight of a
// signature. Nothing here sends a request.

#include <QString>

class AccountRules {
public:
    AccountRules() = delete;

    // The fields of the registration form.
    enum Field { None, UserName, NickName, Password };
    struct Failure {
        Field field = None;
        QString message;
        bool ok() const { return field == None; }
    };

    static int utf8Length(const QString &text);
    // ASCII digit, ASCII letter or "_".
    static bool isUserNameChar(char32_t c);
    // A CJK character U+4E00 to U+9FFF, or a user-name character.
    static bool isNickNameChar(char32_t c);

    // The end-of-editing tests of the registration form (an empty message: go on to the
    // server's availability check, or nothing to say for the password fields).
    static QString userNameEndEdit(const QString &userName);
    static QString nickNameEndEdit(const QString &nickName);
    // `second`: the test of the second password field (it also refuses an empty second field).
    static QString passwordEndEdit(const QString &password, const QString &again, bool second);
    // The finish button's tests, in their order; the first failing one answers.
    static Failure registerCheck(const QString &userName, const QString &nickName, const QString &password,
                                 const QString &again);

    // The profile editor's nickname test: 0 good, 1 empty, 2 a character outside the class,
    // 3 over 60 bytes, 4 under 3 bytes; and the red line each shows.
    static int textLegal(const QString &text);
    static QString textLegalMessage(int code);

    // Blank characters and other ASCII weigh one half each (rounded up together), any other
    // character one; a signature may weigh 30.
    static int weiboCountWord(const QString &text);
};
