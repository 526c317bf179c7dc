/*
 * Gives model tests a local server and a known current user, and runs one model call at a time
 * against them. The constructor starts the server, maps the listed keys to paths on it and
 * installs the user reader. A test then sets replies by key, starts a model through run() and
 * looks up the recorded requests by the same key. The URL table, the API host and the user reader
 * are shared state outside the object, so the destructor takes the server and the reader down
 * again.
 */
#include "ModelTestEnv.h"

#include "ApiTestSupport.h"
#include "ModelSupport.h"
#include "RequestObj.h"
#include "Session.h"
#include "SongContext.h"
#include "TestSupport.h"

#include <QStringList>

namespace sv::test {

namespace {
// Every key the model tests use; the table maps each to the devserver.
const QStringList kKeys = {
    "content.notify.notify2", "content.pm.unreadinfo", "content.user.snsnotification",
    "content.common.version_check", "content.common.upload_pushtoken", "content.log.sharelog",
    "content.category.toplist", "content.common.third", "content.user.fans", "content.user.follow",
    "content.hot.people", "content.user.search", "content.user.recent_like", "content.user.user_friends",
    "content.user.sina_friends", "content.user.tencent_friends", "content.user.renren_friends",
    "content.user.blacklist", "content.user.relationship", "content.user.follownew", "content.user.followdel",
    "content.user.blacklistadd", "content.user.blacklistdel", "content.user.blacklistcheck",
    "content.pm.getmessagelist", "content.pm.getmessage", "content.pm.add", "content.pm.delete",
    "content.search.singer", "content.search.song", "content.search.search_all", "content.hot.banzou",
    "content.user.checknickname", "content.user.checkusername", "content.log.snslog",
    "content.category.aod_yq", "content.category.aod_live", "content.category.board", "content.common.homepage",
    "content.common.banner", "content.common.flashscreen", "content.feedback.banzou_lowquality",
    "content.feedback.lyrc_error", "content.feedback.lyrc_unalign", "content.feedback.report",
    "content.common.property", "content.common.home", "content.category.match",
    "content.live.getrid", "content.live.myroom", "content.live.edit", "content.family.add_family",
    "content.family.edit_family", "content.family.del_family", "content.family.add_apply",
    "content.family.del_apply", "content.family.get_family", "content.family.add_member",
    "content.family.del_member", "content.family.quit_family", "content.family.relation_family",
    "content.family.apply_count", "content.live.kickuser", "content.level.roomdetail", "content.live.roombg",
    "content.live.videoauth", "content.live.hotroom", "content.live.followroom", "content.live.searchroom",
    "content.live.tuijian_room", "content.family.search_family", "content.family.my_family",
    "content.live.sigserver", "content.live.buygift", "content.gift.recharge", "content.live.getbalance",
    "content.live.giftimg", "content.live.recentgift", "content.live.giftlist", "content.live.getmygiftgroup",
    "content.live.getgiftbyuser", "content.live.trade_pay", "content.live.trade_get_order_status",
    "content.live.trade_get_trade_money", "content.live.trade_get_user_order",
    "content.live.trade_get_user_present", "content.live.iap_send", "content.live.iap_check",
    "content.live.product", "content.user.getface", "content.user.getface_sys", "content.live.getusers",
    "content.live.getusers_myfriend", "content.live.getmics", "content.live.songscore",
    "content.live.checkinwhitelist", "content.live.delfromwhitelist", "content.live.addtowhitelist",
    "content.room_admin.add_admin", "content.room_admin.del_admin", "content.live.followplay",
    "content.live.interest", "content.live.roomrank", "content.live.whitelist", "content.family.list_member",
    "content.family.apply_list", "content.live.activity", "content.live.roomparam", "content.level.levelimg",
};
}  // namespace

ModelTestEnv::ModelTestEnv(bool withFixtures)
    : server_(std::make_unique<sv::dev::DevServer>(withFixtures ? devServerFixtures() : QString())) {
    // Done before the URL table is written and before a model runs, so the test does not begin
    // with what an earlier one left in the home folder.
    resetHome();
    // The server is the API host: requests to it carry the app's credentials.
    if (server_->start(0)) {
        // Port 0 lets the system choose a free port, so the table can only be written once the
        // server is running. If the start fails, neither the table nor the API host is set.
        writeUrlTable(*server_, kKeys);
        useApiHost(*server_);
    }
    ModelSupport::setCurrentUserReader({});
    setUser(QStringLiteral("0"));
}

// The server is stopped through the raw pointer while server_ still owns it; the member itself is
// destroyed after this body.
ModelTestEnv::~ModelTestEnv() {
    stopApiServer(server_.get());
    ModelSupport::setCurrentUserReader({});
}

QString ModelTestEnv::pathFor(const QString &key) { return apiPath(key); }

// Takes the same key the model uses and turns it into a path with pathFor(), so a reply and the
// lookups in last() and requestCount() always meet at one address.
void ModelTestEnv::reply(const QString &key, const QByteArray &json) { server_->setJson(pathFor(key), json); }

void ModelTestEnv::replyRaw(const QString &key, int status, const QByteArray &body) {
    server_->setRaw(pathFor(key), status, body, "application/json");
}

// Starts a call and waits up to 10 seconds for it to end. Returns the final status, 3 or 4, or -1
// when neither was reached in time.
int ModelTestEnv::run(RequestObj &model, const std::function<void()> &start) {
    // The context has to exist before start(), because the wait below reads the call's status from
    // it.
    model.allocContext(Session::sharedSession());
    start();
    auto ctx = model.context();
    const bool done = waitUntil([&] { return ctx->status() == 3 || ctx->status() == 4; }, 10.0);
    return done ? ctx->status() : -1;
}

// True when the server's total request count is unchanged 0.2 seconds after the start. Requests to
// all paths count, not just those for one key.
bool ModelTestEnv::sendsNothing(RequestObj &model, const std::function<void()> &start) {
    const int before = int(server_->requests().size());
    model.allocContext(Session::sharedSession());
    start();
    // The condition is never true, so the full time passes and a request sent with a short delay
    // is still counted.
    waitUntil([] { return false; }, 0.2);
    return int(server_->requests().size()) == before;
}

sv::dev::DevServer::Request ModelTestEnv::last(const QString &key) const { return lastRequestTo(*server_, pathFor(key)); }

int ModelTestEnv::requestCount(const QString &key) const { return int(requestsTo(*server_, pathFor(key)).size()); }

// Replaces the current user for the whole process, not just for one environment; a later call
// overrides it.
void ModelTestEnv::setUser(const QString &uid, const QString &nickname) {
    // The reader holds its own copies of both strings and builds a new dictionary on each call, so
    // a caller that changes the value does not affect the next read.
    ModelSupport::setCurrentUserReader([uid, nickname] {
        fnd::Value u = fnd::Value::dictionary();
        u.set("uid", uid);
        // A null nickname leaves the key out altogether, while an empty but non-null one is stored
        // as an empty string.
        if (!nickname.isNull())
            u.set("nickname", nickname);
        return u;
    });
}

}  // namespace sv::test
