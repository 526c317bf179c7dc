#pragma once
// tencentUser: a Tencent Weibo user from the "data" object of an answer: "name" (userId),
// "nick", "openid", "province_code", "city_code", "location", "introduction", "email", "head"
// (with "/50" appended), "birth_year", "sex", "fansnum", "idolnum", "tweetnum", "birth_day",
// "country_code", "isvip"; getUserDictionary writes the same keys back ("head" without "/50").
// getUserInfoFromStatus fills the id, picture and nick of a post's author.

#include "SNSUser.h"

class tencentUser : public SNSUser {
public:
    static tencentUser fromAnswer(const fnd::Value &answer);
    static tencentUser getUserInfoFromStatus(const fnd::Value &status);
    fnd::Value getUserDictionary() const;
    // The Tencent user name (text) kept as given; userId above stays empty for it.
    QString tencentName;
};
