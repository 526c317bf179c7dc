#pragma once
// The black list of each account: "content.user.blacklistadd", "blacklistdel" and
// "blacklistcheck" name the other user by "uid"; "content.user.blacklist" pages the list.
// Someone on a user's black list cannot send that user private messages.

#include "ApiArea.h"

namespace sv::dev {

class BlacklistArea : public ApiArea {
public:
    explicit BlacklistArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;

    // `owner` has put `other` on the black list.
    bool blocks(qint64 owner, qint64 other) const;

private:
    ApiContext &c_;
};

}  // namespace sv::dev
