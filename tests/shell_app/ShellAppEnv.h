#pragma once
// A devserver on loopback as the API host, a fresh home and session, the test clock, and the
// shell's screens registered. Tests of the launched app make an AppDele and launch it.

#include "DevServer.h"

#include <QString>

#include <memory>

class AppDele;

namespace sv::test {

class ShellAppEnv {
public:
    ShellAppEnv();
    ~ShellAppEnv();

    sv::dev::DevServer &server() { return *server_; }
    // Requests the server saw for an API key ("content.notify.notify2").
    int count(const QString &key) const;
    sv::dev::DevServer::Request last(const QString &key) const;
    void reply(const QString &key, const QByteArray &json);
    static QString pathFor(const QString &key);

    // Launches a delegate (no output redirection) with these options and returns it.
    AppDele *launch(const QByteArray &pushPayloadJson = QByteArray());
    AppDele *app() const { return app_.get(); }
    // Logs a user in (uid "0": anonymous).
    static void setUser(const QString &uid);
    // Steps the test clock, letting replies arrive between steps.
    static void advance(double seconds);

private:
    std::unique_ptr<sv::dev::DevServer> server_;
    std::unique_ptr<AppDele> app_;
};

}  // namespace sv::test
