/*
 * Maps Tencent Weibo answers onto the SNSUser fields and back. Many members land in fields with
 * other names, such as openid in name, email in url and birth_year in domain, so getUserDictionary
 * has to undo the mapping key by key. fromAnswer reads a profile nested under "data", while
 * getUserInfoFromStatus reads three members directly from a post.
 */
#include "tencentUser.h"

tencentUser tencentUser::fromAnswer(const fnd::Value &answer) {
    const fnd::Value d = answer.dictionaryForKey(QStringLiteral("data"));
    tencentUser u;
    // Without a "data" dictionary the user comes back with every field unset, and
    // getUserDictionary then gives an empty dictionary.
    if (!d.isDictionary())
        return u;
    u.tencentName = readText(d, "name");
    u.screenName = readText(d, "nick");
    u.name = readText(d, "openid");
    u.province = readText(d, "province_code");
    u.city = readText(d, "city_code");
    u.location = readText(d, "location");
    u.description = readText(d, "introduction");
    u.url = readText(d, "email");
    const QString head = readText(d, "head");
    // A missing head stays null; appending to it would leave a bare "/50" that looks like a
    // picture address.
    u.profileImageUrl = head.isNull() ? head : head + QStringLiteral("/50");
    u.domain = readText(d, "birth_year");
    u.gender = readText(d, "sex");
    u.followersCount = readNumber(d, "fansnum");
    u.friendsCount = readNumber(d, "idolnum");
    u.statusesCount = readNumber(d, "tweetnum");
    u.favoritesCount = readNumber(d, "birth_day");
    u.createdAt = readText(d, "birth_day");
    u.following = readFlag(d, "country_code");
    u.verified = readFlag(d, "isvip");
    return u;
}

tencentUser tencentUser::getUserInfoFromStatus(const fnd::Value &status) {
    tencentUser u;
    u.tencentName = readText(status, "name");
    const QString head = readText(status, "head");
    u.profileImageUrl = head.isNull() ? head : head + QStringLiteral("/50");
    u.screenName = readText(status, "nick");
    return u;
}

fnd::Value tencentUser::getUserDictionary() const {
    fnd::Value d = fnd::Value::dictionary();
    const auto text = [&d](const char *key, const QString &v) {
        if (!v.isNull())
            d.set(QLatin1String(key), v);
    };
    text("name", tencentName);
    text("nick", screenName);
    text("openid", name);
    text("province_code", province);
    text("city_code", city);
    text("location", location);
    text("introduction", description);
    text("email", url);
    // Takes off the three characters of "/50" that the readers above appended: "pic/50" becomes
    // "pic". An address set without that suffix would lose its own ending.
    if (!profileImageUrl.isNull())
        d.set(QStringLiteral("head"), profileImageUrl.left(profileImageUrl.size() - 3));
    text("birth_year", domain);
    text("sex", gender);
    // Tests that a count is held, so 0 is still written.
    if (followersCount)
        d.set(QStringLiteral("fansnum"), *followersCount);
    if (friendsCount)
        d.set(QStringLiteral("idolnum"), *friendsCount);
    if (statusesCount)
        d.set(QStringLiteral("tweetnum"), *statusesCount);
    text("birth_day", createdAt);
    if (following)
        d.set(QStringLiteral("country_code"), *following);
    if (verified)
        d.set(QStringLiteral("isvip"), *verified);
    return d;
}
