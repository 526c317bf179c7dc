#pragma once
// The song library's tests: a devserver on loopback (with the fixtures) as the API host, a fresh
// home and session, the library's screens registered, a shown window whose navigation starts at
// a plain screen, instant animations, and helpers to wait for downloads and read what the
// recording screen was handed.

#include "DevServer.h"
#include "NavigationWindow.h"
#include "UiTestSupport.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <memory>

class KBaseViewController;
class Song;

namespace sv::test {

class StudioTestEnv {
public:
    StudioTestEnv();
    ~StudioTestEnv();

    sv::dev::DevServer &server() { return *server_; }
    QString url(const QString &path) const { return server_->baseUrl() + path; }
    static QString pathFor(const QString &key);
    void reply(const QString &key, const QByteArray &json);
    int count(const QString &path) const;
    // Serves `bytes` at `path` with byte ranges ("Range: bytes=N-" answers 206 with the rest).
    // `firstCut` > 0: the first whole-file request gets only that many bytes.
    void serveFile(const QString &path, const QByteArray &bytes, qint64 firstCut = 0);

    // An accompaniment served by this server (the fixture mp3), with a known size.
    std::shared_ptr<Song> accompaniment(const QString &bzid, const QString &name = QStringLiteral("月亮代表我的心"));
    static QByteArray fixtureSong();

    ui::Window *window() const { return screens_.window; }
    KBaseViewController *root() const { return screens_.root; }
    // The screen pushed last, with its class name and set-up.
    static KBaseViewController *pushed();
    static QString toast();   // the text the shared toast shows (empty when none)

    static void setLiving(int mode);   // the user default "isLivingVC"
    // Steps the test clock, letting the event loop run between steps.
    static void advance(double seconds);

private:
    std::unique_ptr<sv::dev::DevServer> server_;
    uitest::Instant instant_;
    NavigationWindow screens_;
};

}  // namespace sv::test
