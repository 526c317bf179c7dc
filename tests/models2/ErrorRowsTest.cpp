// Rows whose replies the frame does not error-test still fail on an error reply, with the
// server's code and message, and the verification notice goes out for them as for every row.

#include "Channel.h"
#include "Dispatch.h"
#include "KVersion.h"
#include "ModelTestEnv.h"
#include "NotificationCenter.h"
#include "SingerList.h"
#include "SongSearchIndex.h"
#include "SquareV3.h"

#include <gtest/gtest.h>

#include <functional>

using sv::test::ModelTestEnv;

namespace {

struct ErrorRowCase {
    const char *name;
    std::function<int(ModelTestEnv &, RequestError &)> run;
};

int runAndKeep(ModelTestEnv &env, RequestObj &m, RequestError &err, const std::function<void()> &start) {
    const int status = env.run(m, start);
    err = m.error();
    return status;
}

TEST(ErrorRows, ErrorReplyFailsWithCodeAndMessageAndPostsTheNotice) {
    ModelTestEnv env;
    const QByteArray reply = R"({"error":"sig expired","code":"24","errmsg":"again please"})";
    for (const char *key : {"content.common.version_check", "content.category.board", "content.search.search_all",
                            "content.hot.banzou"})
        env.reply(key, reply);
    env.server().setJson("/singers", reply);
    const ErrorRowCase cases[] = {
        {"version check",
         [](ModelTestEnv &e, RequestError &err) {
             KVersion::resetShared();
             KVersion *v = KVersion::sharedVersion();
             const int s = runAndKeep(e, *v, err, [&] { v->refresh(); });
             EXPECT_TRUE(v->version.isEmpty());
             KVersion::resetShared();
             return s;
         }},
        {"plaza board",
         [](ModelTestEnv &e, RequestError &err) {
             SquareV3 b;
             const int s = runAndKeep(e, b, err, [&] { b.refreshWithSquare(); });
             EXPECT_TRUE(b.allItems.empty());
             return s;
         }},
        {"combined search",
         [](ModelTestEnv &e, RequestError &err) {
             SongSearchIndex i;
             return runAndKeep(e, i, err, [&] { i.refresh(); });
         }},
        {"hot channel",
         [](ModelTestEnv &e, RequestError &err) {
             Channel c;
             c.type = 4;
             return runAndKeep(e, c, err, [&] { c.refresh(); });
         }},
        {"singer list",
         [](ModelTestEnv &e, RequestError &err) {
             SingerList l;
             l.setDirectAPIPath(e.server().baseUrl() + "/singers");
             return runAndKeep(e, l, err, [&] { l.refresh(true); });
         }},
    };
    for (const ErrorRowCase &c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        int notices = 0;
        fnd::NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("kVerficationPushVerficationVC"),
                                                             [&](const fnd::Notification &) { ++notices; });
        RequestError err;
        EXPECT_EQ(c.run(env, err), 4);
        fnd::drainMainQueue();
        EXPECT_EQ(err.code(), 24);
        EXPECT_EQ(err.localizedDescription(), "again please");
        EXPECT_EQ(notices, 1);
        fnd::NotificationCenter::defaultCenter().removeObserver(&owner);
    }
}

}  // namespace
