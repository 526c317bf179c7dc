#pragma once
// Shared set-up of the live room tests: the signalling server in-process (the rooms fixture,
// which a test may change first), the API server on loopback answering the signalling address,
// a fresh home and session, secrets in memory, the live screens registered with a recording
// media stand-in, instant animations, the test clock and a window with the app's navigation.

#include "DevServer.h"
#include "NavigationWindow.h"
#include "RecordingRoomMedia.h"
#include "SigServer.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>

class SVSocketMessage;
class VideoLivingViewController;
namespace ui {
class AlertView;
class View;
}

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace roomtest {

void loginAs(const QString &uid, int gender = 1);
QString artifact(const QString &name);
// Runs main-queue work until `pred` holds (false after the wait bound).
bool waitFor(const std::function<bool()> &pred);
// The toast box on the window that says `text` (shared or not), or null.
ui::View *toastBox(const QString &text);
// Where `view` lies on its window's picture from renderImage(scale) (pixels).
QRect pixelsOf(const ui::View *view, double scale = 2.0);
// A signalling message decoded from JSON as the connection decodes it.
std::shared_ptr<SVSocketMessage> decode(const QByteArray &json);

class RoomTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the servers with the fixture as it is now (call after changing `fixture_`).
    void startServers();

    // Pushes the room with this setup from the window's root screen; answers the room screen.
    VideoLivingViewController *open(const QString &rid);
    VideoLivingViewController *openWith(const fnd::Value &room);
    bool waitJoined(VideoLivingViewController *room);
    // The lines the signalling server received with this command.
    QList<QByteArray> linesOf(const QByteArray &cmd) const;
    // A value of the last line of that command ("" when absent).
    QString lastArg(const QByteArray &cmd, const QString &key) const;
    // The visible alert (or prompt) with this title or message, or null.
    static ui::AlertView *alertWith(const QString &text);
    void steps(double seconds);
    // How many requests the API server took at `path` ("/api/content/live/sigserver").
    int requestsTo(const QString &path) const;
    // Lets the signalling connection end and waits for the room's reconnect question.
    bool loseSignalling(const QString &uid);
    // The fixture's room `rid` takes nobody (call before the servers start).
    void makeRoomFull(const QString &rid);
    // Opens a room as `uid` and waits for the join.
    VideoLivingViewController *joined(const QString &uid, const QString &rid = QStringLiteral("1001"));

    QJsonObject fixture_;
    // The URL keys the API server answers (a test adds its own before the servers start).
    QStringList apiKeys_{QStringLiteral("content.live.sigserver")};
    std::unique_ptr<sv::sig::SigServer> sig_;
    std::unique_ptr<sv::dev::DevServer> api_;
    std::shared_ptr<RecordingRoomMedia::Record> media_ = std::make_shared<RecordingRoomMedia::Record>();
    sv::test::NavigationWindow nav_;
    QStringList tips_;
    QPointer<VideoLivingViewController> room_;
    bool started_ = false;
};

}  // namespace roomtest
