#pragma once
// What the room administration tests share: the lobby's server stage, the requests the
// devserver received, the alert and toast a step left, and the caller's room as a fresh server
// over the same data reads it.

#include "LiveLobbyTestEnv.h"
#include "Value.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace sv::sig {
class SigServer;
}

namespace ui {
class ActionSheetDelegate;
}

namespace admintest {

// Where the room edits arrive.
inline const QString kEdit = QStringLiteral("/api/content/live/edit");

// The toast an action showed: toasts queue, so each check starts with none shown.
QString lastToast();
void clearToasts();
// A plain JPEG of the size.
QByteArray jpegOf(int w, int h);
// Taps button `index` of the newest alert.
void tapAlert(int index);
// Chooses source `index` of a picture sheet and waits for the picker (scripted by the test with
// ImagePicker::setChooser) to hand over.
void pickFromSheet(ui::ActionSheetDelegate *screen, int index);

class FormTest : public lobbytest::ScreenTest {
protected:
    using ScreenTest::ScreenTest;

    sv::dev::DevServer::Request lastAt(const QString &path) const;
    // A form or query parameter of a request.
    static QString param(const sv::dev::DevServer::Request &r, const char *key);
    // The caller's stored room ("name", "roomtype", "welcome", "img_normal", "password",
    // "needpwd", "allowmic") after a restart of the server over the same data.
    fnd::Value roomAfterRestart(const QString &uid = QStringLiteral("42"));
    // A GET of the devserver's API as the logged-in user; its decoded answer.
    QJsonObject call(const std::string &path);
    // A registered user of that name (also his nick name); his uid.
    QString registerUser(const std::string &name);
    // The caller's room with `n` registered users ("wl0", "wl1"...) on its white list; its id.
    QString roomWithListed(int n);
    // Starts a signalling server over the shared rooms file and links the devserver to it; null
    // when it cannot start.
    // `beforeStart` readies the new server (its fault hooks) before anybody reaches it.
    sv::sig::SigServer *linkSignals(const std::function<void(sv::sig::SigServer &)> &beforeStart = {});
    // The rids of the hot rooms' first page, as the lobby reads them.
    QStringList hotRooms();

    ~FormTest() override;

private:
    std::unique_ptr<sv::sig::SigServer> sig_;
};

}  // namespace admintest
