/*
 * Drives admin screens in tests and checks what the server made of it. The free functions tap
 * alerts and picker sheets, draining the main queue so that queued work runs before they return.
 * The FormTest methods share server_: some read its recorded requests, while others go through
 * call(), which sends a real HTTP request to its port. roomAfterRestart replaces that server, and
 * linkSignals adds a signalling server whose routes are installed on the current one.
 */
#include "AdminFormSupport.h"

#include "ActionSheetDelegate.h"
#include "AlertView.h"
#include "Button.h"
#include "Dispatch.h"
#include "ImagePicker.h"
#include "LiveSignalRoutes.h"
#include "Room.h"
#include "ApiTestSupport.h"
#include "SigServer.h"
#include "TestSupport.h"
#include "iVelum.h"
#include "TestPicture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <QImage>

namespace admintest {

QString lastToast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
void clearToasts() { iVelum::resetShared(); }

QByteArray jpegOf(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 120));
    return sv::test::jpegOf(image, 80);
}

// A failed ASSERT only leaves this function, so the calling test carries on. The last visible
// alert is the one tapped.
void tapAlert(int index) {
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    ASSERT_NE(alerts.last()->buttonAtIndex(index), nullptr);
    alerts.last()->buttonAtIndex(index)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    fnd::drainMainQueue();
}

void pickFromSheet(ui::ActionSheetDelegate *screen, int index) {
    screen->clickedButtonAtIndex(static_cast<ui::ActionSheet *>(nullptr), index);
    // Done once a picker has been presented and the last one is gone or dismissed. A timeout is
    // not reported here, so the caller must check the outcome.
    sv::test::waitUntil([] {
        fnd::drainMainQueue();
        const auto pickers = ImagePicker::presentedPickers();
        return !pickers.isEmpty() && (!pickers.last() || !pickers.last()->isPresented());
    }, 5);
    fnd::drainMainQueue();
}

// Later matches overwrite earlier ones, so the newest request wins; without a match the result is
// a default Request.
sv::dev::DevServer::Request FormTest::lastAt(const QString &path) const {
    sv::dev::DevServer::Request last;
    for (const auto &r : server_->requests())
        if (r.path == path)
            last = r;
    return last;
}

QString FormTest::param(const sv::dev::DevServer::Request &r, const char *key) {
    const QString form = r.formValue(QLatin1String(key));
    // Only a null form value falls back to the query; an empty but non-null one is returned as it
    // is.
    return form.isNull() ? r.queryValue(QLatin1String(key)) : form;
}

// Reads the room through a new server on the same data directory, so only what was stored there
// comes back. Returns an empty Value if the server does not start or the room does not load in
// time. Routes from an earlier linkSignals are not installed again here.
fnd::Value FormTest::roomAfterRestart(const QString &uid) {
    const QStringList keys = keys_;
    sv::test::stopApiServer(server_.get());
    server_ = sv::test::startApiServer(keys);
    if (!server_ || !server_->setDataDir(data_.path()))
        return {};
    lobbytest::loginAs(uid);
    Room room;
    bool done = false;
    room.initWithObserver(&room, [&](const fnd::KeyChange &c) { done = c.newValue.toInt64() >= 3; });
    room.getRoomId();
    if (!sv::test::waitUntil([&] { fnd::drainMainQueue(); return done; }, 20))
        return {};
    return fnd::Value{{"name", room.name},         {"roomtype", room.roomtype},      {"welcome", room.welcome},
                      {"img_normal", room.imgpathNormal}, {"password", room.password}, {"needpwd", room.needPwd ? 1 : 0},
                      {"allowmic", room.allowMic}};
}

// A failed request and a body that is not a JSON object both give an empty object; the HTTP status
// is not looked at.
QJsonObject FormTest::call(const std::string &path) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(20, 0);
    auto res = c.Get(path);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
}

// The name goes into the URL unescaped, so it must be query-safe. The result is empty if
// registering yields no string.
QString FormTest::registerUser(const std::string &name) {
    return call("/api/content/common/register?duid=" + name + "&username=" + name + "&password=pw&nickname=" + name)
        .value("result")
        .toString();
}

// With n = 2 this registers wl0 and wl1 and whitelists both in the room.
QString FormTest::roomWithListed(int n) {
    const QString rid = call("/api/content/live/getrid").value("result").toObject().value("rid").toString();
    for (int i = 0; i < n; ++i) {
        const QString uid = registerUser("wl" + std::to_string(i));
        call("/api/content/live/addtowhitelist?rid=" + rid.toStdString() + "&uid=" + uid.toStdString());
    }
    return rid;
}

FormTest::~FormTest() = default;

// beforeStart sees the server with its fixture loaded but not yet running. The port is read only
// after a successful start. The returned pointer belongs to sig_ and is stale after the next call.
sv::sig::SigServer *FormTest::linkSignals(const std::function<void(sv::sig::SigServer &)> &beforeStart) {
    sig_ = std::make_unique<sv::sig::SigServer>(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    if (beforeStart)
        beforeStart(*sig_);
    if (!sig_->start())
        return nullptr;
    sv::dev::installLiveSignalRoutes(*server_, QStringLiteral("127.0.0.1"), sig_->port(), sig_->livesig(), QString(),
                                     sv::test::testAskingAccount(*server_));
    return sig_.get();
}

QStringList FormTest::hotRooms() {
    QStringList rids;
    for (const QJsonValue &room : call("/api/content/live/hotroom?count=50&page=1").value("result").toObject().value("rooms").toArray())
        rids << room.toObject().value("rid").toString();
    return rids;
}

}  // namespace admintest
