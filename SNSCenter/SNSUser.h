#pragma once
// SNSUser: the profile of a user of an outside service in the app's own terms (the fields
// sinaUser and tencentUser fill from their services' answers). A missing value is null / absent.

#include "Value.h"

#include <QString>

#include <optional>

class SNSUser {
public:
    virtual ~SNSUser() = default;

    std::optional<qint64> userId, followersCount, friendsCount, statusesCount, favoritesCount;
    QString screenName, name, province, city, location, description, url, profileImageUrl, domain, gender, createdAt;
    std::optional<bool> following, verified;

    bool isMale() const { return gender == QLatin1String("m"); }

protected:
    // Reads of an answer's members: null / empty when the member is absent.
    static QString readText(const fnd::Value &d, const char *key);
    static std::optional<qint64> readNumber(const fnd::Value &d, const char *key);
    static std::optional<bool> readFlag(const fnd::Value &d, const char *key);
};
