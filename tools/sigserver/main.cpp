// sonvela-sigserver: the local room signalling server for runs of the app.
//   sonvela-sigserver [--port N] [--fixture FILE] [--livesig-file FILE] [--apisig-file FILE]
//                     [--data DIR] [--rtmp URL]
// Prints "sigserver listening on 127.0.0.1:PORT" when it accepts connections and exits on SIGINT
// or SIGTERM; dropped clients and password cut-offs are logged on standard error. The API server
// hands out the same address and, to each asking account, a live ticket made with the same key;
// the key itself is never handed out. The API server's own commands prove it holds the link key
// (the API signature), which the apps never see. Both keys come from a file only its owner may
// read (--livesig-file, --apisig-file) or from the environment ($SV_LIVESIG, $SV_APISIG), never
// from the command line, which every user can list; without both it does not start (scripts/run
// makes them for each run). Finished match turns wait in DIR (--data; else $SV_SIGSERVER_DATA;
// else $XDG_DATA_HOME/sonvela-sigserver/port-PORT, one for each port, so two servers of one user
// never share theirs) until the API server has stored them, over restarts.

#include "ServerKey.h"
#include "SigServer.h"

#include <QDir>
#include <QStandardPaths>

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
int usage(const char *message) {
    if (message)
        std::fprintf(stderr, "sonvela-sigserver: %s\n", message);
    std::fprintf(stderr, "usage: sonvela-sigserver [--port N] [--fixture FILE] [--livesig-file FILE] [--apisig-file FILE] [--data DIR] "
                         "[--rtmp URL]\n       (the keys also from $SV_LIVESIG and $SV_APISIG)\n");
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    int port = 8643;
    QString fixture = sv::sig::SigServer::defaultFixturePath();
    QString livesigFile, apisigFile, rtmp;
    QString dataDir = qEnvironmentVariable("SV_SIGSERVER_DATA");
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(nullptr);
            return 0;
        }
        if (i + 1 >= argc)
            return usage("an option is missing its value");
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (std::strcmp(arg, "--port") == 0) {
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return usage("the port must be a number from 0 to 65535");
        } else if (std::strcmp(arg, "--fixture") == 0) {
            fixture = value;
        } else if (std::strcmp(arg, "--livesig") == 0 || std::strcmp(arg, "--apisig") == 0) {
            // Every user of the machine can list a program's arguments.
            return usage("keys are not taken on the command line: give them in $SV_LIVESIG and $SV_APISIG, or in files only "
                         "you can read (--livesig-file, --apisig-file)");
        } else if (std::strcmp(arg, "--livesig-file") == 0) {
            livesigFile = value;
        } else if (std::strcmp(arg, "--apisig-file") == 0) {
            apisigFile = value;
        } else if (std::strcmp(arg, "--data") == 0) {
            dataDir = value;
        } else if (std::strcmp(arg, "--rtmp") == 0) {
            rtmp = value;
        } else {
            return usage("unknown option");
        }
    }
    QString error, livesig, apisig;
    if (!sv::sig::ServerKey::take("SV_LIVESIG", "--livesig-file", livesigFile, true, &livesig, &error) ||
        !sv::sig::ServerKey::take("SV_APISIG", "--apisig-file", apisigFile, true, &apisig, &error)) {
        std::fprintf(stderr, "sonvela-sigserver: %s\n", qPrintable(error));
        return 2;
    }
    const QJsonObject rooms = sv::sig::SigServer::loadFixture(fixture, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "sonvela-sigserver: %s\n", qPrintable(error));
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sv::sig::SigServer server(rooms);
    server.setLivesig(livesig);
    server.setApiSig(apisig);
    if (!rtmp.isEmpty())
        server.setRtmpBase(rtmp);
    if (!server.start(port)) {
        std::fprintf(stderr, "sonvela-sigserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // The turns are taken back before the server says it listens, so nobody meets it without
    // them; the default folder is named after the port it got (an ephemeral one included).
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/sonvela-sigserver/port-%1").arg(server.port());
    if (!QDir().mkpath(dataDir) || !server.setTurnsFile(dataDir + QStringLiteral("/turns.json"), &error)) {
        std::fprintf(stderr, "sonvela-sigserver: cannot keep match turns in %s: %s\n", qPrintable(dataDir), qPrintable(error));
        return 1;
    }
    std::printf("sigserver listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
