// Signing in against the stateful server: the picture challenge, the code that passes once and
// only for its device, the token it issues, and the calls for a signed-in user that refuse a
// missing, forged or expired "sig" until the user signs in again along the app's own path.
#include "ApiReplies.h"
#include "Account.h"
#include "ApiStateFixture.h"

#include "NotificationCenter.h"
#include "UserRelation.h"
#include "Verification.h"

#include <QFile>
#include <QImage>

namespace sv::dev::test {
namespace {

class SignInTest : public ApiStateFixture {
protected:
    std::string device(const char *duid) { return std::string("?duid=") + duid; }

    // The seeded "singer" with the development password.
    static std::string singer() {
        return "__API__[username]=singer&__API__[password]=" +
               sv::test::loginDigest(QStringLiteral("singer"), sv::test::devPassword()).toStdString();
    }

    // A new challenge for `duid`: its id (the picture must decode).
    QString challenge(const char *duid) {
        const QJsonObject c = call("/api/content/common/validcode" + device(duid)).value("result").toObject();
        const QImage picture = QImage::fromData(QByteArray::fromBase64(c.value("img").toString().toLatin1()), "PNG");
        EXPECT_FALSE(picture.isNull());
        EXPECT_GE(picture.width(), 100);
        return c.value("id").toString();
    }

    QJsonObject validate(const char *duid, const QString &sid, const QString &code, const std::string &who = singer()) {
        return call("/api/content/common/validate" + device(duid),
                    who + "&sid=" + sid.toStdString() + "&code=" + code.toStdString());
    }

    // The token of a passed validation, empty when refused; a refusal must bring a new challenge.
    static QString tokenOf(const QJsonObject &reply) {
        if (reply.value("status") == "ok")
            return reply.value("result").toObject().value("result").toString();
        EXPECT_EQ(reply.value("status"), "error");
        EXPECT_FALSE(reply.value("vc").toObject().value("img").toString().isEmpty());
        return QString();
    }
};

TEST_F(SignInTest, OnlyTheDevicesPendingCodePassesAndOnlyOnce) {
    const QString sid = challenge("phone-a");
    const QString code = signIns().pendingCode("phone-a");
    ASSERT_EQ(code.size(), SignInArea::kCodeLength);
    const QString wrong(SignInArea::kCodeLength, u'Z');   // Z is never drawn

    // A wrong code is refused and replaces the challenge: the old code is spent too.
    const QJsonObject refused = validate("phone-a", sid, wrong);
    EXPECT_TRUE(tokenOf(refused).isEmpty());
    const QString sid2 = refused.value("vc").toObject().value("id").toString();
    EXPECT_NE(sid2, sid);
    EXPECT_TRUE(tokenOf(validate("phone-a", sid, code)).isEmpty()) << "an answered challenge is gone";

    // Another device's code does not sign this one in.
    const QString code2 = signIns().pendingCode("phone-a");
    challenge("phone-b");
    EXPECT_TRUE(tokenOf(validate("phone-b", sid2, code2)).isEmpty());

    const QString sid3 = challenge("phone-a");
    const QString code3 = signIns().pendingCode("phone-a");
    const QString token = tokenOf(validate("phone-a", sid3, code3.toLower()));   // case does not matter
    EXPECT_GE(token.size(), 32);
    EXPECT_TRUE(tokenOf(validate("phone-a", sid3, code3)).isEmpty()) << "a code passes once";
    EXPECT_EQ(signIns().pendingCode("phone-a").size(), SignInArea::kCodeLength) << "the replay got a new challenge";

    // Who signs in is looked at once the code passed: an unknown user or a forged token is
    // refused then (before, the answer is the same new challenge for everybody), and a token
    // names its account.
    EXPECT_TRUE(tokenOf(validate("phone-a", "x", "y", "__API__[username]=nobody")).isEmpty());
    auto passed = [&](const std::string &who) {
        const QString sid = challenge("phone-a");
        return validate("phone-a", sid, signIns().pendingCode("phone-a"), who).value("code").toInt();
    };
    EXPECT_EQ(passed("__API__[username]=nobody"), 15);
    EXPECT_EQ(passed("sig=forged"), 23);
    const QString sid4 = challenge("phone-a");
    EXPECT_FALSE(tokenOf(validate("phone-a", sid4, signIns().pendingCode("phone-a"), "sig=" + token.toStdString()))
                     .isEmpty());

    // The database keeps no token in clear.
    settle();
    QFile db(server->state()->databasePath());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_FALSE(db.readAll().contains(token.toLatin1()));
}

TEST_F(SignInTest, CallsForASignedInUserNeedACurrentToken) {
    signIns().setRequired(true);
    // A registered account signs in with its password digest, and only with it.
    const QString uid = call("/api/content/common/register", "username=newcomer&password=pw").value("result").toString();
    ASSERT_FALSE(uid.isEmpty());
    const std::string digest = sv::test::loginDigest(QStringLiteral("newcomer"), QStringLiteral("pw")).toStdString();
    const QString refusedSid = challenge("phone-a");
    EXPECT_EQ(validate("phone-a", refusedSid, signIns().pendingCode("phone-a"), "__API__[username]=newcomer&__API__[password]=bad")
                  .value("code").toInt(), 15);
    const QString sid = challenge("phone-a");
    const std::string token = tokenOf(validate("phone-a", sid, signIns().pendingCode("phone-a"),
                                               "__API__[username]=newcomer&__API__[password]=" + digest))
                                  .toStdString();
    ASSERT_FALSE(token.empty());
    const std::string post = "/api/content/weibo/new";
    expectApiErrors({{"missing sig", post, "content=hi", 23},
                     {"forged sig", post, "content=hi&sig=0123456789abcdef0123456789abcdef", 23},
                     {"forged follow", "/api/content/user/follownew", "uid=7&sig=x", 23},
                     {"forged upload", "/api/content/upload/upload_request2", "sig=x", 23},
                     {"missing message", "/api/content/pm/add", "touser=7&text=hi", 23}});
    // Reading needs no token.
    EXPECT_FALSE(call("/api/content/weibo/show?id=1001").contains("error"));

    // A current token acts as its own account, whatever device sends it.
    const QJsonObject made = call(post + "?duid=phone-z", "content=mine&sig=" + token);
    ASSERT_FALSE(made.contains("error"));
    EXPECT_EQ(call("/api/content/weibo/show?id=" + made.value("tid").toString().toStdString())
                  .value("result").toObject().value("uid").toString(), uid);

    ASSERT_TRUE(signIns().expireToken(QString::fromStdString(token)));
    expectApiErrors({{"expired sig", post, "content=hi&sig=" + token, 24}});
}

// The app's own path: a signed-in user's token expires, his comment is refused with 24 (which
// asks for the captcha); the captcha with the expired token earns nothing but 23 (which asks him
// to log in again, and the app forgets the account); his password and the captcha give a new
// token, and the comment goes through.
TEST_F(SignInTest, AnExpiredTokenTakesThePasswordAgainAlongTheAppsPath) {
    signIns().setRequired(true);
    const QString token = signIn();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(Session::sharedSession()->account()->uid(), kMe);

    auto comment = [&] {
        auto w = ModelFactory::make<WeiBo>();
        w->setTid(QStringLiteral("1001"));
        w->allocContext(Session::sharedSession());
        w->plzfWeiBo(Session::sharedSession(), QStringLiteral("again"), 2, nullptr);
        waitDone(*w);
        return w->error().code();
    };
    EXPECT_EQ(comment(), 0);

    int captchaAsks = 0, loginAsks = 0;
    QObject tap;
    auto &centre = fnd::NotificationCenter::defaultCenter();
    centre.addObserver(&tap, QStringLiteral("kVerficationPushVerficationVC"), [&](const fnd::Notification &) { ++captchaAsks; });
    centre.addObserver(&tap, QStringLiteral("kVerficationLoginVC"), [&](const fnd::Notification &) { ++loginAsks; });
    ASSERT_TRUE(signIns().expireToken(token));
    EXPECT_EQ(comment(), 24);
    settle();
    EXPECT_EQ(captchaAsks, 1);

    auto captcha = ModelFactory::make<Verification>();
    captcha->allocContext(Session::sharedSession());
    captcha->getVerficationInfo();
    ASSERT_EQ(waitDone(*captcha), 3);
    captcha->setVerficationCode(signIns().pendingCode(DeviceIdentity::uniqueDeviceIdentifier()));
    captcha->allocContext(Session::sharedSession());
    captcha->sentVerficationCode();
    waitDone(*captcha);
    EXPECT_EQ(captcha->error().code(), 23);
    settle();
    EXPECT_EQ(loginAsks, 1);
    centre.removeObserver(&tap);
    EXPECT_EQ(comment(), 24) << "nothing was renewed";

    // What the app does on 23: it forgets the account, and the user logs in again.
    Session::sharedSession()->removeAccount(kMe);
    const QString renewed = signIn();
    EXPECT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, token);
    EXPECT_EQ(comment(), 0);
}

// Each character of a code reads as itself: none is drawn as another's mirror image (a square 5
// is a mirrored 2, which reads as an S; a square 3 is a mirrored E).
TEST(CaptchaGlyphTest, NoCharacterIsDrawnAsAnothersMirrorImage) {
    const QString all = SignInArea::codeCharacters();
    ASSERT_GE(all.size(), 19);
    for (const QChar a : all) {
        const QImage drawn = SignInArea::glyphPicture(a);
        for (const QChar b : all) {
            if (a == b)
                continue;
            const QImage mirrored = SignInArea::glyphPicture(b).mirrored(true, false);
            int both = 0, either = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const bool inkA = qGray(drawn.pixel(x, y)) < 128, inkB = qGray(mirrored.pixel(x, y)) < 128;
                    both += inkA && inkB;
                    either += inkA || inkB;
                }
            ASSERT_GT(either, 0);
            EXPECT_LT(double(both) / either, 0.75) << QString(a).toStdString() << " is drawn as a mirrored " << QString(b).toStdString();
        }
    }
}

// A 2 is round at its top as a written one is: a square 2, turned a little in the picture, was
// typed as a Z (which the code never holds) and refused.
TEST(CaptchaGlyphTest, TheTwoIsRoundAtTheTopAndNotTakenForAZ) {
    ASSERT_TRUE(SignInArea::codeCharacters().contains(u'2')) << "the 2 is drawn in codes";
    const QImage two = SignInArea::glyphPicture(u'2');
    ASSERT_FALSE(two.isNull());
    // It is drawn at all (a character missing from the set draws a blank picture).
    int inked = 0;
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x)
            inked += qGray(two.pixel(x, y)) < 128;
    EXPECT_GT(inked, two.width() * two.height() / 20);
    // The top-left corner of the glyph's box (the picture draws it from 10, 8): a Z's and a
    // square 2's bar starts there.
    int ink = 0;
    for (int y = 8; y <= 12; ++y)
        for (int x = 10; x <= 14; ++x)
            ink += qGray(two.pixel(x, y)) < 128;
    EXPECT_EQ(ink, 0);
}

}  // namespace
}  // namespace sv::dev::test
