#pragma once
// Another user of the signalling server for the room tests: a plain blocking line client that
// logs in, joins and sends commands as that user.

#include <QByteArray>
#include <QString>

class SigPeer {
public:
    SigPeer() = default;
    ~SigPeer();
    SigPeer(const SigPeer &) = delete;
    SigPeer &operator=(const SigPeer &) = delete;

    bool connectTo(int port);
    // "cmd=NAME&..." without tag and line feed; answers the acknowledgement line (empty on failure).
    QByteArray command(const QString &text);
    bool enter(int port, const QString &uid, const QString &room, const QString &livesig);

private:
    QByteArray readLineWithTag(int tag);
    int fd_ = -1;
    int tag_ = 0;
    QByteArray in_;
};
