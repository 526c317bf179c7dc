#pragma once
// sinaUser: a Sina Weibo user answer ("id", "screen_name", "name", "province", "city", "location",
// "description", "url", "profile_image_url", "domain", "gender", "followers_count",
// "friends_count", "statuses_count", "favourites_count", "created_at", "following", "verified")
// and back; missing values stay out.

#include "SNSUser.h"

class sinaUser : public SNSUser {
public:
    static sinaUser fromDictionary(const fnd::Value &answer);
    fnd::Value getUserDictionary() const;
};
