#pragma once
// Shared set-up of the panel tests: the screen-test stage (API server, fresh home, test clock,
// window; PNGs under build/test-artifacts/live) plus the signalling server on loopback (the queue
// list of the API server is asked of it), the room screens registered, and the room screen's
// part: every signalling message is handed on by its full type.

#include "ServerScreenTest.h"
#include "SigServer.h"
#include "Value.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class KBaseViewController;
class Room;

namespace paneltest {

void loginAs(const QString &uid);
// The toast on screen now (empty when none).
QString toast();
// Whether a toast box on the window (shared or not) says `text`.
bool toastOnScreen(const QString &text);
// Forgets every toast, so the next one is the first.
void clearToasts();
// The buttons of the one action sheet on screen ("sheets: N" when there is not exactly one).
QStringList sheetTitles();

class PanelTest : public sv::test::ServerScreenTest {
protected:
    explicit PanelTest(QStringList keys);
    void prepare() override;
    void TearDown() override;
    // Rooms and users for the signalling server; tests may change it before SetUp runs.
    virtual QJsonObject fixture() const;

    // Signs `uid` in (through the API server when he is one of the rooms' people) and enters
    // `rid` on the app's connection; false when the sign-in or the join failed.
    bool enterRoom(const QString &uid, const QString &rid);
    // The room as the room screen knows it after joining (from the fixture).
    std::shared_ptr<Room> room(const QString &rid) const;
    // Pushes a screen made by the factory (with its set-up) onto the navigation.
    KBaseViewController *open(const QString &className, const fnd::Value &setup);
    void push(KBaseViewController *screen);
    // Waits until the signalling server has received `count` lines of `cmd`.
    // (running the main queue meanwhile, so what the app sends after a hop gets out).
    bool waitLines(int count, const QString &cmd) const {
        return waitFor([&] { return linesOf(cmd) >= count; });
    }
    // The latest line of `cmd` the server received (empty when none).
    QByteArray lastLine(const QString &cmd) const;
    int linesOf(const QString &cmd) const;
    static bool waitFor(const std::function<bool()> &pred);

    std::unique_ptr<sv::sig::SigServer> sig_;
    QObject relay_;
    // Acknowledgements the app's connection received, by full type.
    QHash<QString, int> acks_;
};

}  // namespace paneltest
