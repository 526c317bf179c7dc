/*
 * Reads one page of users and its counters; a repeated call overwrites the counters but adds to
 * the list.
 */
#include "SocketUserList.h"

#include "SocketUser.h"
#include "Value.h"

void SocketUserList::decodeSocketUserList(const fnd::Value &d, const SocketDecodeContext &context) {
    total = int(d.integerForKey(QStringLiteral("total")));
    page = int(d.integerForKey(QStringLiteral("page")));
    count = int(d.integerForKey(QStringLiteral("count")));
    limit = int(d.integerForKey(QStringLiteral("limit")));
    for (const fnd::Value &e : d.value(QStringLiteral("users")).items()) {
        auto user = std::make_shared<SocketUser>();
        // An element that is no object still adds a default user, keeping positions equal to those
        // in "users".
        if (e.isDictionary())
            user->decoderSocketUser(e, context);
        userList.push_back(user);
    }
}
