// Every kind of model may be deleted by its screen while the parse queue is filling it from a
// reply. The reply step of each kind is held at its start until the deletion has begun; the
// model's own fields must still be whole when the step goes on to write them.

#include "BaseAPI.h"
#include "BlackList.h"
#include "Channel.h"
#include "Dispatch.h"
#include "HomePage.h"
#include "MainCategory.h"
#include "Match.h"
#include "ModelTestEnv.h"
#include "ParseQueue.h"
#include "PhotoList.h"
#include "PrivateMessageList.h"
#include "RadioRequestObj.h"
#include "Session.h"
#include "SingerList.h"
#include "SquareV3.h"
#include "UserList.h"
#include "UserRelation.h"
#include "WeiBoList.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using sv::test::ModelTestEnv;

namespace {

struct TeardownKind {
    const char *className;
    const char *key;
    std::function<RequestObj *()> make;
};

template <class T>
std::function<RequestObj *()> teardownMaker() {
    return [] { return new T; };
}

// A reply with the shapes the list and detail rows read.
const char *kTeardownReply = R"({"result":[{"uid":"7","nickname":"n","id":"1","title":"t"}],
  "list":[{"uid":"7","id":"2","name":"x"}],"data":{"uid":"7","version":"9.9","url":"http://127.0.0.1/x"},
  "users":[{"uid":"8"}],"total":"3","count":"3","page":"1","more":"1"})";

TEST(ModelTeardown, EveryKindDeletedMidParseKeepsItsFieldsUntilTheStepEnds) {
    ModelTestEnv env;
    const TeardownKind kinds[] = {
        {"UserList", "content.user.fans", teardownMaker<UserList>()},
        {"Channel", "content.search.singer", teardownMaker<Channel>()},
        {"RadioRequestObj", "content.category.toplist", teardownMaker<RadioRequestObj>()},
        {"WeiBoList", "content.user.myfavorite_topics_short", teardownMaker<WeiBoList>()},
        {"SingerList", "content.search.search_all", teardownMaker<SingerList>()},
        {"PhotoList", "content.album.user_album", teardownMaker<PhotoList>()},
        {"PrivateMessageList", "content.pm.getmessagelist", teardownMaker<PrivateMessageList>()},
        {"SquareV3", "content.category.aod_yq", teardownMaker<SquareV3>()},
        {"HomePage", "content.hot.today_topics", teardownMaker<HomePage>()},
        {"MainCategory", "content.category.aod_yq", teardownMaker<MainCategory>()},
        {"Match", "content.category.match", teardownMaker<Match>()},
        {"BlackList", "content.user.blacklistadd", teardownMaker<BlackList>()},
        {"UserRelation", "content.user.relationship", teardownMaker<UserRelation>()},
    };
    for (const TeardownKind &kind : kinds) {
        SCOPED_TRACE(kind.className);
        RequestObj *model = kind.make();   // a model installs its row when the first one is made
        ASSERT_TRUE(BaseAPI::hasRow(kind.className));
        const ParserItem row = BaseAPI::parseItemForClassName(kind.className);
        std::mutex mutex;
        std::condition_variable cv;
        bool entered = false;
        bool deleting = false;
        BaseAPI::installSteps(kind.className, row.sel,
                              [&, real = row.selRet](ParseArgs &a) {
                                  {
                                      std::unique_lock lock(mutex);
                                      entered = true;
                                      cv.notify_all();
                                      cv.wait(lock, [&] { return deleting; });
                                      // Leaves the destructors time to run, if they are not held back.
                                      cv.wait_for(lock, std::chrono::milliseconds(50), [] { return false; });
                                  }
                                  if (real)
                                      real(a);
                              },
                              row.selNext, row.selValid);
        model->allocContext(Session::sharedSession());
        model->parse(kind.key, QString::fromUtf8(kTeardownReply), {});
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
            deleting = true;
            cv.notify_all();
        }
        delete model;
        ParseQueue::waitUntilIdle();
        fnd::drainMainQueue();
        BaseAPI::installSteps(kind.className, row.sel, row.selRet, row.selNext, row.selValid);
    }
}

}  // namespace

namespace {

// The app's key and secret go only to the API host: a timeline or page whose address a reply
// named is fetched without them.
TEST(AuthHosts, CredentialsGoOnlyToTheApiHost) {
    ModelTestEnv env;
    BaseAPI *api = Session::sharedSession()->songAPI();
    const QString own = env.server().baseUrl() + "/api/page";
    const QString foreign[] = {"http://127.0.0.2:9/page", "https://" + QUrl(own).host() + ":" +
                                                              QString::number(QUrl(own).port()) + "/page",
                               "http://example.invalid/x?__API__[app_key]=k"};
    WeiBoList list;
    list.initWithURL(QUrl(own));
    KURLList built = api->parse("api_url_static", &list, fnd::Value(), false);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_TRUE(built.front()->postParameter.contains("__API__[app_key]"));
    for (const QString &url : foreign) {
        SCOPED_TRACE(url.toStdString());
        list.initWithURL(QUrl(url));
        built = api->parse("api_url_static", &list, fnd::Value(), false);
        ASSERT_EQ(built.size(), 1u);
        for (const char *k : {"__API__[app_key]", "__API__[app_secret]", "sig"}) {
            EXPECT_FALSE(built.front()->postParameter.contains(k)) << k;
            EXPECT_FALSE(built.front()->getParameter.contains(k)) << k;
        }
    }
}

}  // namespace
