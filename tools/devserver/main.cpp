// sonvela-devserver: the local API server for runs of the app and for tests.
//   sonvela-devserver [--port N] [--fixtures DIR] [--data DIR] [--token-days N] [--library DIR]
//                     [--dev-password TEXT] [--sigserver HOST:PORT [--livesig-file FILE] [--apisig-file FILE]]
// The API's state (posts, comments, likes, follows, accounts, uploaded works) lives in DIR
// (--data; else $SV_DEVSERVER_DATA; else $XDG_DATA_HOME/sonvela-devserver, by default
// ~/.local/share/sonvela-devserver) and lasts across restarts; a new folder is a fresh state.
// With --sigserver, "content.live.sigserver" and "content.live.getmics" come from that room
// signalling server (sonvela-sigserver), which holds the same ticket key: each signed-in account
// is handed a live ticket for its own uid made with it (anybody else an anonymous one). The API
// server's own commands to it are proven with the link key (the API signature), which no app is
// given and which never goes over the link (see LinkProof). Both keys come from a file only its
// owner may read (--livesig-file, --apisig-file) or from the environment ($SV_LIVESIG,
// $SV_APISIG), never from the command line, which every user can list; with --sigserver it does
// not start without both.
// Everything it writes (the data folder, its database, uploads) is its user's alone: made so,
// and a folder or database another user could read is made so at start.
// Calls that change something or read what is private to an account need a token from the
// captcha sign-in; a token lasts --token-days days (30 by default). The seeded accounts sign in
// with the development password: --dev-password, else $SV_DEV_PASSWORD, else one made for this
// start and printed on stderr (a password everybody knows would let any program on the machine
// sign in as them). $SV_DEV_PASSWORD keeps it out of the process list.
// With --library, the songs are those of DIR (audio files with their lyrics beside them,
// subfolders as categories) instead of the ones the build made; files it cannot read are named
// on stderr and skipped.
// Prints one line "devserver listening on http://127.0.0.1:PORT" when it accepts connections,
// logs each request to stderr and exits on SIGINT or SIGTERM.

#include "DevServer.h"
#include "ApiState.h"
#include "LiveSignalRoutes.h"
#include "ServerKey.h"
#include "SignInArea.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>

#include <pthread.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef SV_DEVSERVER_FIXTURES
#define SV_DEVSERVER_FIXTURES ""
#endif

namespace {

int usage(const char *message) {
    if (message)
        std::fprintf(stderr, "sonvela-devserver: %s\n", message);
    std::fprintf(stderr, "usage: sonvela-devserver [--port N (0: any free port)] [--fixtures DIR] "
                         "[--data DIR] [--token-days N] [--library DIR] [--dev-password TEXT] [--sigserver HOST:PORT [--livesig-file FILE] "
                         "[--apisig-file FILE]]\n       (the keys also from $SV_LIVESIG and $SV_APISIG)\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    int port = sv::dev::DevServer::kFixturePort;
    QString fixtures = QString::fromUtf8(SV_DEVSERVER_FIXTURES);
    QString sigHost, livesigFile, apisigFile, library;
    QString devPassword = qEnvironmentVariable("SV_DEV_PASSWORD");
    QString dataDir = qEnvironmentVariable("SV_DEVSERVER_DATA");
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/sonvela-devserver");
    int sigPort = 0;
    int tokenDays = 30;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(nullptr);
            return 0;
        }
        const bool isPort = std::strcmp(arg, "--port") == 0;
        const bool isFixtures = std::strcmp(arg, "--fixtures") == 0;
        const bool isSig = std::strcmp(arg, "--sigserver") == 0;
        const bool isLivesig = std::strcmp(arg, "--livesig-file") == 0;
        const bool isApisig = std::strcmp(arg, "--apisig-file") == 0;
        const bool isData = std::strcmp(arg, "--data") == 0;
        const bool isTokenDays = std::strcmp(arg, "--token-days") == 0;
        const bool isLibrary = std::strcmp(arg, "--library") == 0;
        const bool isDevPassword = std::strcmp(arg, "--dev-password") == 0;
        // Every user of the machine can list a program's arguments.
        if (std::strcmp(arg, "--livesig") == 0 || std::strcmp(arg, "--apisig") == 0)
            return usage("keys are not taken on the command line: give them in $SV_LIVESIG and $SV_APISIG, or in files only "
                         "you can read (--livesig-file, --apisig-file)");
        if (!isPort && !isFixtures && !isSig && !isLivesig && !isApisig && !isData && !isTokenDays && !isLibrary &&
            !isDevPassword)
            return usage("unknown option");
        if (i + 1 >= argc)
            return usage("an option is missing its value");
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (isSig) {
            const int colon = value.lastIndexOf(':');
            bool ok = false;
            sigPort = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || sigPort <= 0 || sigPort > 65535)
                return usage("--sigserver takes HOST:PORT");
            sigHost = value.left(colon);
        } else if (isLivesig) {
            livesigFile = value;
        } else if (isApisig) {
            apisigFile = value;
        } else if (isData) {
            dataDir = value;
        } else if (isTokenDays) {
            bool ok = false;
            tokenDays = value.toInt(&ok);
            if (!ok || tokenDays < 1 || tokenDays > 3650)
                return usage("--token-days takes a number of days from 1 to 3650");
        } else if (isLibrary) {
            library = value;
        } else if (isDevPassword) {
            if (value.isEmpty())
                return usage("--dev-password takes a password");
            devPassword = value;
        } else if (isPort) {
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return usage("the port must be a number from 0 to 65535");
        } else {
            fixtures = value;
        }
    }
    QString livesig, apisig, keyError;
    const bool keysNeeded = !sigHost.isEmpty();
    if (!sv::sig::ServerKey::take("SV_LIVESIG", "--livesig-file", livesigFile, keysNeeded, &livesig, &keyError) ||
        !sv::sig::ServerKey::take("SV_APISIG", "--apisig-file", apisigFile, keysNeeded, &apisig, &keyError)) {
        std::fprintf(stderr, "sonvela-devserver: %s\n", qPrintable(keyError));
        return 2;
    }
    if (!fixtures.isEmpty() && !QFileInfo(fixtures).isDir()) {
        std::fprintf(stderr, "sonvela-devserver: no fixtures folder at %s\n", qPrintable(fixtures));
        return 2;
    }

    // The signals are taken by sigwait below; block them before any server thread exists so
    // none of those threads receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Everything this server writes (the database and its journals, uploaded works, faces and
    // pictures, resumable upload blocks) is its user's alone.
    ::umask(077);
    sv::dev::DevServer server(fixtures);
    server.setRecording(false);   // a run may last for days: keep neither requests nor uploads
    if (!sigHost.isEmpty())
        sv::dev::installLiveSignalRoutes(server, sigHost, sigPort, livesig, apisig);
    server.setLogSink([](const QString &line) {
        std::fprintf(stderr, "devserver: %s\n", qPrintable(line));
        std::fflush(stderr);
    });
    // Recordings upload in resumable blocks into the data folder, so an interrupted upload
    // resumes after a restart, and a finished one becomes a post there.
    QString stateError;
    if (dataDir.isEmpty() || !server.setDataDir(dataDir, &stateError)) {
        std::fprintf(stderr, "sonvela-devserver: cannot keep state in %s: %s\n", qPrintable(dataDir),
                     qPrintable(stateError));
        return 1;
    }
    std::fprintf(stderr, "devserver: state in %s\n", qPrintable(server.dataDir()));
    server.state()->signIn().setRequired(true);
    server.state()->signIn().setTokenLifetime(qint64(tokenDays) * 24 * 3600);
    if (devPassword.isEmpty()) {
        static const char kLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
        for (int i = 0; i < 10; ++i)
            devPassword += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
        std::fprintf(stderr, "devserver: the seeded accounts sign in with the password %s\n", qPrintable(devPassword));
    }
    server.state()->signIn().setDevPassword(devPassword);
    if (!library.isEmpty() && !server.setLibraryDir(library, &stateError)) {
        std::fprintf(stderr, "sonvela-devserver: %s\n", qPrintable(stateError));
        return 1;
    }
    if (!server.start(port)) {
        std::fprintf(stderr, "sonvela-devserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::fprintf(stdout, "devserver listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "devserver: stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    return 0;
}
