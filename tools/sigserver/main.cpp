// sonvela-sigserver: the local room signalling server for runs of the app.
//   sonvela-sigserver [--port N] [--fixture FILE] [--livesig KEY] [--apisig TOKEN] [--rtmp URL]
// Prints "sigserver listening on 127.0.0.1:PORT" when it accepts connections and exits on SIGINT
// or SIGTERM; dropped clients and password cut-offs are logged on standard error. The API server
// hands out the same address and, to each asking account, a live ticket made with the same key
// (sonvela-devserver --sigserver 127.0.0.1:PORT --livesig KEY); the key itself is never handed
// out. --apisig is the signature of the API server's own commands, which the apps never see
// (the key when not given).

#include "SigServer.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
int usage(const char *message) {
    if (message)
        std::fprintf(stderr, "sonvela-sigserver: %s\n", message);
    std::fprintf(stderr, "usage: sonvela-sigserver [--port N] [--fixture FILE] [--livesig KEY] [--apisig TOKEN] [--rtmp URL]\n");
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    int port = 8643;
    QString fixture = sv::sig::SigServer::defaultFixturePath();
    QString livesig, apisig, rtmp;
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
        } else if (std::strcmp(arg, "--livesig") == 0) {
            livesig = value;
        } else if (std::strcmp(arg, "--apisig") == 0) {
            apisig = value;
        } else if (std::strcmp(arg, "--rtmp") == 0) {
            rtmp = value;
        } else {
            return usage("unknown option");
        }
    }
    QString error;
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
    if (!livesig.isEmpty())
        server.setLivesig(livesig);
    if (!apisig.isEmpty())
        server.setApiSig(apisig);
    if (!rtmp.isEmpty())
        server.setRtmpBase(rtmp);
    if (!server.start(port)) {
        std::fprintf(stderr, "sonvela-sigserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("sigserver listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
