/*
 * Copies a Sina Weibo profile from the service's dictionary into the SNSUser fields and back
 * again. Both directions use the same keys, and a member missing on the way in is left out on the
 * way back. A key added or renamed in one function therefore needs the same change in the other.
 */
#include "sinaUser.h"

sinaUser sinaUser::fromDictionary(const fnd::Value &d) {
    sinaUser u;
    u.userId = readNumber(d, "id");
    u.screenName = readText(d, "screen_name");
    u.name = readText(d, "name");
    u.province = readText(d, "province");
    u.city = readText(d, "city");
    u.location = readText(d, "location");
    u.description = readText(d, "description");
    u.url = readText(d, "url");
    u.profileImageUrl = readText(d, "profile_image_url");
    u.domain = readText(d, "domain");
    u.gender = readText(d, "gender");
    u.followersCount = readNumber(d, "followers_count");
    u.friendsCount = readNumber(d, "friends_count");
    u.statusesCount = readNumber(d, "statuses_count");
    // The service's key is spelled "favourites", unlike the field, and getUserDictionary has to
    // write that same spelling.
    u.favoritesCount = readNumber(d, "favourites_count");
    u.createdAt = readText(d, "created_at");
    u.following = readFlag(d, "following");
    u.verified = readFlag(d, "verified");
    return u;
}

fnd::Value sinaUser::getUserDictionary() const {
    fnd::Value d = fnd::Value::dictionary();
    // The test is for null, not for empty, so a text that is empty but not null is still written.
    const auto text = [&d](const char *key, const QString &v) {
        if (!v.isNull())
            d.set(QLatin1String(key), v);
    };
    // Tests whether a number is held, not what it is, so a count of 0 is written as 0.
    const auto number = [&d](const char *key, const std::optional<qint64> &v) {
        if (v)
            d.set(QLatin1String(key), *v);
    };
    // Likewise, a flag that holds false is written, and only an absent one is skipped.
    const auto flag = [&d](const char *key, const std::optional<bool> &v) {
        if (v)
            d.set(QLatin1String(key), *v);
    };
    number("id", userId);
    text("screen_name", screenName);
    text("name", name);
    text("province", province);
    text("city", city);
    text("location", location);
    text("description", description);
    text("url", url);
    text("profile_image_url", profileImageUrl);
    text("domain", domain);
    text("gender", gender);
    number("followers_count", followersCount);
    number("friends_count", friendsCount);
    number("statuses_count", statusesCount);
    number("favourites_count", favoritesCount);
    text("created_at", createdAt);
    flag("following", following);
    flag("verified", verified);
    return d;
}
